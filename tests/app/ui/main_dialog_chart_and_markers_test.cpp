// The live chart in the dialog and the grid markers.
#include <iterator>

#include "app_fixture.h"

namespace {

using namespace qp;

// The chart's client point (x, y) in the dialog's client pixels.
POINT ChartToDialog(COScopeCtrl* scope, CWnd* dlg, int x, int y) {
    POINT p{x, y};
    scope->ClientToScreen(&p);
    dlg->ScreenToClient(&p);
    return p;
}

}  // namespace

TEST_F(MainDialogTest, TheChartStartsConfiguredForXAndYInGridUnits) {
    hb.Step([this] {
        COScopeCtrl* scope = dlg->View().m_pScope;
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->GetDlgCtrlID(), IDC_SCOPE);
        CRect wr;
        scope->GetWindowRect(&wr);
        dlg->ScreenToClient(&wr);
        EXPECT_EQ(wr, CRect(12, 11, 667, 261)) << "over the placeholder frame";
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(scope->m_pChannels[c].dLower, -1.0);
            EXPECT_EQ(scope->m_pChannels[c].dUpper, 1.0);
        }
        EXPECT_EQ(scope->m_strYLabel, "Value");
        EXPECT_EQ(scope->m_strXLabel, "Time");
        EXPECT_EQ(scope->m_pChannels[0].strLegend, "X");
        EXPECT_EQ(scope->m_pChannels[1].strLegend, "Y");
        EXPECT_EQ(scope->m_pChannels[0].crColor, RGB(255, 0, 0));
        EXPECT_EQ(scope->m_pChannels[1].crColor, RGB(0, 255, 0));

        // On the screen: the legend boxes red and green (first entry at
        // (L + 2, B + 3): its 9 x 9 fill starts at (x, y + 2)), the plot black.
        const RECT& plot = scope->m_rectPlot;
        POINT red = ChartToDialog(scope, dlg.get(), plot.left + 2 + 4, plot.bottom + 3 + 2 + 4);
        EXPECT_EQ(ClientPixel(red.x, red.y), RGB(255, 0, 0));
        POINT inside = ChartToDialog(scope, dlg.get(), plot.left + 3, plot.top + 3);
        EXPECT_EQ(ClientPixel(inside.x, inside.y), RGB(0, 0, 0));
        // Somewhere right of the red box lies the green one.
        bool green = false;
        for (int x = plot.left + 12; x < plot.right && !green; ++x) {
            POINT p = ChartToDialog(scope, dlg.get(), x, plot.bottom + 3 + 2 + 4);
            green = ClientPixel(p.x, p.y) == RGB(0, 255, 0);
        }
        EXPECT_TRUE(green);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(MainDialogTest, RecordedSamplesScrollAcrossTheChartAsTheyAreWritten) {
    const std::string path = dir + "/chart.txt";
    ChooseTarget(path);
    // (1058, 386): X 0.5 (three quarters up), Y -0.5 (one quarter up).
    hb.Step([this] { RightClickAt(1058, 386); });
    hb.Step([this] { hb.Advance(50 * 40); });
    hb.Step([this] {
        COScopeCtrl* scope = dlg->View().m_pScope;
        const RECT& plot = scope->m_rectPlot;
        const int height = plot.bottom - plot.top;
        const int yx = scope->ValueToY(scope->m_pChannels[0], 0.5);
        const int yy = scope->ValueToY(scope->m_pChannels[1], -0.5);
        EXPECT_NEAR(plot.bottom - yx, height * 3 / 4, 1);
        EXPECT_NEAR(plot.bottom - yy, height / 4, 1);
        // Level traces over the last 30 columns, on the screen too.
        for (int x = plot.right - 30; x < plot.right; ++x) {
            POINT r = ChartToDialog(scope, dlg.get(), x, yx);
            POINT g = ChartToDialog(scope, dlg.get(), x, yy);
            ASSERT_EQ(ClientPixel(r.x, r.y) & 0xFF, 0xFFu) << "red at column " << x;
            ASSERT_EQ(ClientPixel(g.x, g.y) & 0xFF00, 0xFF00u) << "green at column " << x;
        }
        EXPECT_EQ(scope->m_pChannels[0].lstHistory.GetCount(), 41);
        RightClickAt(1058, 386);
    });
    // Stopped: the chart stands still; a new recording continues it.
    hb.Step([this] { hb.Advance(500); });
    hb.Step([this] { EXPECT_EQ(dlg->View().m_pScope->m_pChannels[0].lstHistory.GetCount(), 41); });
    ChooseTarget(path, true);
    hb.Step([this] { RightClickAt(1058, 386); });
    hb.Step([this] { hb.Advance(100); });
    hb.Step([this] {
        COScopeCtrl* scope = dlg->View().m_pScope;
        EXPECT_EQ(scope->m_pChannels[0].lstHistory.GetCount(), 43) << "nothing cleared";
        EXPECT_EQ(scope->m_pChannels[0].lstHistory.GetTail(), 0.5);
        EXPECT_EQ(scope->m_pChannels[1].lstHistory.GetTail(), -0.5);
        RightClickAt(1058, 386);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)).size(), 42u);
}

TEST_F(MainDialogTest, ValuesBeyondTheRangeAreCutAtThePlotEdgesButKeptInTheFile) {
    const std::string path = dir + "/far.txt";
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(50 * 10); });
    hb.Step([this] { MoveTo(0, 0); });  // X -3.732, Y 1.044
    hb.Step([this] { hb.Advance(50 * 10); });
    hb.Step([this] {
        COScopeCtrl* scope = dlg->View().m_pScope;
        const RECT& plot = scope->m_rectPlot;
        CRect client;
        scope->GetClientRect(&client);
        // The plunge of X reaches the bottom row and the climb of Y row top + 1
        // in the column where the cursor left the grid...
        bool redAtBottom = false, greenAtTop = false;
        for (int x = plot.right - 15; x <= plot.right; ++x) {
            redAtBottom |= (scope->m_dcPlot.GetPixel(x, plot.bottom) & 0xFF) == 0xFF;
            greenAtTop |= (scope->m_dcPlot.GetPixel(x, plot.top + 1) & 0xFF00) == 0xFF00;
        }
        EXPECT_TRUE(redAtBottom);
        EXPECT_TRUE(greenAtTop);
        // ... and nothing of the traces shows outside the plot.
        for (int x = plot.left; x <= plot.right; ++x) {
            for (int y = 0; y <= plot.top; ++y) ASSERT_EQ(scope->m_dcPlot.GetPixel(x, y), 0u) << x << "," << y;
            for (int y = plot.bottom + 1; y < client.bottom; ++y)
                ASSERT_EQ(scope->m_dcPlot.GetPixel(x, y), 0u) << x << "," << y;
        }
        RightClickAt(0, 0);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    const auto lines = Lines(Read(path));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back(), "-3.732000\t1.044000") << "the file keeps the full values";
}

TEST_F(MainDialogTest, LeftClicksPlaceMarkersInTheChosenColour) {
    // Marker centres on the grid (client pixels).
    const POINT first{800, 100}, second{900, 150}, third{1000, 200};
    hb.Step([&] { hb.Click(Screen(first.x, first.y)); });
    hb.Step([&] {
        EXPECT_EQ(ClientPixel(first.x, first.y), RGB(255, 255, 255)) << "white before any choice";
        EXPECT_EQ(ClientPixel(first.x - 10, first.y), RGB(0, 0, 0)) << "black outline";
        EXPECT_EQ(ClientPixel(first.x + 9, first.y), RGB(0, 0, 0));
        EXPECT_NE(ClientPixel(first.x + 10, first.y), RGB(0, 0, 0)) << "right edge excluded";
        ClickItem(IDC_MARKER_GREEN);
    });
    hb.Step([&] { hb.Click(Screen(second.x, second.y)); });
    hb.Step([&] { ClickItem(IDC_MARKER_BLUE); });
    hb.Step([&] { hb.Click(Screen(third.x, third.y)); });
    hb.Step([&] {
        EXPECT_EQ(ClientPixel(second.x, second.y), RGB(0, 255, 0)) << "earlier marker stays green";
        EXPECT_EQ(ClientPixel(third.x, third.y), RGB(0, 0, 255));
        // Over static texts and group boxes too; the grid picture is under its
        // centre at the origin.
        hb.Click(Screen(933, 261));
    });
    hb.Step([&] {
        EXPECT_EQ(ClientPixel(933, 261), RGB(0, 0, 255));
        ClickItem(IDC_MARKER_RED);
    });
    hb.Step([&] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
}

// Each click lands 3 pixels inside a window's left edge, so that a marker
// (10 pixels around the click) would reach 7 pixels onto the dialog left of
// it, where nothing repaints: the pixel there must not change.
TEST_F(MainDialogTest, ClicksOnEditsButtonsAndTheChartDrawNoMarker) {
    struct Case {
        const char* what;
        CWnd* (*target)(CquillPath1_v1Dlg&);
    } cases[] = {
        {"cursor X edit", [](CquillPath1_v1Dlg& d) { return d.GetDlgItem(IDC_EDIT_CURSOR_X); }},
        {"period edit", [](CquillPath1_v1Dlg& d) { return d.GetDlgItem(IDC_EDIT_PERIOD); }},
        {"marker button", [](CquillPath1_v1Dlg& d) { return d.GetDlgItem(IDC_MARKER_GREEN); }},
        {"chart", [](CquillPath1_v1Dlg& d) { return static_cast<CWnd*>(d.View().m_pScope); }},
    };
    struct Probe {
        POINT at{};
        COLORREF before = 0;
    };
    std::vector<Probe> probes(std::size(cases));
    hb.Step([&] { ClickItem(IDC_MARKER_RED); });
    for (size_t i = 0; i < std::size(cases); ++i) {
        hb.Step([&, i] {
            CRect r;
            cases[i].target(*dlg)->GetWindowRect(&r);
            dlg->ScreenToClient(&r);
            const POINT click{r.left + 3, (r.top + r.bottom) / 2};
            probes[i].at = POINT{r.left - 4, click.y};
            probes[i].before = ClientPixel(probes[i].at.x, probes[i].at.y);
            EXPECT_NE(probes[i].before, RGB(255, 0, 0)) << cases[i].what << ": a marker would not show";
            hb.Click(Screen(click.x, click.y));
        });
        hb.Step([&, i] {
            EXPECT_EQ(ClientPixel(probes[i].at.x, probes[i].at.y), probes[i].before) << cases[i].what;
        });
    }
    hb.Step([&] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
}

TEST_F(MainDialogTest, ALeftClickWhileRecordingLeavesTheRecordingAndTheFileAlone) {
    const std::string path = dir + "/marks.txt";
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(100); });
    hb.Step([this] { hb.Click(Screen(933, 261)); });
    hb.Step([this] {
        EXPECT_EQ(State(), RecorderState::Recording);
        EXPECT_EQ(ClientPixel(933, 261), RGB(255, 255, 255));
        hb.Advance(100);
    });
    hb.Step([this] {
        RightClickAt(933, 261);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)), std::vector<std::string>(4, "0.000000\t-0.000000"));
}

TEST_F(MainDialogTest, ASystemColourChangeRepaintsTheChartAndKeepsItsTraces) {
    const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
    const COLORREF newFace = RGB(200, 220, 240);
    const int index = COLOR_BTNFACE;
    struct Restore {
        COLORREF face;
        ~Restore() { SetSysColor(COLOR_BTNFACE, face); }
    } restore{oldFace};
    ChooseTarget(dir + "/colours.txt");
    hb.Step([this] { RightClickAt(1058, 386); });
    hb.Step([this] { hb.Advance(50 * 10); });
    hb.Step([&] { SetSysColors(1, &index, &newFace); });
    hb.Step([&] {
        COScopeCtrl* scope = dlg->View().m_pScope;
        const RECT& plot = scope->m_rectPlot;
        // The strip left of the numbers takes the new face colour.
        EXPECT_EQ(scope->m_dcGrid.GetPixel(2, plot.top + 40), newFace);
        POINT face = ChartToDialog(scope, dlg.get(), 2, plot.top + 40);
        EXPECT_EQ(ClientPixel(face.x, face.y), newFace);
        // The traces are replayed from the histories.
        const int yx = scope->ValueToY(scope->m_pChannels[0], 0.5);
        EXPECT_EQ(scope->m_dcPlot.GetPixel(plot.right - 3, yx) & 0xFF, 0xFFu);
        SetSysColors(1, &index, &oldFace);
        RightClickAt(1058, 386);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), oldFace);
}
