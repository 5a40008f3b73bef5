#include "test_inlet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace lsltest {

namespace {

sockaddr_in Address(const char* host, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, host, &addr.sin_addr);
    return addr;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

bool PrivateNetwork(std::string& why) {
    if (const char* reason = std::getenv("QP_NO_PRIVATE_NET")) {
        why = std::string("no private network namespace: ") + reason;
        return false;
    }
    struct if_nameindex* names = if_nameindex();
    if (!names) {
        why = "cannot list the network interfaces";
        return false;
    }
    bool onlyLoopback = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        if (std::strcmp(n->if_name, "lo") != 0) onlyLoopback = false;
    if_freenameindex(names);
    if (!onlyLoopback)
        why = "this test sends multicast and broadcast, so it runs only where the loopback is the only "
              "interface; CTest runs it in a private network namespace (tests/lsl/in_private_net.sh)";
    return onlyLoopback;
}

namespace {

// A UDP socket that may broadcast, bound to a free port (given back).
int GatheringSocket(std::uint16_t& localPort) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local = Address("0.0.0.0", 0);
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    localPort = ntohs(local.sin_port);
    return fd;
}

// Sends the packet, gathers up to count datagrams for ms and closes fd.
std::vector<std::string> SendAndGather(int fd, const std::string& packet, const char* to, std::uint16_t port,
                                       std::size_t count, int ms) {
    std::vector<std::string> answers;
    const sockaddr_in addr = Address(to, port);
    if (sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0)
        ADD_FAILURE() << "sendto " << to << ": " << std::strerror(errno);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (answers.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, MillisecondsLeft(until)) <= 0) break;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n >= 0) answers.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answers;
}

}  // namespace

std::vector<std::string> Exchange(const std::string& packet, const char* to, std::uint16_t port, std::size_t count,
                                  int ms) {
    std::uint16_t localPort = 0;
    return SendAndGather(GatheringSocket(localPort), packet, to, port, count, ms);
}

std::vector<std::string> Resolve(const std::string& query, const char* to, std::uint16_t port, std::size_t count,
                                 int ms) {
    // The return port is the gathering socket's own.
    std::uint16_t localPort = 0;
    const int fd = GatheringSocket(localPort);
    const std::string id = "4711";
    const std::string packet = "LSL:shortinfo\r\n" + query + "\r\n" + std::to_string(localPort) + " " + id + "\r\n";
    std::vector<std::string> answers = SendAndGather(fd, packet, to, port, count, ms);
    const std::string head = id + "\r\n";
    for (std::string& answer : answers)
        answer = answer.compare(0, head.size(), head) == 0 ? answer.substr(head.size()) : "<wrong id>";
    return answers;
}

std::vector<std::string> ResolveOneOnLoopback(const std::string& query) {
    std::vector<std::string> answers;
    for (int attempt = 0; attempt < 20 && answers.empty(); ++attempt)
        answers = Resolve(query, "127.0.0.1", 16571, 1, 500);
    return answers;
}

std::string Field(std::string_view xml, std::string_view name) {
    // Appended, not concatenated: GCC 12 warns about the concatenation with
    // a false -Wrestrict in Release builds.
    std::string open("<"), close("</");
    open.append(name).append(">");
    close.append(name).append(">");
    const auto begin = xml.find(open);
    if (begin == std::string_view::npos) return "<missing>";
    const auto end = xml.find(close, begin);
    if (end == std::string_view::npos) return "<missing>";
    return std::string(xml.substr(begin + open.size(), end - begin - open.size()));
}

Connection::Connection(std::uint16_t port, int receiveBuffer) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in addr = Address("127.0.0.1", port);
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        ADD_FAILURE() << "connect to port " << port << ": " << std::strerror(errno);
}

Connection::~Connection() { close(m_fd); }

void Connection::Send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;  // the outlet may close on hostile input
        done += static_cast<std::size_t>(n);
    }
}

void Connection::ShutdownWrite() { shutdown(m_fd, SHUT_WR); }

int Connection::Fill() {
    m_in.erase(0, m_at);  // what was read goes only now, not at every read
    m_at = 0;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    char buffer[65536];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) return errno == ECONNRESET ? 0 : -1;
    m_in.append(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

std::string Connection::ReadLine() {
    for (;;) {
        const auto end = m_in.find("\r\n", m_at);
        if (end != std::string::npos) {
            std::string line = m_in.substr(m_at, end - m_at);
            m_at = end + 2;
            return line;
        }
        if (Fill() <= 0) return "<nothing>";
    }
}

bool Connection::Read(std::size_t n, std::string& out) {
    while (m_in.size() - m_at < n)
        if (Fill() <= 0) return false;
    out.resize(n);  // not assign: GCC 12's false -Wrestrict again
    std::memcpy(out.data(), m_in.data() + m_at, n);
    m_at += n;
    return true;
}

std::string Connection::ReadToEnd() {
    while (Fill() > 0) {
    }
    std::string all = m_in.substr(m_at);
    m_in.clear();
    m_at = 0;
    return all;
}

Feed::Feed(std::uint16_t port, const std::string& uid, Format format, int channels, int maxBufferLength,
           int receiveBuffer)
    : m_connection(port, receiveBuffer), m_format(format), m_channels(channels) {
    const int valueSize = format == Format::Double64 ? 8 : 0;
    m_connection.Send("LSL:streamfeed/110 " + uid +
                      "\r\n"
                      "Native-Byte-Order: 1234\r\n"
                      "Endian-Performance: 1000000\r\n"
                      "Has-IEEE754-Floats: 1\r\n"
                      "Supports-Subnormals: 1\r\n"
                      "Value-Size: " +
                      std::to_string(valueSize) +
                      "\r\n"
                      "Data-Protocol-Version: 110\r\n"
                      "Max-Buffer-Length: " +
                      std::to_string(maxBufferLength) +
                      "\r\n"
                      "Max-Chunk-Length: 0\r\n"
                      "Hostname: test\r\n"
                      "Source-Id: \r\n"
                      "Session-Id: default\r\n"
                      "\r\n");
    m_status = m_connection.ReadLine();
    for (;;) {
        const std::string line = m_connection.ReadLine();
        if (line.empty() || line == "<nothing>") break;
        const auto colon = line.find(':');
        std::string key = line.substr(0, colon);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        m_headers[key] = colon == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', colon + 1));
    }
}

bool Feed::Next(Sample& sample) {
    std::string bytes;
    if (!m_connection.Read(1, bytes) || bytes[0] != 2) return false;  // only transmitted timestamps here
    if (!m_connection.Read(8, bytes)) return false;
    std::memcpy(&sample.timestamp, bytes.data(), 8);
    sample.numbers.clear();
    sample.texts.clear();
    for (int k = 0; k < m_channels; ++k) {
        if (m_format == Format::Double64) {
            double v = 0;
            if (!m_connection.Read(8, bytes)) return false;
            std::memcpy(&v, bytes.data(), 8);
            sample.numbers.push_back(v);
            continue;
        }
        if (!m_connection.Read(1, bytes)) return false;
        const int width = static_cast<unsigned char>(bytes[0]);
        if (width != 1 && width != 2 && width != 4 && width != 8) return false;
        if (!m_connection.Read(static_cast<std::size_t>(width), bytes)) return false;
        std::uint64_t length = 0;
        for (int i = width - 1; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(bytes[i]);
        if (!m_connection.Read(static_cast<std::size_t>(length), bytes)) return false;
        sample.texts.push_back(bytes);
    }
    return true;
}

}  // namespace lsltest
