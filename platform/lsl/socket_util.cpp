#include "socket_util.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lsl {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

sockaddr_in AddressOf(std::uint32_t hostOrderAddress, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(hostOrderAddress);
    addr.sin_port = htons(port);
    return addr;
}

UniqueFd NewSocket(int type) { return UniqueFd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

std::uint16_t BindInRange(int fd, std::uint32_t address, std::uint16_t base, int range, std::string& error) {
    for (int port = base; port < base + range && port <= 65535; ++port) {
        const sockaddr_in addr = AddressOf(address, static_cast<std::uint16_t>(port));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return static_cast<std::uint16_t>(port);
        if (errno != EADDRINUSE) break;
    }
    sockaddr_in addr = AddressOf(address, 0);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        error = ErrnoText(errno);
        return 0;
    }
    return ntohs(addr.sin_port);
}

std::string ErrnoText(int error) { return std::strerror(error); }

UniqueFd NewWakeFd() { return UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)); }

void Signal(int wakeFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);  // full counter: already signalled
}

void Drain(int wakeFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
}

}  // namespace lsl
