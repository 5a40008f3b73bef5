// The sampling source of the SDL backend: the monotonic clock and a
// connection to the X server of its own, used only by the sampling thread.
//
// A lost display on this connection must not end the process from inside
// Xlib, nor jump across threads: the process-wide IO error handler (in
// sdl_x11.cpp) returns at once for connections registered here, and the
// per-connection exit handler (libX11 1.8) marks the source lost and
// returns. Xlib then fails the query, the sampling thread ends its
// recording with the lines written so far, and the interface thread is
// told through SamplingDisplayLost() (its backend turns that into Quit,
// the orderly way out that keeps every line).
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

#include "sampling_source.h"

namespace backend::detail {

namespace {

std::array<std::atomic<Display*>, 8> g_samplingDisplays{};
std::atomic<bool> g_samplingDisplayLost{false};

void Register(Display* d) {
    for (auto& slot : g_samplingDisplays) {
        Display* expected = nullptr;
        if (slot.compare_exchange_strong(expected, d)) return;
    }
}

void Unregister(Display* d) {
    for (auto& slot : g_samplingDisplays) {
        Display* expected = d;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

double ToMs(const timespec& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6; }

class X11SamplingSource : public SamplingSource {
public:
    X11SamplingSource(const timespec& start, Window follow) : m_startMs(ToMs(start)), m_window(follow) {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            m_lost = true;
            return;
        }
        Register(m_display);
        XSetIOErrorExitHandler(m_display, &X11SamplingSource::OnLost, this);
        m_root = DefaultRootWindow(m_display);
    }
    ~X11SamplingSource() override {
        if (!m_display) return;
        // Xlib keeps a lost connection locked for good (it expects the
        // process to end): closing it would wait forever. It is left to the
        // end of the process then.
        if (!m_lost.load() && !ConnectionGone()) XCloseDisplay(m_display);
        Unregister(m_display);
    }

    double NowMs() override {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return ToMs(t) - m_startMs;
    }

    double UtcMs(double clockMs) override {
        timespec wall, mono;
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_MONOTONIC, &mono);
        return ToMs(wall) - (ToMs(mono) - m_startMs) + clockMs;
    }

    bool WaitUntil(double deadlineMs) override {
        // Wake-ups within a microsecond of the deadline, not the default 50.
        static thread_local bool precise = (prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0), true);
        (void)precise;
        using namespace std::chrono;
        const auto at = steady_clock::time_point(
            duration_cast<steady_clock::duration>(duration<double, std::milli>(m_startMs + deadlineMs)));
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool woken = m_wake.wait_until(lock, at, [this] { return m_woken; });
        m_woken = false;
        return !woken;
    }

    void Wake() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_wake.notify_all();
    }

    // One round trip either way: asked about the followed window, the server
    // gives the pointer on the screen and relative to that window at once,
    // whatever frame a window manager put around it. The question falls back
    // to the root window when the followed one cannot answer (gone, or the
    // pointer on another screen).
    bool QueryPointer(POINT& screen, std::optional<POINT>& windowOrigin) override {
        if (m_lost.load()) return false;
        Window root, child;
        int x, y, wx, wy;
        unsigned mask;
        if (m_window && XQueryPointer(m_display, m_window, &root, &child, &x, &y, &wx, &wy, &mask)) {
            if (m_lost.load()) return false;
            screen = POINT{x, y};
            windowOrigin = POINT{x - wx, y - wy};
            return true;
        }
        const bool ok = XQueryPointer(m_display, m_root, &root, &child, &x, &y, &wx, &wy, &mask) != 0;
        if (!ok || m_lost.load()) return false;
        screen = POINT{x, y};
        return true;
    }

private:
    // The server hung up (seen on the socket, without asking Xlib).
    bool ConnectionGone() const {
        pollfd p{ConnectionNumber(m_display), POLLIN, 0};
        if (poll(&p, 1, 0) < 0) return false;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        char c;
        return (p.revents & POLLIN) && recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    static void OnLost(Display*, void* self) {
        static_cast<X11SamplingSource*>(self)->m_lost = true;
        g_samplingDisplayLost = true;
    }

    double m_startMs;
    Display* m_display = nullptr;
    Window m_root = 0;
    Window m_window = 0;  // the followed window (0: none)
    std::atomic<bool> m_lost{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

}  // namespace

bool IsSamplingDisplay(Display* d) {
    for (auto& slot : g_samplingDisplays)
        if (slot.load() == d) return true;
    return false;
}

bool SamplingDisplayLost() { return g_samplingDisplayLost.load(); }

std::unique_ptr<SamplingSource> CreateX11SamplingSource(const timespec& start, unsigned long followWindow) {
    return std::make_unique<X11SamplingSource>(start, static_cast<Window>(followWindow));
}

}  // namespace backend::detail
