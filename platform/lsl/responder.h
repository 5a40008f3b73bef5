// The process's discovery responder: one UDP socket on the multicast port
// answers the queries of resolvers for every outlet of the process.
//
//   socket     bound to the multicast port on every address with
//              SO_REUSEADDR (other LSL programs bind it too); joined to the
//              scope's multicast groups on every interface that does
//              multicast; broadcasts and unicast arrive there as well
//   why one    at machine scope liblsl queries 127.0.0.1 by unicast, which
//              Linux delivers to just one of the sockets bound to the port:
//              one socket per outlet would hide all outlets but one. (Another
//              LSL program on the machine may still take that datagram.)
//   answers    each query is answered, for every outlet it matches, with a
//              datagram to the sender's address at the query's return port;
//              at machine scope only queries from the loopback are answered
//   threads    a thread of its own; Add and Remove may come from any thread
//              and never wait on the network
//
// Outlets share the responder of their multicast port and scope; it ends
// with the last of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config.h"
#include "socket_util.h"
#include "stream_info.h"

namespace lsl {

class Responder {
public:
    // The responder for `config`'s port and scope, made when there is none;
    // null with `error` when its socket cannot be had.
    static std::shared_ptr<Responder> For(const Config& config, std::string& error);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    using Entry = std::uint64_t;
    // An outlet to answer for, from now on, until removed.
    Entry Add(InfoFields fields, std::string shortInfo);
    void Remove(Entry entry);

private:
    Responder(UniqueFd socket, bool loopbackOnly);
    void Run();
    void Answer(const char* packet, std::size_t length, const sockaddr_in& from);

    struct Stream {
        InfoFields fields;
        std::string shortInfo;
    };

    UniqueFd m_socket;
    UniqueFd m_wake;
    bool m_loopbackOnly;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    std::mutex m_mutex;  // guards what follows; never held for I/O
    std::map<Entry, Stream> m_streams;
    Entry m_next = 1;
};

}  // namespace lsl
