// The line server: the socket file, the listener thread and what it shares
// with the interface thread.
//
//   1. the socket file: a stale one replaced, anything else refused
//   2. the interface thread's side: Take, Send, Broadcast
//   3. the listener thread: poll, accept, read lines, write answers
//
// A turn of the listener thread:
//
//   gather     queued answers move from the shared record to the
//              connection's own buffer; clients marked for dropping, and
//              those that said and were told everything, are closed
//   poll       the socket, the wake-up counter and every client: reading
//              while it may send more (not past the limit of untaken
//              lines), writing while something is unsent
//   serve      new clients accepted or refused; answers written; lines read
//   wake       the interface thread, when lines were queued
//
// Once told to stop, the thread still writes what is queued to the clients
// that take it, for up to a second, then ends.
#include "line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "../base/utf8.h"

namespace ipc {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kBacklog = 16;

std::string ErrorText(int error) { return std::strerror(error); }

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty() || path.size() > MaxSocketPathLength()) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Whether a program accepts connections on the socket file at `addr`:
// 0 no (a stale file), 1 yes, -1 cannot tell (errno set).
int Listening(const sockaddr_un& addr) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int error = errno;
    close(fd);
    if (rc == 0) return 1;
    if (error == ECONNREFUSED) return 0;
    if (error == EAGAIN) return 1;  // its queue is full: someone listens
    errno = error;
    return -1;
}

}  // namespace

std::size_t MaxSocketPathLength() { return sizeof(sockaddr_un::sun_path) - 1; }

// ------------------------------------------------------------ 1. the socket file

std::unique_ptr<LineServer> LineServer::Listen(const std::string& path, ListenError& error, ServerLimits limits) {
    using Kind = ListenError::Kind;
    auto fail = [&](Kind kind, std::string message) {
        error = ListenError{kind, std::move(message)};
        return nullptr;
    };
    sockaddr_un addr{};
    if (!MakeAddress(path, addr))
        return fail(Kind::Failed, "control socket " + path + ": the path is empty or longer than " +
                                      std::to_string(MaxSocketPathLength()) + " bytes");

    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(Kind::NotASocket, "control socket " + path + ": a file that is not a socket is there; it is left as it is");
        switch (Listening(addr)) {
        case 1: return fail(Kind::InUse, "control socket " + path + ": another program listens on it");
        case 0:
            // Left behind by a program that ended without removing it.
            if (unlink(path.c_str()) != 0 && errno != ENOENT)
                return fail(Kind::Failed, "control socket " + path + ": cannot replace the stale socket: " + ErrorText(errno));
            break;
        default:
            return fail(Kind::Failed, "control socket " + path + ": cannot tell whether a program listens on it: " +
                                          ErrorText(errno));
        }
    } else if (errno != ENOENT) {
        return fail(Kind::Failed, "control socket " + path + ": " + ErrorText(errno));
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(Kind::Failed, "control socket " + path + ": " + ErrorText(errno));
    // A socket file starts from mode 0777 less the umask: 0177 leaves 0600,
    // from the first moment, for the owner alone.
    const mode_t oldMask = umask(0177);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int bindError = errno;
    umask(oldMask);
    if (bound != 0) {
        close(fd);
        if (bindError == EADDRINUSE)
            return fail(Kind::InUse, "control socket " + path + ": another program made a file there meanwhile");
        return fail(Kind::Failed, "control socket " + path + ": " + ErrorText(bindError));
    }
    if (listen(fd, kBacklog) != 0 || stat(path.c_str(), &st) != 0) {
        const int e = errno;
        unlink(path.c_str());
        close(fd);
        return fail(Kind::Failed, "control socket " + path + ": " + ErrorText(e));
    }
    std::unique_ptr<LineServer> server(new LineServer(path, fd, std::move(limits)));
    server->m_dev = st.st_dev;
    server->m_ino = st.st_ino;
    if (server->m_eventFd < 0) {
        error = ListenError{Kind::Failed, "control socket " + path + ": " + ErrorText(errno)};
        return nullptr;  // the destructor removes the file
    }
    return server;
}

LineServer::LineServer(std::string path, int listenFd, ServerLimits limits)
    : m_path(std::move(path)), m_listenFd(listenFd), m_limits(std::move(limits)) {
    if (!m_limits.acceptPeer) {
        const uid_t own = geteuid();
        m_limits.acceptPeer = [own](uid_t uid) { return uid == own || uid == 0; };
    }
    m_eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

LineServer::~LineServer() { Stop(); }

void LineServer::Start(std::function<void()> wake) {
    if (m_thread.joinable() || m_listenFd < 0) return;
    m_wake = std::move(wake);
    // The quit signals belong to the interface thread, whose wait they end.
    sigset_t quit, old;
    sigemptyset(&quit);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&quit, sig);
    pthread_sigmask(SIG_BLOCK, &quit, &old);
    m_thread = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void LineServer::Stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        Notify();
        m_thread.join();
    }
    for (auto& [id, c] : m_connections) close(c.fd);
    m_connections.clear();
    {
        std::lock_guard lock(m_mutex);
        m_shared.clear();
    }
    m_clientCount = 0;
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        // Only the file made here: another program may have put its own
        // socket in its place meanwhile.
        struct stat st{};
        if (lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_dev && st.st_ino == m_ino)
            unlink(m_path.c_str());
    }
    if (m_eventFd >= 0) {
        close(m_eventFd);
        m_eventFd = -1;
    }
}

// ------------------------------------------------- 2. the interface thread's side

std::vector<Incoming> LineServer::Take() {
    std::vector<Incoming> taken;
    bool resume = false;
    {
        std::lock_guard lock(m_mutex);
        taken.assign(std::make_move_iterator(m_incoming.begin()), std::make_move_iterator(m_incoming.end()));
        m_incoming.clear();
        for (const Incoming& in : taken) {
            auto it = m_shared.find(in.client);
            if (it == m_shared.end()) continue;
            if (it->second.untaken >= m_limits.maxUntakenLines) resume = true;
            --it->second.untaken;
        }
    }
    if (resume) Notify();
    return taken;
}

void LineServer::Queue(ClientId client, std::string_view line, bool answer, bool closeAfter) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_shared.find(client);
        if (it == m_shared.end()) return;
        Shared& s = it->second;
        if (answer && s.owed > 0) --s.owed;
        if (s.drop) return;
        if (s.out.size() + s.unsent + line.size() + 1 > m_limits.maxUnsentBytes) {
            s.drop = true;
            s.out.clear();
        } else {
            s.out.append(line);
            s.out.push_back('\n');
            if (closeAfter) s.closeAfterOut = true;
        }
    }
    Notify();
}

void LineServer::Send(ClientId client, std::string_view line) { Queue(client, line, true, false); }

void LineServer::SendAndClose(ClientId client, std::string_view line) { Queue(client, line, true, true); }

void LineServer::Broadcast(std::string_view line) {
    std::vector<ClientId> clients;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, s] : m_shared) clients.push_back(id);
    }
    for (ClientId id : clients) Queue(id, line, false, false);
}

void LineServer::Notify() {
    if (m_eventFd < 0) return;
    const std::uint64_t one = 1;
    // A full counter still wakes the thread: nothing is lost.
    [[maybe_unused]] const ssize_t n = write(m_eventFd, &one, sizeof one);
}

// ------------------------------------------------------- 3. the listener thread

// Moves queued answers to the connections' own buffers; gives the clients
// to close (dropped, or all said and done) and whether each may be read.
void LineServer::Gather(std::vector<ClientId>& closing, std::map<ClientId, bool>& mayRead) {
    std::lock_guard lock(m_mutex);
    for (auto& [id, c] : m_connections) {
        Shared& s = m_shared[id];
        if (s.drop) {
            closing.push_back(id);
            continue;
        }
        if (!s.out.empty()) {
            if (c.written == c.pending.size()) {
                c.pending.clear();
                c.written = 0;
            }
            c.pending += s.out;
            s.out.clear();
        }
        s.unsent = c.pending.size() - c.written;
        if (s.unsent == 0 && (s.closeAfterOut || (c.ended && s.owed == 0))) closing.push_back(id);
        mayRead[id] = c.reading && s.untaken < m_limits.maxUntakenLines;
    }
}

void LineServer::Run() {
    std::vector<pollfd> fds;
    std::vector<ClientId> ids;
    bool acceptPaused = false;  // out of file descriptors: try again in a while
    while (!m_stop) {
        std::vector<ClientId> closing;
        std::map<ClientId, bool> mayRead;
        Gather(closing, mayRead);
        for (ClientId id : closing) Drop(id);

        fds.clear();
        ids.clear();
        fds.push_back(pollfd{m_eventFd, POLLIN, 0});
        fds.push_back(pollfd{acceptPaused ? -1 : m_listenFd, POLLIN, 0});
        for (auto& [id, c] : m_connections) {
            short events = 0;
            if (mayRead[id]) events |= POLLIN;
            if (c.written < c.pending.size()) events |= POLLOUT;
            fds.push_back(pollfd{c.fd, events, 0});
            ids.push_back(id);
        }
        const int n = poll(fds.data(), fds.size(), acceptPaused ? 1000 : -1);
        if (n < 0 && errno != EINTR) break;
        if (m_stop) break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            while (read(m_eventFd, &count, sizeof count) > 0) {
            }
        }
        if (acceptPaused && n == 0) acceptPaused = false;
        if (fds[1].revents & POLLIN) acceptPaused = !Accept();

        bool queued = false;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const short re = fds[i + 2].revents;
            if (!re) continue;
            auto it = m_connections.find(ids[i]);
            if (it == m_connections.end()) continue;
            Connection& c = it->second;
            bool alive = true;
            if (re & POLLOUT) alive = WriteTo(ids[i], c);
            // A client that hung up may have left lines: they are read first.
            const bool hangUp = re & (POLLHUP | POLLERR);
            if (alive && ((re & POLLIN) || (hangUp && c.reading))) alive = ReadFrom(ids[i], c, hangUp, queued);
            if (alive && hangUp) alive = false;
            if (!alive) Drop(ids[i]);
        }
        if (queued && m_wake) m_wake();
    }
    FlushAtEnd();
}

// The last words (the reply to a request that ends the program, a notice
// of how a recording ended) still go out to every client that takes them
// within a second.
void LineServer::FlushAtEnd() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    auto elapsedMs = [&] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    };
    std::vector<pollfd> fds;
    std::vector<ClientId> ids;
    for (;;) {
        std::vector<ClientId> closing;
        std::map<ClientId, bool> mayRead;
        Gather(closing, mayRead);
        fds.clear();
        ids.clear();
        for (auto& [id, c] : m_connections) {
            if (c.written >= c.pending.size()) continue;
            fds.push_back(pollfd{c.fd, POLLOUT, 0});
            ids.push_back(id);
        }
        const long left = 1000 - elapsedMs();
        if (fds.empty() || left <= 0) return;
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) return;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!fds[i].revents) continue;
            Connection& c = m_connections[ids[i]];
            if (!(fds[i].revents & POLLOUT) || !WriteTo(ids[i], c)) Drop(ids[i]);
        }
    }
}

// Takes every client waiting; false when the process is out of file
// descriptors (the socket stays readable: polling it now would spin).
bool LineServer::Accept() {
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return errno != EMFILE && errno != ENFILE;
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        if (!known || !m_limits.acceptPeer(peer.uid) || m_connections.size() >= m_limits.maxClients) {
            close(fd);  // without a word
            continue;
        }
        const ClientId id = m_nextId++;
        m_connections[id].fd = fd;
        {
            std::lock_guard lock(m_mutex);
            m_shared[id] = Shared{};
        }
        ++m_clientCount;
    }
}

// Reads what the client sent and queues its lines. Stops after a few chunks
// (others get their turn) or at the limit of untaken lines (the rest waits
// in the socket); `drain` (the client hung up): everything it left is read.
bool LineServer::ReadFrom(ClientId id, Connection& c, bool drain, bool& queued) {
    char buffer[kReadChunk];
    for (int chunk = 0; (drain || chunk < 4) && c.reading; ++chunk) {
        const ssize_t got = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        if (got == 0) {
            // The client's end: a line cut short is dropped; what it sent
            // whole is still answered, then the connection closes.
            c.ended = true;
            c.reading = false;
            c.in.clear();
            return true;
        }
        c.in.append(buffer, static_cast<std::size_t>(got));
        std::lock_guard lock(m_mutex);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = c.in.find('\n', std::max(start, c.scanned));
            if (end == std::string::npos) break;
            if (end - start > m_limits.maxLineBytes) {
                Enqueue(id, Incoming::Kind::TooLong, {});
                queued = true;
                c.reading = false;
                c.in.clear();
                return true;
            }
            Enqueue(id, Incoming::Kind::Line, RepairUtf8(std::string_view(c.in).substr(start, end - start)));
            queued = true;
            start = end + 1;
        }
        c.in.erase(0, start);
        c.scanned = c.in.size();
        if (c.in.size() > m_limits.maxLineBytes) {
            Enqueue(id, Incoming::Kind::TooLong, {});
            queued = true;
            c.reading = false;
            c.in.clear();
            return true;
        }
        if (!drain && m_shared[id].untaken >= m_limits.maxUntakenLines) break;
    }
    return true;
}

void LineServer::Enqueue(ClientId id, Incoming::Kind kind, std::string text) {
    Shared& s = m_shared[id];
    ++s.untaken;
    ++s.owed;
    m_incoming.push_back(Incoming{id, kind, std::move(text)});
}

bool LineServer::WriteTo(ClientId id, Connection& c) {
    while (c.written < c.pending.size()) {
        const ssize_t sent = send(c.fd, c.pending.data() + c.written, c.pending.size() - c.written,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) break;
            return false;  // EPIPE, ECONNRESET: the client has gone
        }
        c.written += static_cast<std::size_t>(sent);
    }
    std::lock_guard lock(m_mutex);
    m_shared[id].unsent = c.pending.size() - c.written;
    return true;
}

void LineServer::Drop(ClientId id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    close(it->second.fd);
    m_connections.erase(it);
    {
        std::lock_guard lock(m_mutex);
        m_shared.erase(id);
    }
    --m_clientCount;
}

}  // namespace ipc
