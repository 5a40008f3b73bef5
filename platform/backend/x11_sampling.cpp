// The sampling source of the SDL backend: the monotonic clock and a
// connection to the X server of its own, used only by the sampling thread.
//
// The connection is XCB's, without Xlib on top: a pointer query is one
// request and one reply, with none of the locking Xlib does once the
// interface's toolkit has made it thread-safe, and a lost display is a state
// of the connection (xcb_connection_has_error), never a handler that ends
// the process or jumps across threads. The sampling thread then ends its
// recording with the lines written so far, and the interface thread is told
// through SamplingDisplayLost() (its backend turns that into Quit, the
// orderly way out that keeps every line).
#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "sampling_source.h"

namespace backend::detail {

namespace {

std::atomic<bool> g_samplingDisplayLost{false};

double ToMs(const timespec& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6; }

class X11SamplingSource : public SamplingSource {
public:
    X11SamplingSource(const timespec& start, xcb_window_t follow) : m_startMs(ToMs(start)), m_window(follow) {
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
    ~X11SamplingSource() override { xcb_disconnect(m_connection); }  // also after an error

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
        if (m_window) {
            xcb_query_pointer_reply_t* r = Ask(m_window);
            if (r && r->same_screen) {
                screen = POINT{r->root_x, r->root_y};
                windowOrigin = POINT{r->root_x - r->win_x, r->root_y - r->win_y};
                free(r);
                return true;
            }
            free(r);
            if (m_lost.load()) return false;
        }
        xcb_query_pointer_reply_t* r = Ask(m_root);
        if (!r) return false;
        screen = POINT{r->root_x, r->root_y};
        free(r);
        return true;
    }

private:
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

    double m_startMs;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;  // the followed window (0: none)
    std::atomic<bool> m_lost{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

}  // namespace

bool SamplingDisplayLost() { return g_samplingDisplayLost.load(); }

std::unique_ptr<SamplingSource> CreateX11SamplingSource(const timespec& start, unsigned long followWindow) {
    return std::make_unique<X11SamplingSource>(start, static_cast<xcb_window_t>(followWindow));
}

}  // namespace backend::detail
