// COScopeCtrl: construction, window geometry, paint, messages, configuration.
#include "scope_fixture.h"

#include <cmath>
#include <functional>

namespace scopetest {
namespace {

TEST(ScopeModel, ConstructionGivesTheDocumentedDefaults) {
    backend::HeadlessBackend hb;
    COScopeCtrl c;

    EXPECT_FALSE(c.m_bWindowReady);
    EXPECT_EQ(c.m_nVertGridLines, 6);
    EXPECT_EQ(c.m_nHorzGridLines, 5);
    EXPECT_EQ(c.m_nVertGridPhase, 0);
    EXPECT_EQ(c.m_nStepPixels, 1);
    EXPECT_EQ(c.m_nSamplesPerPlot, -1);
    EXPECT_EQ(c.m_nHistoryLimit, 1024);
    EXPECT_EQ(c.m_nDecimals, 1);
    EXPECT_EQ(c.m_strXLabel, "Samples");
    EXPECT_EQ(c.m_strYLabel, "Y units");
    EXPECT_TRUE(c.m_strXStartText.IsEmpty() && c.m_strXEndText.IsEmpty());
    EXPECT_TRUE(c.m_strYMinText.IsEmpty() && c.m_strYMaxText.IsEmpty());
    EXPECT_EQ(c.m_crBackground, RGB(0, 0, 0));
    EXPECT_EQ(c.m_crGrid, RGB(0, 255, 255));
    EXPECT_EQ(c.m_nStepsLeft, 0);
    EXPECT_TRUE(c.m_bDrawEnabled);
    EXPECT_EQ(c.m_dcGrid.GetSafeHdc(), nullptr);
    EXPECT_EQ(c.m_dcPlot.GetSafeHdc(), nullptr);
    EXPECT_EQ(c.m_bmpGrid.GetSafeHandle(), nullptr);
    EXPECT_EQ(c.m_bmpOldGrid.GetSafeHandle(), nullptr);

    ASSERT_EQ(c.m_nChannels, 2);
    const struct {
        COLORREF color;
        const char* legend;
    } expected[] = {{RGB(255, 0, 0), "Legend 0"}, {RGB(255, 192, 192), "Legend 1"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ScopeChannel& ch = c.m_pChannels[i];
        EXPECT_EQ(ch.crColor, expected[i].color);
        EXPECT_EQ(ch.strLegend, expected[i].legend);
        ASSERT_NE(ch.penTrace.GetSafeHandle(), nullptr);
        const HPEN pen = ch.penTrace;
        EXPECT_EQ(pen->color, ch.crColor);
        EXPECT_EQ(pen->style, PS_SOLID);
        EXPECT_EQ(pen->width, 0);
        EXPECT_EQ(ch.dLastDrawn, 0.0);
        EXPECT_EQ(ch.nLastY, -1);
        EXPECT_EQ(ch.dLower, -10.0);
        EXPECT_EQ(ch.dUpper, 10.0);
        EXPECT_EQ(ch.dSpan, 20.0);
        EXPECT_EQ(ch.nDivisor, 1);
        EXPECT_FALSE(ch.bBars);
        ASSERT_EQ(ch.lstHistory.GetCount(), 1);
        EXPECT_EQ(ch.lstHistory.GetHead(), 0.0);
    }

    // The shared label font: 8 points at 96 pixels per inch.
    EXPECT_NE(COScopeCtrl::s_fontScope.GetSafeHandle(), nullptr);
    EXPECT_EQ(COScopeCtrl::s_lfScope.lfHeight, -11);
}

TEST(ScopeModel, ConfigurationBeforeCreateIsKeptUntilTheWindowExists) {
    backend::HeadlessBackend hb;
    COScopeCtrl c;
    c.SetRange(-1.0, 1.0);
    c.SetYAxisTexts("Value", "", "");
    c.SetLegendText("X", 0);
    c.RebuildGrid(true);
    const double v[2] = {0.5, -0.5};
    c.AddSamples(v, true, true, true);

    // Stored, but nothing drawn and no window touched.
    EXPECT_EQ(c.m_pChannels[1].dLower, -1.0);
    EXPECT_EQ(c.m_strYLabel, "Value");
    EXPECT_EQ(c.m_pChannels[0].strLegend, "X");
    EXPECT_EQ(c.m_dcGrid.GetSafeHdc(), nullptr);
    EXPECT_EQ(c.m_dcPlot.GetSafeHdc(), nullptr);
    EXPECT_EQ(c.m_pChannels[0].lstHistory.GetCount(), 2);

    HostWnd host;
    host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0);
    ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 302, 202), &host, kChartId));
    EXPECT_TRUE(c.m_bWindowReady);
    EXPECT_DOUBLE_EQ(c.m_pChannels[0].dPixelsPerUnit, 79.0);
    EXPECT_NE(c.m_dcGrid.GetSafeHdc(), nullptr);
    EXPECT_NE(c.m_dcPlot.GetSafeHdc(), nullptr);
    c.DestroyWindow();
}

TEST_F(ScopeTest, ClientOf300By200GivesTheDocumentedPlotRectangle) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);

    CRect rcClient;
    c.GetClientRect(&rcClient);
    EXPECT_EQ(CRect(c.m_rectClient), CRect(0, 0, 300, 200));
    EXPECT_EQ(rcClient, CRect(0, 0, 300, 200));
    EXPECT_EQ(c.m_nClientWidth, 300);
    EXPECT_EQ(c.m_nClientHeight, 200);
    EXPECT_EQ(CRect(c.m_rectPlot), CRect(60, 10, 290, 168));
    EXPECT_EQ(c.m_nPlotHeight, 158);
    EXPECT_EQ(c.m_nPlotWidth, 230);
    for (int i = 0; i < c.m_nChannels; ++i)
        EXPECT_DOUBLE_EQ(c.m_pChannels[i].dPixelsPerUnit, 79.0);
    EXPECT_TRUE(c.m_bWindowReady);

    // Both pictures have the client's size.
    EXPECT_EQ(BitmapSize(c.m_bmpGrid).cx, 300);
    EXPECT_EQ(BitmapSize(c.m_bmpGrid).cy, 200);
    EXPECT_EQ(BitmapSize(c.m_bmpPlot).cx, 300);
    EXPECT_EQ(BitmapSize(c.m_bmpPlot).cy, 200);
    EXPECT_EQ(c.GetExStyle() & WS_EX_STATICEDGE, WS_EX_STATICEDGE);
}

// The font is made once and shared. (The window class is registered once as
// well, but a second registration would hand back the same name, so no test
// can tell; double clicks reaching the chart show the class is in use.)
TEST_F(ScopeTest, SecondChartSharesTheFont) {
    MakeChart(300, 200);
    const HGDIOBJ font = COScopeCtrl::s_fontScope.GetSafeHandle();
    ASSERT_NE(font, nullptr);

    std::unique_ptr<COScopeCtrl> second;
    MakeChartIn(second, 200, 100, 400, 10);
    EXPECT_EQ(COScopeCtrl::s_fontScope.GetSafeHandle(), font);
    EXPECT_EQ(second->m_nPlotWidth, 130);
    second.reset();
}

TEST_F(ScopeTest, ZeroSizeIsIgnoredAndOneZeroSideIsProcessed) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < 50; ++i)
        Feed(c, std::sin(i * 0.2), 0.5);
    const std::vector<COLORREF> plotBefore = Pixels(c.m_bmpPlot);
    const HGDIOBJ bmpBefore = c.m_bmpPlot.GetSafeHandle();

    c.SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(CRect(c.m_rectPlot), CRect(60, 10, 290, 168));
    EXPECT_EQ(c.m_bmpPlot.GetSafeHandle(), bmpBefore);
    EXPECT_EQ(Pixels(c.m_bmpPlot), plotBefore);

    // Width 0, height 100: processed like any other size, nothing drawn.
    c.MoveWindow(10, 10, 2, 102);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.m_nClientWidth, 0);
    EXPECT_EQ(c.m_nClientHeight, 100);
    EXPECT_EQ(c.m_nPlotHeight, 58);
    Feed(c, 0.25, -0.25);
    AfxPumpUntilIdle();

    // Back to full size: geometry, pictures and traces come back.
    c.MoveWindow(10, 10, 302, 202);
    AfxPumpUntilIdle();
    EXPECT_EQ(CRect(c.m_rectPlot), CRect(60, 10, 290, 168));
    EXPECT_EQ(BitmapSize(c.m_bmpPlot).cx, 300);
    EXPECT_EQ(Plot(c, 290, c.ValueToY(c.m_pChannels[0], 0.25)), c.m_pChannels[0].crColor);
}

TEST_F(ScopeTest, TooSmallForTheMarginsShowsOnlyTheFace) {
    // 60 by 40: plot width -10 and plot height -2.
    COScopeCtrl& c = MakeChart(60, 40);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < 20; ++i)
        Feed(c, 0.1 * i, -0.1 * i);
    AfxPumpUntilIdle();
    EXPECT_LE(c.m_nPlotWidth, 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (COLORREF p : Pixels(c.m_bmpGrid))
        ASSERT_EQ(p, face);
    for (COLORREF p : Pixels(c.m_bmpPlot))
        ASSERT_EQ(p, c.m_crBackground);
    EXPECT_EQ(Screen(c, 30, 20), face);
}

// The resized chart must show what a chart made at the new size and fed the
// same samples shows: the traces are replayed at the new height and width.
TEST_F(ScopeTest, ResizeReplaysTheTracesAtTheNewSize) {
    COScopeCtrl& c = MakeChart(300, 200);
    std::unique_ptr<COScopeCtrl> fresh;
    MakeChartIn(fresh, 400, 150, 450, 10);
    for (COScopeCtrl* p : {&c, fresh.get()})
        p->SetRange(-1.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        const double a = 1.2 * std::sin(i * 0.05), b = std::cos(i * 0.13) * 0.8;
        Feed(c, a, b);
        Feed(*fresh, a, b);
    }

    c.MoveWindow(10, 10, 402, 152);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.m_nClientWidth, 400);
    EXPECT_EQ(c.m_nPlotHeight, fresh->m_nPlotHeight);
    EXPECT_EQ(c.m_nPlotWidth, 330);
    EXPECT_EQ(BitmapSize(c.m_bmpGrid).cx, 400);
    EXPECT_EQ(BitmapSize(c.m_bmpGrid).cy, 150);
    EXPECT_EQ(BitmapSize(c.m_bmpPlot).cy, 150);
    EXPECT_EQ(CompareRect(c.m_dcPlot, fresh->m_dcPlot, CRect(0, 0, 400, 150)), "");
    EXPECT_EQ(CompareRect(c.m_dcGrid, fresh->m_dcGrid, CRect(0, 0, 400, 150)), "");
    fresh.reset();
}

TEST_F(ScopeTest, PaintCopiesTheGridAndOrsThePlotOverIt) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < 300; ++i)
        Feed(c, std::sin(i * 0.1), std::cos(i * 0.07));
    AfxPumpUntilIdle();

    auto expectComposed = [&](const char* what) {
        SCOPED_TRACE(what);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(Screen(c, x, y), Grid(c, x, y) | Plot(c, x, y)) << x << "," << y;
    };
    expectComposed("black background");

    // Another background shows OR-ed over the whole client, margins too.
    c.m_crBackground = RGB(0, 0, 0x40);
    c.RebuildGrid(true);
    AfxPumpUntilIdle();
    EXPECT_EQ(Screen(c, 2, 2), GetSysColor(COLOR_BTNFACE) | RGB(0, 0, 0x40));
    expectComposed("coloured background");

    // A partial invalidation changes the screen only inside its rectangle.
    const COLORREF before = Screen(c, 20, 190);
    c.m_dcGrid.SetPixel(5, 5, RGB(1, 2, 3));
    c.m_dcGrid.SetPixel(20, 190, RGB(1, 2, 3));
    CRect rc(0, 0, 10, 10);
    c.InvalidateRect(&rc, FALSE);
    AfxPumpUntilIdle();
    EXPECT_EQ(Screen(c, 5, 5), RGB(1, 2, 3) | RGB(0, 0, 0x40));
    EXPECT_EQ(Screen(c, 20, 190), before);
}

TEST_F(ScopeTest, DoubleClickNotifiesTheParent) {
    COScopeCtrl& c = MakeChart(300, 200);
    POINT p{150, 100};
    c.ClientToScreen(&p);
    hb.DoubleClick(p);
    AfxPumpUntilIdle();

    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(LOWORD(host.commands[0].first), kChartId);
    EXPECT_EQ(HIWORD(host.commands[0].first), 1);
    EXPECT_EQ(host.commands[0].first, static_cast<WPARAM>(kChartId | 0x10000));
    EXPECT_EQ(host.commands[0].second, reinterpret_cast<LPARAM>(c.m_hWnd));
}

// A chart that is a window of its own takes the double click and tells
// nobody: not the window that is active, not the application's main window.
TEST_F(ScopeTest, DoubleClickWithoutParentNotifiesNoOtherWindow) {
    CWinApp app("test");
    app.m_pMainWnd = &host;
    class LoggingChart : public COScopeCtrl {
    public:
        int doubleClicks = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_LBUTTONDBLCLK) ++doubleClicks;
            return COScopeCtrl::WindowProc(message, wParam, lParam);
        }
    } c;
    // Beside the host, which covers (100, 100) to (1500, 800) and is on top.
    ASSERT_TRUE(c.Create(WS_POPUP | WS_VISIBLE, CRect(1550, 850, 1852, 1052), nullptr, kChartId));
    host.SetActiveWindow();
    AfxPumpUntilIdle();
    ASSERT_EQ(c.GetParent(), nullptr);
    POINT p{150, 100};
    c.ClientToScreen(&p);
    hb.DoubleClick(p);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.doubleClicks, 1);
    EXPECT_TRUE(host.commands.empty());
    app.m_pMainWnd = nullptr;
    c.DestroyWindow();
}

TEST(ScopeWindow, FailedCreateReturnsZeroAndStillCountsAsReady) {
    backend::HeadlessBackend hb;
    COScopeCtrl c;
    // A child window needs a parent.
    EXPECT_FALSE(c.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 302, 202), nullptr, 5));
    EXPECT_TRUE(c.m_bWindowReady);
    EXPECT_EQ(c.m_hWnd, nullptr);
    EXPECT_EQ(c.m_dcGrid.GetSafeHdc(), nullptr);
    // Feeding and configuring a chart without window store values only.
    const double v[2] = {0.5, 0.25};
    c.AddSamples(v, true, true, true);
    c.SetRange(-1.0, 1.0);
    EXPECT_EQ(c.m_pChannels[1].lstHistory.GetTail(), 0.25);
    EXPECT_EQ(c.m_dcPlot.GetSafeHdc(), nullptr);
}

TEST_F(ScopeTest, SystemColourChangeRepaintsTheGridAndKeepsTheTraces) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < 120; ++i)
        Feed(c, std::sin(i * 0.1), -0.5);
    AfxPumpUntilIdle();
    const std::vector<COLORREF> plotBefore = Pixels(c.m_bmpPlot);

    const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
    const COLORREF oldText = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF newFace = RGB(200, 180, 120);
    SetSysColor(COLOR_BTNFACE, newFace);
    SetSysColor(COLOR_WINDOWTEXT, RGB(0, 0, 128));
    c.SendMessage(WM_SYSCOLORCHANGE);
    AfxPumpUntilIdle();
    // The numbers in the new text colour on the new face.
    ExpectAxisBand(c, {{56, 3, "1.0"},
                       {56, 29, "0.7"},
                       {56, 55, "0.3"},
                       {56, 82, "0.0"},
                       {56, 108, "-0.3"},
                       {56, 134, "-0.7"},
                       {56, 161, "-1.0"}});
    SetSysColor(COLOR_BTNFACE, oldFace);
    SetSysColor(COLOR_WINDOWTEXT, oldText);

    EXPECT_EQ(Grid(c, 2, 2), newFace);
    EXPECT_EQ(Grid(c, 299, 199), newFace);
    EXPECT_EQ(Screen(c, 2, 2), newFace);
    EXPECT_EQ(BitmapSize(c.m_bmpGrid).cx, 300);
    EXPECT_EQ(BitmapSize(c.m_bmpPlot).cy, 200);
    EXPECT_EQ(Pixels(c.m_bmpPlot), plotBefore);
}

TEST_F(ScopeTest, SetRangeRescalesEveryChannelAndIgnoresEqualLimits) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < c.m_nChannels; ++i) {
        EXPECT_EQ(c.m_pChannels[i].dSpan, 2.0);
        EXPECT_DOUBLE_EQ(c.m_pChannels[i].dPixelsPerUnit, 79.0);
    }
    Feed(c, 0.5, 0.5);
    EXPECT_EQ(c.m_pChannels[0].nLastY, 168 - 118);

    // Equal (or non-finite) limits keep the previous range and scale.
    c.SetRange(3.0, 3.0);
    c.SetRange(0.0, NAN);
    EXPECT_EQ(c.m_pChannels[1].dLower, -1.0);
    EXPECT_DOUBLE_EQ(c.m_pChannels[1].dPixelsPerUnit, 79.0);

    // Inverted limits: negative scale, higher values lower on the plot.
    c.SetRange(1.0, -1.0);
    EXPECT_DOUBLE_EQ(c.m_pChannels[0].dPixelsPerUnit, -79.0);
    EXPECT_EQ(c.ValueToY(c.m_pChannels[0], 1.0), 168);
    EXPECT_EQ(c.ValueToY(c.m_pChannels[0], -1.0), 10);
    // The replay after the range change redrew at the new scale.
    EXPECT_EQ(c.m_pChannels[0].nLastY, 168 - 39);
}

// Which configuration calls clear the plot picture before the replay: a mark
// drawn into the plot picture survives only the calls that do not. It is put
// in column L, which the replay's scrolling leaves alone.
TEST_F(ScopeTest, TextChangesKeepOrClearThePlotAsEachOperationSays) {
    COScopeCtrl& c = MakeChart(300, 200);
    const struct {
        const char* name;
        std::function<void()> call;
        bool clears;
    } cases[] = {
        {"SetLegendText", [&] { c.SetLegendText("Y", 1); }, false},
        {"SetXAxisTexts", [&] { c.SetXAxisTexts("Time", "a", "b"); }, false},
        {"SetYAxisTexts", [&] { c.SetYAxisTexts("Value", "", ""); }, true},
        {"SetRange", [&] { c.SetRange(-2.0, 2.0); }, true},
        {"RebuildGrid(false)", [&] { c.RebuildGrid(false); }, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const COLORREF mark = RGB(0, 0, 255);
        c.m_dcPlot.SetPixel(60, 20, mark);
        tc.call();
        EXPECT_EQ(Plot(c, 60, 20), tc.clears ? c.m_crBackground : mark);
        c.RebuildGrid(true);
    }
    EXPECT_EQ(c.m_pChannels[0].strLegend, "Legend 0");
    EXPECT_EQ(c.m_pChannels[1].strLegend, "Y");
    EXPECT_EQ(c.m_strXLabel, "Time");
    EXPECT_EQ(c.m_strXStartText, "a");
    EXPECT_EQ(c.m_strXEndText, "b");
    EXPECT_EQ(c.m_strYLabel, "Value");

    // An index outside the channels changes nothing.
    c.SetLegendText("bad", 2);
    c.SetLegendText("bad", -1);
    EXPECT_EQ(c.m_pChannels[0].strLegend, "Legend 0");
    EXPECT_EQ(c.m_pChannels[1].strLegend, "Y");
}

TEST_F(ScopeTest, RecolouringNeedsBothColourAndPen) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    for (int i = 0; i < 5; ++i)
        Feed(c, 0.5, -0.5);
    // Column R - 1 holds the newest steady segment of both channels.
    const int y0 = c.ValueToY(c.m_pChannels[0], 0.5);
    const int y1 = c.ValueToY(c.m_pChannels[1], -0.5);
    // Legend boxes: 9 by 9 at (x, y + 2), first entry x = L + 2, y = B + 3.
    const int boxX = 62 + 4, boxY = 168 + 3 + 2 + 4;

    Recolor(c, 0, RGB(0, 255, 0));
    c.m_pChannels[1].crColor = RGB(0, 0, 255);  // pen left as it was
    c.RebuildGrid(true);
    EXPECT_EQ(Grid(c, boxX, boxY), RGB(0, 255, 0));
    EXPECT_EQ(Plot(c, 289, y0), RGB(0, 255, 0));
    EXPECT_EQ(Plot(c, 289, y1), RGB(255, 192, 192));
    bool box1 = false;
    for (int x = boxX + 9; x < 290; ++x)
        box1 |= Grid(c, x, boxY) == RGB(0, 0, 255);
    EXPECT_TRUE(box1);
}

}  // namespace
}  // namespace scopetest
