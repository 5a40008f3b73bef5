// Costs of the drawing operations the chart repeats: per sample a scroll of
// the plot, a strip fill and a short segment per channel; per paint three
// block copies of the client area; per rebuild a few short labels.

#include <benchmark/benchmark.h>

#include "platform/draw/dc.h"

namespace {

constexpr int kClientWidth = 653;
constexpr int kClientHeight = 248;

// A memory context on a client-sized picture, filled with a pattern.
struct Picture {
    Picture() {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(kClientWidth, kClientHeight);
        old = dc.SelectObject(&bmp);
        auto* bits = static_cast<HBITMAP>(bmp.GetSafeHandle());
        for (size_t i = 0; i < bits->bits.size(); ++i) bits->bits[i] = static_cast<COLORREF>(i * 2654435761u) & 0xFFFFFF;
    }
    ~Picture() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bmp;
    HBITMAP old;
};

// The plot rectangle of a 653x248 chart: left 60, top 10, right 643, bottom 216.
void BM_ScrollDC_PlotStep(benchmark::State& state) {
    Picture p;
    const CRect r(61, 10, 644, 216);  // 583 x 206
    for (auto _ : state) {
        p.dc.ScrollDC(-1, 0, &r, &r, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollDC_PlotStep);

void BM_FillSolidRect_Strip(benchmark::State& state) {
    Picture p;
    for (auto _ : state) {
        p.dc.FillSolidRect(643, 10, 1, 206, RGB(0, 0, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillSolidRect_Strip);

void BM_LineTo_Segment(benchmark::State& state) {
    Picture p;
    CPen pen(PS_SOLID, 0, RGB(255, 0, 0));
    HPEN old = p.dc.SelectObject(&pen);
    int y = 100;
    for (auto _ : state) {
        p.dc.MoveTo(642, y);
        y = y == 100 ? 104 : 100;
        p.dc.LineTo(644, y);
        benchmark::ClobberMemory();
    }
    p.dc.SelectObject(old);
}
BENCHMARK(BM_LineTo_Segment);

void BM_BitBlt(benchmark::State& state) {
    Picture dest, src;
    const DWORD rop = state.range(0) == 0 ? SRCCOPY : SRCPAINT;
    for (auto _ : state) {
        dest.dc.BitBlt(0, 0, kClientWidth, kClientHeight, &src.dc, 0, 0, rop);
        benchmark::ClobberMemory();
    }
    state.SetLabel(rop == SRCCOPY ? "SRCCOPY" : "SRCPAINT");
}
BENCHMARK(BM_BitBlt)->Arg(0)->Arg(1);

// A y-axis number in the label font, glyphs already cached.
void BM_TextOut_Label(benchmark::State& state) {
    Picture p;
    CFont font;
    font.CreatePointFont(80, "MS Shell Dlg");
    HFONT old = p.dc.SelectObject(&font);
    p.dc.SetTextAlign(TA_RIGHT | TA_TOP);
    const CString text("-0.7");
    for (auto _ : state) {
        p.dc.TextOut(56, 100, text);
        benchmark::ClobberMemory();
    }
    p.dc.SelectObject(old);
}
BENCHMARK(BM_TextOut_Label);

}  // namespace
