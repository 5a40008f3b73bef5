// Timers: an absolute schedule per timer (next due = last due + period), so
// the average rate does not drift however late single ticks are delivered.
// A tick is made only when nothing else waits, and at most one is pending
// per timer: ticks missed while the loop was busy are skipped, not queued.
#include <algorithm>
#include <cmath>
#include <vector>

#include "timers.h"

#include "../window.h"
#include "dispatch.h"
#include "input.h"
#include "message_loop.h"
#include "window_tree.h"

namespace win {

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    double period;  // ms, 1 .. 2^31-1
    double due;     // ms of the backend clock
};

std::vector<Timer>& Timers() {
    static auto* t = new std::vector<Timer>;
    return *t;
}

constexpr double kMaxPeriod = 2147483647.0;

}  // namespace


UINT_PTR SetTimerOn(HWND h, UINT_PTR id, UINT elapse) {
    if (!Check(h)) return 0;
    double period = std::clamp(static_cast<double>(elapse), 1.0, kMaxPeriod);
    double due = Now() + period;  // a restart counts from now
    for (Timer& t : Timers()) {
        if (t.window == h && t.id == id) {
            t.period = period;
            t.due = due;
            return id ? id : 1;
        }
    }
    Timers().push_back(Timer{h, id, period, due});
    return id ? id : 1;
}

bool KillTimerOn(HWND h, UINT_PTR id) {
    auto& ts = Timers();
    auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.window == h && t.id == id; });
    if (it == ts.end()) return false;
    ts.erase(it);
    return true;
}

void KillTimersOf(HWND h) {
    auto& ts = Timers();
    ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.window == h; }), ts.end());
}

double NextTimerDue() {
    double next = -1;
    for (const Timer& t : Timers())
        if (next < 0 || t.due < next) next = t.due;
    return next;
}

bool FireDueTimer() {
    auto& ts = Timers();
    if (ts.empty()) return false;
    double now = Now();
    Timer* first = nullptr;
    for (Timer& t : ts)
        if (t.due <= now && (!first || t.due < first->due)) first = &t;
    if (!first) return false;
    // Next tick on the schedule; ticks that are already past are skipped.
    first->due += first->period;
    if (first->due <= now) {
        double missed = std::floor((now - first->due) / first->period) + 1;
        first->due += missed * first->period;
        while (first->due <= now) first->due += first->period;
    }
    HWND h = first->window;
    UINT_PTR id = first->id;
    if (!win::Check(h)) return true;
    Call(h, WM_TIMER, id, 0);
    return true;
}

}  // namespace win

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) { return win::SetTimerOn(m_hWnd, id, elapse); }

BOOL CWnd::KillTimer(UINT_PTR id) { return win::KillTimerOn(m_hWnd, id) ? TRUE : FALSE; }
