// Costs of the strip chart at the size the main dialog gives it (window
// 655 x 250, client 653 x 248), two channels, range -1 to 1:
//   BM_ScopeAddSamples           one sample: history, scroll, two segments
//   BM_ScopePaint                one paint of the whole chart
//   BM_ScopeSampleAndPaint       what a timer tick costs the chart
//   BM_ScopeRebuildGrid          a full rebuild with a full history
//   BM_ScopeFullRedrawPerSample  the simple alternative: store the sample,
//                                rebuild and replay everything, paint
//   BM_ScopeFrame/N/batched      a display frame of N samples (17 at 1 ms):
//                                one by one (batched 0) or in one batch (1),
//                                then one paint
//   BM_ScopeFrameAtRest          a 34-sample batch (a hand-over at 1 ms) with
//                                both traces flat, as with the pointer at
//                                rest: only the rows of the traces are painted
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/paint_dc.h"
#include "scope/oscope_ctrl.h"

namespace {

struct Rig {
    backend::HeadlessBackend hb;
    CWnd host;
    COScopeCtrl chart;
    int n = 0;

    Rig() {
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 700, 300, nullptr, 0);
        chart.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 665, 260), &host, 1000);
        chart.SetRange(-1.0, 1.0);
        chart.SetYAxisTexts("Value", "", "");
        chart.SetXAxisTexts("Time", "", "");
        chart.SetLegendText("X", 0);
        chart.SetLegendText("Y", 1);
        for (int i = 0; i < 2; ++i) {
            ScopeChannel& ch = chart.m_pChannels[i];
            ch.crColor = i ? RGB(0, 255, 0) : RGB(255, 0, 0);
            ch.penTrace.DeleteObject();
            ch.penTrace.CreatePen(PS_SOLID, 0, ch.crColor);
        }
        chart.RebuildGrid(true);
        AfxPumpUntilIdle();
        // A full history: as long as the limit allows.
        while (chart.m_pChannels[0].lstHistory.GetCount() < chart.m_nHistoryLimit)
            Sample(false);
        AfxPumpUntilIdle();
    }
    ~Rig() {
        chart.DestroyWindow();
        host.DestroyWindow();
    }
    void Sample(bool invalidate) {
        const double v[2] = {0.9 * std::sin(n * 0.05), (n / 40) % 2 ? 0.6 : -0.6};
        chart.AddSamples(v, invalidate, true, true);
        ++n;
    }
    void Paint() {
        chart.Invalidate(TRUE);
        chart.UpdateWindow();
    }
};

void BM_ScopeAddSamples(benchmark::State& state) {
    Rig rig;
    for (auto _ : state)
        rig.Sample(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScopeAddSamples);

void BM_ScopePaint(benchmark::State& state) {
    Rig rig;
    for (auto _ : state)
        rig.Paint();
}
BENCHMARK(BM_ScopePaint);

void BM_ScopeSampleAndPaint(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.Sample(true);
        rig.chart.UpdateWindow();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScopeSampleAndPaint);

void BM_ScopeRebuildGrid(benchmark::State& state) {
    Rig rig;
    for (auto _ : state)
        rig.chart.RebuildGrid(true);
    state.counters["history"] = rig.chart.m_pChannels[0].lstHistory.GetCount();
}
BENCHMARK(BM_ScopeRebuildGrid);

void BM_ScopeFullRedrawPerSample(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.chart.m_bDrawEnabled = false;  // store only
        rig.Sample(false);
        rig.chart.m_bDrawEnabled = true;
        rig.chart.RebuildGrid(true);
        rig.chart.UpdateWindow();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScopeFullRedrawPerSample);

void BM_ScopeFrame(benchmark::State& state) {
    Rig rig;
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    std::vector<double> values(2 * static_cast<size_t>(count));
    for (auto _ : state) {
        if (batched) {
            for (int k = 0; k < count; ++k, ++rig.n) {
                values[2 * k] = 0.9 * std::sin(rig.n * 0.05);
                values[2 * k + 1] = (rig.n / 40) % 2 ? 0.6 : -0.6;
            }
            rig.chart.AddSamplesBatch(values.data(), count, true, true, true);
        } else {
            for (int k = 0; k < count; ++k) rig.Sample(true);
        }
        rig.chart.UpdateWindow();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScopeFrame)->ArgNames({"N", "batched"})->Args({17, 0})->Args({17, 1})->Args({1, 0})->Args({1, 1});

void BM_ScopeFrameAtRest(benchmark::State& state) {
    Rig rig;
    constexpr int kCount = 34;
    std::vector<double> values;
    for (int k = 0; k < kCount; ++k) values.insert(values.end(), {0.3, -0.4});
    // Flat across the whole width first.
    for (int i = 0; i * kCount < rig.chart.m_nPlotWidth + kCount; ++i)
        rig.chart.AddSamplesBatch(values.data(), kCount, true, true, true);
    for (auto _ : state) {
        rig.chart.AddSamplesBatch(values.data(), kCount, true, true, true);
        rig.chart.UpdateWindow();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ScopeFrameAtRest);

}  // namespace
