// A server of text lines on a Unix stream socket: a thread of its own
// listens, reads lines from every client and queues them for the interface
// thread, which answers when it gets to them. What it promises:
//
//   the file     made with mode 0600 (bound under umask 0177); a socket file
//                without a listener is replaced, a live one or any other
//                file at the path is refused and left as it is; removed by
//                Stop (and the destructor) when it is still the one made here
//   clients      served only when the peer's uid (SO_PEERCRED) passes the
//                check (by default: the process's own uid, or root); others,
//                and clients beyond the limit, are closed without a word
//   lines        a line ends at "\n"; it is queued without it, with bytes
//                that are not UTF-8 replaced by U+FFFD. A line longer than
//                the limit is queued as TooLong, and nothing more is read
//                from that client: its answer goes out, then it is closed.
//                A line cut short by the client's end is dropped.
//   answers      Send queues text for one client and returns at once; the
//                thread writes it with MSG_NOSIGNAL when the client takes
//                it. A client with more than the limit of unsent bytes is
//                disconnected; a client that has gone takes nothing.
//   flow         a client with many lines not yet taken is not read from
//                until they are, so memory stays bounded; one client never
//                holds up another.
//   ending       a client that ends its side (shutdown) still gets the
//                answers to the lines it sent; then it is closed.
//
// Threads: Listen, Start, Take, Send, SendAndClose, Broadcast and Stop are
// for one thread (the interface's); `wake` runs on the listener thread after
// it queued lines, and must only nudge that thread (backend::Backend::Wake).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ipc {

// The longest path a Unix socket address holds (without its final NUL).
std::size_t MaxSocketPathLength();

struct ServerLimits {
    std::size_t maxLineBytes = 64 * 1024;     // a longer line is TooLong
    std::size_t maxUnsentBytes = 1024 * 1024;  // more unsent: disconnected
    std::size_t maxClients = 64;               // connected at once
    std::size_t maxUntakenLines = 64;          // a client's lines not yet taken
    // Whether a peer of this uid is served; null: its own uid or root.
    std::function<bool(uid_t)> acceptPeer;
};

// Why the socket could not be made.
struct ListenError {
    enum class Kind {
        InUse,       // a program listens on a socket at the path
        NotASocket,  // another kind of file is there
        Failed,      // the system said no (folder missing, no permission, ...)
    };
    Kind kind = Kind::Failed;
    std::string message;  // names the path
};

using ClientId = std::uint64_t;

struct Incoming {
    enum class Kind { Line, TooLong };
    ClientId client = 0;
    Kind kind = Kind::Line;
    std::string text;  // the line without its "\n", valid UTF-8; empty for TooLong
};

class LineServer {
public:
    // Binds and listens at `path`; null with `error` filled when it cannot.
    // No thread runs yet: clients wait in the queue of the socket until Start.
    static std::unique_ptr<LineServer> Listen(const std::string& path, ListenError& error,
                                              ServerLimits limits = {});
    ~LineServer();  // Stop()
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Starts the listener thread. `wake` is called on it whenever lines were
    // queued (at least once after each; maybe more often).
    void Start(std::function<void()> wake);
    // Ends the thread (what is queued still goes out to clients that take
    // it within a second), closes every connection and the socket, and
    // removes the socket file if it is still the one made here. Idempotent.
    void Stop();

    // The lines queued since the last call, in the order they came.
    std::vector<Incoming> Take();
    // Queues `line` and a "\n" for the client (nothing when it has gone).
    void Send(ClientId client, std::string_view line);
    // The same, then the connection is closed once it is written.
    void SendAndClose(ClientId client, std::string_view line);
    // To every client served now (not an answer to a line).
    void Broadcast(std::string_view line);

    // Clients served now.
    std::size_t Clients() const { return m_clientCount.load(); }
    const std::string& Path() const { return m_path; }

private:
    LineServer(std::string path, int listenFd, ServerLimits limits);

    // What the two threads share about a client (under m_mutex).
    struct Shared {
        std::string out;            // queued, not yet handed to the thread
        std::size_t unsent = 0;     // handed to the thread, not yet written
        std::size_t untaken = 0;    // lines queued, not yet taken
        std::size_t owed = 0;       // lines taken or queued, not yet answered
        bool closeAfterOut = false;
        bool drop = false;          // too much unsent: disconnect
    };
    // What only the listener thread knows about a client.
    struct Connection {
        int fd = -1;
        std::string in;             // bytes of a line not yet ended
        std::size_t scanned = 0;    // bytes of `in` known to hold no "\n"
        std::string pending;        // being written
        std::size_t written = 0;    // bytes of `pending` written
        bool reading = true;        // false after a too-long line or the client's end
        bool ended = false;         // the client has ended its side
    };

    void Run();
    void Gather(std::vector<ClientId>& closing, std::map<ClientId, bool>& mayRead);
    void FlushAtEnd();
    void Notify();  // wakes the listener thread
    bool Accept();
    bool ReadFrom(ClientId id, Connection& c, bool drain, bool& queued);  // false: gone
    bool WriteTo(ClientId id, Connection& c);                            // false: gone
    void Drop(ClientId id);
    void Enqueue(ClientId id, Incoming::Kind kind, std::string text);  // m_mutex held
    void Queue(ClientId client, std::string_view line, bool answer, bool close);

    std::string m_path;
    int m_listenFd = -1;
    int m_eventFd = -1;
    ServerLimits m_limits;
    dev_t m_dev = 0;  // the socket file made here
    ino_t m_ino = 0;
    std::function<void()> m_wake;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_clientCount{0};

    std::map<ClientId, Connection> m_connections;  // listener thread only
    ClientId m_nextId = 1;                          // listener thread only

    std::mutex m_mutex;  // guards what follows; never held for I/O
    std::deque<Incoming> m_incoming;
    std::map<ClientId, Shared> m_shared;
};

}  // namespace ipc
