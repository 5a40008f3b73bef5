// Small helpers for the layer's IPv4 sockets (for platform/lsl itself).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace lsl {

// An owned file descriptor, closed with the object.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

sockaddr_in AddressOf(std::uint32_t hostOrderAddress, std::uint16_t port);

// A non-blocking, close-on-exec socket (SOCK_STREAM or SOCK_DGRAM).
UniqueFd NewSocket(int type);

// Binds to the first free port of [base, base + range) at `address`, or to
// a port the system picks when all are taken (as liblsl does); the port, or
// 0 with `error` set.
std::uint16_t BindInRange(int fd, std::uint32_t address, std::uint16_t base, int range, std::string& error);

// The text of errno, for messages.
std::string ErrnoText(int error);

// A wake-up counter (eventfd): Signal never blocks; Drain empties it.
UniqueFd NewWakeFd();
void Signal(int wakeFd);
void Drain(int wakeFd);

}  // namespace lsl
