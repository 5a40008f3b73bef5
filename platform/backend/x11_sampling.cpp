// The sampling source of the SDL backend: the backend's clock (clock.h) and
// a connection to the X server of its own, used only by the sampling thread.
//
// The wait is a timerfd on the source's clock, armed with the absolute
// deadline, and an eventfd for Wake, both in one poll(): the deadline is
// the clock's own (a suspend that passes it ends the wait as the machine
// wakes up), the wake-up needs no lock, and nothing rounds the deadline to
// milliseconds or adds timer slack.
//
// The connection is XCB's, without Xlib on top: a pointer query is one
// request and one reply, with none of the locking Xlib does once the
// interface's toolkit has made it thread-safe, and a lost display is a state
// of the connection (xcb_connection_has_error), never a handler that ends
// the process or jumps across threads. The sampling thread then ends its
// recording with the lines written so far, and the interface thread is told
// through SamplingDisplayLost() (its backend turns that into Quit, the
// orderly way out that keeps every line).
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // Takes the two descriptors of the wait.
    X11SamplingSource(const Clock& clock, int timer, int wake, xcb_window_t follow)
        : m_clock(clock), m_timer(timer), m_wakeFd(wake), m_window(follow) {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) {
            m_lost = true;  // no display to lose: the first tick ends the recording
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
        if (it.rem > 0) m_root = it.data->root;
    }
    ~X11SamplingSource() override {
        xcb_disconnect(m_connection);  // also after an error
        close(m_timer);
        close(m_wakeFd);
    }

    double NowMs() override { return m_clock.NowMs(); }
    double UtcMs(double clockMs) override { return m_clock.UtcMs(clockMs); }

    // A wake-up waiting in the eventfd wins over a deadline that has come
    // too: a stop is looked at before the next tick.
    bool WaitUntil(double deadlineMs) override {
        itimerspec at{};
        at.it_value = m_clock.At(deadlineMs);
        if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0) at.it_value.tv_nsec = 1;  // 0 disarms
        if (timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &at, nullptr) != 0) return Poll(deadlineMs);
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_timer, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return Poll(deadlineMs);
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t n;
                (void)!read(m_wakeFd, &n, sizeof n);  // resets the counter
                return false;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t expirations;
                (void)!read(m_timer, &expirations, sizeof expirations);
                return true;
            }
        }
    }

    void Wake() override {
        const std::uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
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
    // Should the timer refuse its deadline or poll fail (neither happens
    // with valid descriptors), the wait still ends on time: the wake-up is
    // looked at every millisecond until the deadline.
    bool Poll(double deadlineMs) {
        pollfd wake{m_wakeFd, POLLIN, 0};
        for (double now = NowMs(); now < deadlineMs; now = NowMs()) {
            const double ms = deadlineMs - now < 1.0 ? deadlineMs - now : 1.0;
            const timespec slice{0, static_cast<long>(ms * 1e6)};
            if (ppoll(&wake, 1, &slice, nullptr) > 0) {
                std::uint64_t n;
                (void)!read(m_wakeFd, &n, sizeof n);
                return false;
            }
        }
        return true;
    }

    // The reply, or null: after a protocol error (a window that is gone), or
    // when the connection is lost, which is then noted.
    xcb_query_pointer_reply_t* Ask(xcb_window_t window) {
        xcb_generic_error_t* error = nullptr;
        xcb_query_pointer_reply_t* r =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, window), &error);
        free(error);
        if (!r && xcb_connection_has_error(m_connection)) Lost();
        return r;
    }

    void Lost() {
        m_lost = true;
        g_samplingDisplayLost = true;
    }

    const Clock m_clock;
    const int m_timer;   // timerfd on m_clock
    const int m_wakeFd;  // eventfd, written by Wake
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;  // the followed window (0: none)
    std::atomic<bool> m_lost{false};
};

}  // namespace

bool SamplingDisplayLost() { return g_samplingDisplayLost.load(); }

std::unique_ptr<SamplingSource> CreateX11SamplingSource(const Clock& clock, unsigned long followWindow) {
    const int timer = timerfd_create(clock.Id(), TFD_CLOEXEC | TFD_NONBLOCK);
    const int timerError = errno;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (timer < 0 || wake < 0) {
        std::fprintf(stderr, "%s: no timer for the sampling thread: %s\n", program_invocation_short_name,
                     std::strerror(timer < 0 ? timerError : errno));
        if (timer >= 0) close(timer);
        if (wake >= 0) close(wake);
        return nullptr;
    }
    return std::make_unique<X11SamplingSource>(clock, timer, wake, static_cast<xcb_window_t>(followWindow));
}

}  // namespace backend::detail
