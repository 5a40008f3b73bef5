// The sampling source of the SDL backend: the backend's clock (clock.h) and
// a connection to the X server of its own, used only by the sampling thread.
//
// The wait is one blocking read of a timerfd on the source's clock: the
// deadline is the clock's own (a suspend that passes it ends the wait as the
// machine wakes up), and nothing rounds it to milliseconds or adds timer
// slack. For a recording's deadlines (ExpectPeriod) the timer is armed once,
// periodic from the first deadline waited for, and each read says how many
// deadlines passed since the last one, so a tick costs that read alone.
// Another moment arms it once for that moment. Wake needs no descriptor of
// its own: it sets a flag and re-arms the timer to fire at once; the waiting
// read ends, sees the flag and returns as woken (the next wait arms the
// timer again).
//
// The connection is XCB's, without Xlib on top: a pointer query is one
// request and one reply, with none of the locking Xlib does once the
// interface's toolkit has made it thread-safe, and a lost display is a state
// of the connection (xcb_connection_has_error), never a handler that ends
// the process or jumps across threads. The sampling thread then ends its
// recording with the lines written so far, and the interface thread is told
// through SamplingDisplayLost() (its backend turns that into Quit, the
// orderly way out that keeps every line).
//
// The connection's socket is made blocking, so the reply is waited for by
// the read that takes it (XCB would poll before the read): a tick is the
// timer's read, XCB's poll and write of the request, the reply's read and
// the line's write. Nothing here reads the connection unless a reply is due,
// and the sampling thread takes no signals (sampler.cpp), so that read never
// fails for want of data or for a signal (XCB would take either for a lost
// connection).
#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "x11_sampling.h"

namespace backend::detail {

namespace {

std::atomic<bool> g_samplingDisplayLost{false};

// The query reply's key-and-button state: Button1Mask .. Button3Mask
// (0x100, 0x200, 0x400) become bits 0 .. 2.
unsigned ButtonsOf(uint16_t state) { return (state >> 8) & 0x7u; }

class X11SamplingSource : public SamplingSource {
public:
    // Takes the timer of the wait.
    X11SamplingSource(const Clock& clock, int timer, xcb_window_t follow)
        : m_clock(clock), m_timer(timer), m_window(follow) {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) {
            m_lost = true;  // no display to lose: the first tick ends the recording
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
        if (it.rem > 0) m_root = it.data->root;
        const int fd = xcb_get_file_descriptor(m_connection);
        const int flags = fcntl(fd, F_GETFL);
        m_blocking = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    ~X11SamplingSource() override {
        xcb_disconnect(m_connection);  // also after an error
        close(m_timer);
    }

    double NowMs() override { return m_clock.NowMs(); }
    double UtcMs(double clockMs) override { return m_clock.UtcMs(clockMs); }

    // Deadlines on a whole number of nanoseconds apart can share one
    // periodic timer; others are armed one at a time.
    void ExpectPeriod(double anchorMs, double periodMs) override {
        const double ns = periodMs * 1e6;
        const bool whole = periodMs > 0 && ns < 1e15 && ns == static_cast<double>(static_cast<std::int64_t>(ns));
        m_anchor = anchorMs;
        m_period = whole ? periodMs : 0;
        m_armed = false;
    }

    // A wake-up wins over a deadline that has come too: a stop is looked at
    // before the next tick.
    bool WaitUntil(double deadlineMs) override {
        if (TakeWake()) return false;
        // The deadline's number on the expected grid, when it is on it.
        std::int64_t k = -1;
        if (m_period > 0) {
            const double n = std::nearbyint((deadlineMs - m_anchor) / m_period);
            if (n >= 0 && n < 9e15 && m_anchor + n * m_period == deadlineMs) k = static_cast<std::int64_t>(n);
        }
        if (k < 0 || !m_armed || k < m_next) {
            if (!Arm(deadlineMs, k >= 0)) return Sleep(deadlineMs);
            m_next = k;
        }
        // A Wake between the flag's first look and the arming above may have
        // re-armed the timer before it: it is seen here instead.
        if (TakeWake()) return false;
        for (;;) {
            std::uint64_t expirations = 0;
            if (read(m_timer, &expirations, sizeof expirations) != sizeof expirations) {
                if (errno == EINTR) continue;
                m_armed = false;
                return Sleep(deadlineMs);
            }
            if (TakeWake()) return false;
            if (m_armed) {
                m_next += static_cast<std::int64_t>(expirations);
                if (m_next <= k) continue;  // earlier deadlines than k's
            }
            // (A nanosecond's rounding apart from the timer's own count.)
            if (NowMs() >= deadlineMs - 1e-3) return true;
            // Fired before its deadline: a Wake whose re-arming came after
            // its flag had been taken. Armed again.
            if (!Arm(deadlineMs, k >= 0)) return Sleep(deadlineMs);
            m_next = k;
        }
    }

    void Wake() override {
        m_woken = true;
        itimerspec now{};
        now.it_value.tv_nsec = 1;  // relative: at once (0 would disarm)
        (void)timerfd_settime(m_timer, 0, &now, nullptr);
    }

    Scheduling MakeRealtime(pid_t thread) override { return RequestRealtime(thread); }

    // One round trip either way: asked about the followed window, the server
    // gives the pointer on the screen and relative to that window at once,
    // whatever frame a window manager put around it. The question falls back
    // to the root window when the followed one cannot answer (gone, or the
    // pointer on another screen).
    bool QueryPointer(POINT& screen, std::optional<POINT>& windowOrigin, unsigned& buttons) override {
        if (m_lost.load()) return false;
        if (m_window) {
            xcb_query_pointer_reply_t* r = Ask(m_window);
            if (r && r->same_screen) {
                screen = POINT{r->root_x, r->root_y};
                windowOrigin = POINT{r->root_x - r->win_x, r->root_y - r->win_y};
                buttons = ButtonsOf(r->mask);
                free(r);
                return true;
            }
            free(r);
            if (m_lost.load()) return false;
        }
        xcb_query_pointer_reply_t* r = Ask(m_root);
        if (!r) return false;
        screen = POINT{r->root_x, r->root_y};
        buttons = ButtonsOf(r->mask);
        free(r);
        return true;
    }

private:
    // The timer at deadlineMs, and then every period when `periodic`.
    bool Arm(double deadlineMs, bool periodic) {
        itimerspec at{};
        at.it_value = m_clock.At(deadlineMs);
        if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0) at.it_value.tv_nsec = 1;  // 0 disarms
        if (periodic) {
            const auto ns = static_cast<std::int64_t>(m_period * 1e6);
            at.it_interval.tv_sec = static_cast<time_t>(ns / 1000000000);
            at.it_interval.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        m_armed = false;
        if (timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &at, nullptr) != 0) return false;
        m_armed = periodic;
        return true;
    }

    // A Wake came: its flag is taken, and the timer it re-armed is armed
    // again by the next wait.
    bool TakeWake() {
        if (!m_woken.exchange(false)) return false;
        m_armed = false;
        return true;
    }

    // Should the timer refuse its deadline or its read fail (neither happens
    // with a valid descriptor), the wait still ends on time: the wake-up is
    // looked at every millisecond until the deadline.
    bool Sleep(double deadlineMs) {
        for (double now = NowMs(); now < deadlineMs; now = NowMs()) {
            if (TakeWake()) return false;
            const double ms = deadlineMs - now < 1.0 ? deadlineMs - now : 1.0;
            const timespec slice{0, static_cast<long>(ms * 1e6)};
            nanosleep(&slice, nullptr);
        }
        return !TakeWake();
    }

    // The reply, or null: after a protocol error (a window that is gone), or
    // when the connection is lost, which is then noted.
    xcb_query_pointer_reply_t* Ask(xcb_window_t window) {
        xcb_generic_error_t* error = nullptr;
        const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(m_connection, window);
        xcb_query_pointer_reply_t* r = nullptr;
        if (!m_blocking) {
            r = xcb_query_pointer_reply(m_connection, cookie, &error);
        } else if (xcb_flush(m_connection) > 0) {
            // Each try reads what came, blocking until something does; an
            // event the server sends to every client (a new keyboard
            // mapping) can come before the reply.
            void* reply = nullptr;
            while (!xcb_poll_for_reply(m_connection, cookie.sequence, &reply, &error)) {
            }
            r = static_cast<xcb_query_pointer_reply_t*>(reply);
            while (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_connection)) free(e);
        }
        free(error);
        if (!r && xcb_connection_has_error(m_connection)) Lost();
        return r;
    }

    void Lost() {
        m_lost = true;
        g_samplingDisplayLost = true;
    }

    const Clock m_clock;
    const int m_timer;  // timerfd on m_clock, blocking
    std::atomic<bool> m_woken{false};  // set by Wake, taken by the wait
    // The sampling thread's own: the expected deadlines (period 0: none),
    // and, while the timer runs periodic on them, the number of the next
    // deadline it has not told of yet.
    double m_anchor = 0, m_period = 0;
    bool m_armed = false;
    std::int64_t m_next = 0;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;  // the followed window (0: none)
    bool m_blocking = false;    // the socket blocks: a read waits for the reply
    std::atomic<bool> m_lost{false};
};

}  // namespace

bool SamplingDisplayLost() { return g_samplingDisplayLost.load(); }

std::unique_ptr<SamplingSource> CreateX11SamplingSource(const Clock& clock, unsigned long followWindow) {
    const int timer = timerfd_create(clock.Id(), TFD_CLOEXEC);
    if (timer < 0) {
        std::fprintf(stderr, "%s: no timer for the sampling thread: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<X11SamplingSource>(clock, timer, static_cast<xcb_window_t>(followWindow));
}

}  // namespace backend::detail
