// One request, one answer, over a Unix stream socket.
#include "line_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "line_server.h"

namespace ipc {

namespace {

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Waits until fd is ready for `events` or the deadline passes; false then.
bool WaitFor(int fd, short events, double deadline) {
    for (;;) {
        const double left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(left) + 1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // the next call says what is wrong
    }
}

}  // namespace

Exchange ExchangeLine(const std::string& path, std::string_view line, int timeoutMs,
                      const std::function<bool(uid_t)>& acceptPeer) {
    using O = Exchange::Outcome;
    Exchange ex;
    auto fail = [&](O outcome, const std::string& message) {
        ex.outcome = outcome;
        ex.message = "control socket " + path + ": " + message;
        return ex;
    };
    if (path.empty() || path.size() > MaxSocketPathLength())
        return fail(O::Failed, "the path is empty or longer than " + std::to_string(MaxSocketPathLength()) + " bytes");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(O::Failed, std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = errno;
        if (e == ECONNREFUSED || e == ENOENT) return fail(O::NoListener, "nothing listens there");
        return fail(O::Failed, std::strerror(e));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return fail(O::Failed, std::string("whose socket it is cannot be told: ") + std::strerror(errno));
    const uid_t own = geteuid();
    const bool accepted = acceptPeer ? acceptPeer(peer.uid) : (peer.uid == own || peer.uid == 0);
    if (!accepted)
        return fail(O::Impostor, "it is served by another user (uid " + std::to_string(peer.uid) +
                                     "), not by this user's tool: nothing sent");

    const double deadline = NowMs() + timeoutMs;
    std::string out(line);
    out.push_back('\n');
    std::size_t sent = 0;
    while (sent < out.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return fail(O::TimedOut, "the request was not taken in time");
        const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == EPIPE || errno == ECONNRESET) return fail(O::Closed, "the connection was closed without an answer");
            return fail(O::Failed, std::strerror(errno));
        }
        sent += static_cast<std::size_t>(n);
    }

    std::string in;
    char buffer[4096];
    for (;;) {
        const std::size_t end = in.find('\n');
        if (end != std::string::npos) {
            ex.outcome = O::Answered;
            ex.text = in.substr(0, end);
            return ex;
        }
        if (!WaitFor(fd, POLLIN, deadline))
            return fail(O::TimedOut, "no answer within " + std::to_string(timeoutMs / 1000) + " s");
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return fail(O::Closed, "the connection was closed without an answer");
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ECONNRESET) return fail(O::Closed, "the connection was closed without an answer");
            return fail(O::Failed, std::strerror(errno));
        }
        in.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace ipc
