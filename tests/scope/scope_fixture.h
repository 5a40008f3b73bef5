// A chart in a headless window system: a top-level host window (no caption)
// with the chart as a child, and helpers to read its pictures and the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "platform/win/application.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/paint_dc.h"
#include "scope/oscope_ctrl.h"

namespace scopetest {

constexpr UINT kChartId = 1000;

// The host records every WM_COMMAND it receives.
class HostWnd : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.emplace_back(wParam, lParam);
        return TRUE;
    }
};

// A memory picture for expected renderings: a context with its own bitmap.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    HBITMAP hOld = nullptr;
    Canvas(int cx, int cy, COLORREF fill) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(cx, cy);
        hOld = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, cx, cy, fill);
    }
    ~Canvas() { dc.SelectObject(hOld); }
};

// Pixels of a picture, row-major.
inline std::vector<COLORREF> Pixels(const CBitmap& bmp) {
    auto* b = static_cast<HBITMAP>(bmp.GetSafeHandle());
    return b ? b->bits : std::vector<COLORREF>{};
}
inline SIZE BitmapSize(const CBitmap& bmp) { return bmp.GetSize(); }

// Compares a rectangle of two contexts; returns "" or the first difference.
inline std::string CompareRect(const CDC& a, const CDC& b, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "first difference at (%d, %d): %06X, expected %06X",
                              x, y, a.GetPixel(x, y), b.GetPixel(x, y));
                return buf;
            }
    return "";
}

// Renders right-aligned numbers the way the axis shows them (label font,
// text colour on face) and compares the band left of the plot with it.
struct Number {
    int x, y;
    const char* text;
};

inline void ExpectAxisBand(COScopeCtrl& c, const std::vector<Number>& numbers) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Canvas expected(c.m_nClientWidth, c.m_nClientHeight, face);
    expected.dc.SelectObject(&COScopeCtrl::s_fontScope);
    expected.dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    expected.dc.SetBkColor(face);
    expected.dc.SetTextAlign(TA_RIGHT | TA_TOP);
    for (const Number& n : numbers)
        expected.dc.TextOut(n.x, n.y, CString(n.text));
    // Between the y label column and the frame only the numbers are drawn.
    EXPECT_EQ(CompareRect(c.m_dcGrid, expected.dc, CRect(28, 0, 59, c.m_nClientHeight)), "");
}

class ScopeTest : public ::testing::Test {
protected:
    backend::HeadlessBackend hb;
    HostWnd host;
    std::unique_ptr<COScopeCtrl> chart;

    ScopeTest() {
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 100, 100, 1400, 700, nullptr, 0);
    }
    ~ScopeTest() override {
        chart.reset();
        host.DestroyWindow();
    }

    // A chart whose client area is cx by cy (the static edge takes one pixel
    // on each side of the window), at (10, 10) in the host.
    COScopeCtrl& MakeChart(int cx, int cy) { return MakeChartIn(chart, cx, cy, 10, 10); }
    COScopeCtrl& MakeChartIn(std::unique_ptr<COScopeCtrl>& p, int cx, int cy, int x, int y) {
        p = std::make_unique<COScopeCtrl>();
        p->Create(WS_CHILD | WS_VISIBLE, CRect(x, y, x + cx + 2, y + cy + 2), &host, kChartId);
        AfxPumpUntilIdle();
        return *p;
    }

    // Gives a channel a new colour the way an owner does: crColor and a new pen.
    static void Recolor(COScopeCtrl& c, int channel, COLORREF color) {
        ScopeChannel& ch = c.m_pChannels[channel];
        ch.crColor = color;
        ch.penTrace.DeleteObject();
        ch.penTrace.CreatePen(PS_SOLID, 0, color);
    }

    static void Feed(COScopeCtrl& c, double a, double b, bool invalidate = true) {
        const double v[2] = {a, b};
        c.AddSamples(v, invalidate, true, true);
    }

    // The screen pixel at a point of the chart's client area.
    COLORREF Screen(const COScopeCtrl& c, int x, int y) const {
        POINT p{x, y};
        c.ClientToScreen(&p);
        return hb.ScreenPixel(p.x, p.y);
    }

    static COLORREF Grid(COScopeCtrl& c, int x, int y) { return c.m_dcGrid.GetPixel(x, y); }
    static COLORREF Plot(COScopeCtrl& c, int x, int y) { return c.m_dcPlot.GetPixel(x, y); }
};

}  // namespace scopetest
