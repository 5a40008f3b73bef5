// Measures the window system's timer with the real clock and the SDL backend:
// for each period given (ms), a window's timer runs for the given seconds and
// the intervals between WM_TIMER messages are summarised.
//
//   timer_probe [seconds] [period ...]      (default: 10 s, periods 1 10 50)
//
// Needs a display (run it under Xvfb: bench/timer_bench.sh does).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/win/application.h"
#include "platform/win/core/for_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

class ProbeWnd : public CWnd {
public:
    std::vector<double> ticks;  // ms since start
    Clock::time_point start;
    double seconds = 10;
    bool done = false;

protected:
    void OnTimer(UINT_PTR) override {
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ticks.push_back(t);
        if (t >= seconds * 1000.0) {
            KillTimer(1);
            done = true;
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::vector<int> periods;
    for (int i = 2; i < argc; ++i) periods.push_back(std::atoi(argv[i]));
    if (periods.empty()) periods = {1, 10, 50};

    std::string error;
    backend::Backend* b = backend::CreateSdlBackend(error);
    if (!b) {
        std::fprintf(stderr, "timer_probe: %s\n", error.c_str());
        return 1;
    }
    backend::Install(b);

    std::printf("%-8s %8s %10s %10s %10s %10s %8s\n", "period", "ticks", "median", "p99", "max",
                "expected", "missed");
    for (int period : periods) {
        ProbeWnd wnd;
        wnd.seconds = seconds;
        wnd.CreateEx(0, nullptr, "timer probe", WS_POPUP | WS_VISIBLE, 0, 0, 120, 40, nullptr, 0);
        wnd.start = Clock::now();
        wnd.SetTimer(1, static_cast<UINT>(period));
        win::RunModalLoop(wnd.done);
        wnd.DestroyWindow();

        std::vector<double> intervals;
        for (size_t i = 1; i < wnd.ticks.size(); ++i) intervals.push_back(wnd.ticks[i] - wnd.ticks[i - 1]);
        const double expected = seconds * 1000.0 / period;
        // The schedule is absolute: every slot without a tick is a missed one.
        const int missed = static_cast<int>(expected + 0.5) - static_cast<int>(wnd.ticks.size());
        std::printf("%-8d %8zu %10.3f %10.3f %10.3f %10.0f %8d\n", period, wnd.ticks.size(),
                    Percentile(intervals, 0.5), Percentile(intervals, 0.99),
                    intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()), expected,
                    std::max(0, missed));
    }
    return 0;
}
