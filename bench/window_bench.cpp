// Costs of the window system that recur while recording: a timer tick
// through the loop, a message through a message map, and a paint of a
// chart-sized child with its presentation (headless backend, so what is
// measured is the window system's own work).

#include <benchmark/benchmark.h>

#include "platform/backend/headless.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/paint_dc.h"

namespace {

class TickWnd : public CWnd {
public:
    long ticks = 0;
    long hits = 0;

protected:
    void OnTimer(UINT_PTR) override { ++ticks; }
    LRESULT OnUser(WPARAM, LPARAM) {
        ++hits;
        return 0;
    }
    void OnPaint() override {
        CPaintDC dc(this);
        CRect c;
        GetClientRect(&c);
        dc.FillSolidRect(&c, RGB(0, 0, ++hits & 0xFF));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickWnd, CWnd)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_MESSAGE(WM_USER, OnUser)
END_MESSAGE_MAP()

constexpr DWORD kTop = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

// One tick of a 1 ms timer: the clock jumps to the deadline, WM_TIMER goes
// through the map, the loop checks for paints and presents nothing.
void BM_TimerTick(benchmark::State& state) {
    backend::HeadlessBackend hb;
    TickWnd w;
    w.CreateEx(0, nullptr, "t", kTop, 0, 0, 1199, 656, nullptr, 0);
    for (int i = 0; i < 25; ++i) {  // a dialog's worth of children
        auto* c = new TickWnd;
        c->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 10 + i * 40, 400, 30, 20, w.m_hWnd, i + 1);
    }
    AfxPumpUntilIdle();
    w.SetTimer(1, 1);
    for (auto _ : state) {
        hb.Advance(1000);
        AfxPumpUntilIdle();
    }
    state.SetItemsProcessed(w.ticks);
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMillisecond);

void BM_SendMessageThroughMap(benchmark::State& state) {
    backend::HeadlessBackend hb;
    TickWnd w;
    w.CreateEx(0, nullptr, "t", kTop, 0, 0, 200, 100, nullptr, 0);
    for (auto _ : state) benchmark::DoNotOptimize(w.SendMessage(WM_USER));
}
BENCHMARK(BM_SendMessageThroughMap);

// Invalidate a 655 x 250 child (the chart's size), paint it and present the
// changed rectangle: the per-sample screen update of the chart.
void BM_PaintAndPresentChild(benchmark::State& state) {
    backend::HeadlessBackend hb;
    TickWnd dlg, chart;
    dlg.CreateEx(0, nullptr, "d", kTop, 100, 100, 1199, 656, nullptr, 0);
    chart.CreateEx(WS_EX_STATICEDGE, nullptr, "", WS_CHILD | WS_VISIBLE, 12, 11, 655, 250, dlg.m_hWnd, 1000);
    AfxPumpUntilIdle();
    for (auto _ : state) {
        chart.Invalidate();
        AfxPumpUntilIdle();
    }
}
BENCHMARK(BM_PaintAndPresentChild)->Unit(benchmark::kMicrosecond);

}  // namespace
