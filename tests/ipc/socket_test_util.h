// Test helpers for Unix stream sockets: a blocking client with time limits
// on every wait, and a socket file left behind; a test's folder is a
// TempFolder (temp_folder.h).
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace testutil {

inline sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// A socket file with nobody listening: bound, then closed without removing.
inline void MakeStaleSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = AddressOf(path);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    close(fd);
}

class Client {
public:
    explicit Client(const std::string& path) {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un addr = AddressOf(path);
        EXPECT_EQ(connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0)
            << path << ": " << std::strerror(errno);
    }
    ~Client() {
        JoinWriter();
        close(m_fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                ADD_FAILURE() << "send: " << std::strerror(errno);
                return;
            }
            done += static_cast<size_t>(n);
        }
    }
    // To a server that may have closed the connection already.
    void WriteIfOpen(const std::string& bytes) { (void)send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // For more than the socket's buffer holds while the test reads the
    // other end; it stops where the server closes the connection.
    void WriteInBackground(std::string bytes) {
        m_writer = std::thread([this, b = std::move(bytes)] {
            size_t done = 0;
            while (done < b.size()) {
                const ssize_t n = send(m_fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<size_t>(n);
            }
        });
    }
    void JoinWriter() {
        if (m_writer.joinable()) m_writer.join();
    }
    void ShutdownWrite() { shutdown(m_fd, SHUT_WR); }

    // The next line without its "\n"; "<nothing>" after 5 s or at the end.
    std::string ReadLine() {
        for (;;) {
            const size_t end = m_in.find('\n');
            if (end != std::string::npos) {
                std::string line = m_in.substr(0, end);
                m_in.erase(0, end + 1);
                return line;
            }
            if (Fill() <= 0) return "<nothing>";
        }
    }
    // True when the server closes the connection with nothing more to say.
    bool AtEnd() { return m_in.empty() && Fill() == 0; }

    int fd() const { return m_fd; }

private:
    // Reads what comes within 5 s: bytes read, 0 at the end, -1 on time out.
    int Fill() {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return -1;
        char buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0) return errno == ECONNRESET ? 0 : -1;
        m_in.append(buffer, static_cast<size_t>(n));
        return static_cast<int>(n);
    }

    int m_fd = -1;
    std::string m_in;
    std::thread m_writer;
};

}  // namespace testutil
