#include "responder.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "query.h"
#include "wire.h"

namespace lsl {

namespace {

// Longer datagrams are no request of LSL's; they are dropped unread.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

bool IsMulticast(std::uint32_t address) { return (address >> 28) == 0xE; }
bool IsLoopback(std::uint32_t address) { return (address >> 24) == 127; }

// Joins `group` on every interface that is up and does multicast; on the
// default interface when there is none. Failures only cost answers.
void JoinGroup(int fd, std::uint32_t group) {
    bool joined = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST)) continue;
            ip_mreqn request{};
            request.imr_multiaddr.s_addr = htonl(group);
            request.imr_address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
            request.imr_ifindex = static_cast<int>(if_nametoindex(i->ifa_name));
            if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 || errno == EADDRINUSE)
                joined = true;
        }
        freeifaddrs(list);
    }
    if (!joined) {
        ip_mreqn request{};
        request.imr_multiaddr.s_addr = htonl(group);
        (void)setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
    }
}

std::mutex g_registryMutex;
std::map<std::string, std::weak_ptr<Responder>> g_registry;

}  // namespace

std::shared_ptr<Responder> Responder::For(const Config& config, std::string& error) {
    std::string key = std::to_string(config.multicastPort) + (config.LoopbackOnly() ? " machine" : " network");
    const std::vector<std::uint32_t> addresses = config.QueryAddresses();
    for (std::uint32_t a : addresses) {
        key += ' ';
        key += std::to_string(a);
    }

    std::lock_guard lock(g_registryMutex);
    if (auto existing = g_registry[key].lock()) return existing;

    UniqueFd fd = NewSocket(SOCK_DGRAM);
    const int on = 1;
    if (!fd || setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        error = "no socket for discovery: " + ErrnoText(errno);
        return nullptr;
    }
    const sockaddr_in addr = AddressOf(INADDR_ANY, config.multicastPort);
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = "cannot bind the multicast port " + std::to_string(config.multicastPort) + ": " + ErrnoText(errno);
        return nullptr;
    }
    if (!config.LoopbackOnly())
        for (std::uint32_t a : addresses)
            if (IsMulticast(a)) JoinGroup(fd.Get(), a);

    std::shared_ptr<Responder> responder(new Responder(std::move(fd), config.LoopbackOnly()));
    if (!responder->m_wake) {
        error = "no wake-up counter: " + ErrnoText(errno);
        return nullptr;
    }
    responder->m_thread = std::thread(&Responder::Run, responder.get());
    g_registry[key] = responder;
    return responder;
}

Responder::Responder(UniqueFd socket, bool loopbackOnly)
    : m_socket(std::move(socket)), m_wake(NewWakeFd()), m_loopbackOnly(loopbackOnly) {}

Responder::~Responder() {
    m_stop = true;
    if (m_wake) Signal(m_wake.Get());
    if (m_thread.joinable()) m_thread.join();
}

Responder::Entry Responder::Add(InfoFields fields, std::string shortInfo) {
    std::lock_guard lock(m_mutex);
    const Entry entry = m_next++;
    m_streams.emplace(entry, Stream{std::move(fields), std::move(shortInfo)});
    return entry;
}

void Responder::Remove(Entry entry) {
    std::lock_guard lock(m_mutex);
    m_streams.erase(entry);
}

void Responder::Run() {
    std::vector<char> buffer(kMaxRequestBytes + 1);
    while (!m_stop) {
        pollfd fds[2] = {{m_socket.Get(), POLLIN, 0}, {m_wake.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) Drain(m_wake.Get());
        for (;;) {  // every datagram waiting
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_socket.Get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) break;
            if (static_cast<std::size_t>(n) > kMaxRequestBytes) continue;
            Answer(buffer.data(), static_cast<std::size_t>(n), from);
        }
    }
}

void Responder::Answer(const char* packet, std::size_t length, const sockaddr_in& from) {
    if (m_loopbackOnly && !IsLoopback(ntohl(from.sin_addr.s_addr))) return;
    const auto request = ParseShortinfoRequest(std::string_view(packet, length));
    if (!request) return;
    const auto tests = ParseQuery(request->query);
    if (!tests) return;
    std::vector<std::string> answers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [entry, stream] : m_streams)
            if (Matches(*tests, stream.fields)) answers.push_back(ShortinfoAnswer(*request, stream.shortInfo));
    }
    sockaddr_in to = from;
    to.sin_port = htons(request->returnPort);
    for (const std::string& answer : answers)
        (void)sendto(m_socket.Get(), answer.data(), answer.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
}

}  // namespace lsl
