// The grid picture: plot frame, dotted grid, y-axis numbers, labels, legend,
// and the history limit that a rebuild settles.
#include "scope_fixture.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace scopetest {
namespace {

// Columns of a row of the grid picture that hold the grid colour.
std::set<int> GridColumns(COScopeCtrl& c, int y) {
    std::set<int> xs;
    for (int x = 0; x < c.m_nClientWidth; ++x)
        if (c.m_dcGrid.GetPixel(x, y) == c.m_crGrid)
            xs.insert(x);
    return xs;
}

TEST_F(ScopeTest, VerticalGridLinesStandWhereTheDivisionsPutThem) {
    const struct {
        int clientWidth, lines, phase;
        std::set<int> xs;        // columns of the vertical lines
        std::set<int> everyTwo;  // the lines dotted on every second row
    } cases[] = {
        // W = 300: S = 50, no remainder; a line at L, none at R.
        {370, 6, 0, {60, 110, 160, 210, 260, 310}, {}},
        // W = 230: S = 38, remainder 2 shifts every line right.
        {300, 6, 0, {62, 100, 138, 176, 214, 252}, {}},
        // Half an extra division: S = 46, remainder 24 as shift.
        {370, 6, 1800, {84, 130, 176, 222, 268, 314}, {}},
        // Remainder past a spacing: shift 41, the divisions widened by one.
        {370, 6, 3599, {102, 145, 188, 231, 274, 317}, {}},
        // Ten lines: the tenth from the right is dotted twice as densely.
        {370, 10, 0, {60, 90, 120, 150, 180, 210, 240, 270, 300, 330}, {60}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "width " << tc.clientWidth << " lines " << tc.lines
                                        << " phase " << tc.phase);
        COScopeCtrl& c = MakeChart(tc.clientWidth, 200);
        c.m_nVertGridLines = tc.lines;
        c.m_nVertGridPhase = tc.phase;
        c.RebuildGrid(true);
        const int T = c.m_rectPlot.top;
        ASSERT_EQ(T, 10);
        // Row T + 4 holds only vertical-line dots, row T + 2 only the dense
        // ones, row T + 3 none.
        EXPECT_EQ(GridColumns(c, T + 4), tc.xs);
        EXPECT_EQ(GridColumns(c, T + 2), tc.everyTwo);
        EXPECT_EQ(GridColumns(c, T + 3), std::set<int>{});
    }
}

TEST_F(ScopeTest, HorizontalGridLinesAreDottedEveryFourthColumn) {
    COScopeCtrl& c = MakeChart(300, 200);
    // T = 10, B = 168: rows 10 + 158 * i / 6. Row 62 also holds dots of the
    // vertical lines (every fourth row from T), at L + 2 + 38 * m.
    for (int y : {36, 62, 89, 115, 141}) {
        SCOPED_TRACE(y);
        std::set<int> expected;
        for (int x = 60; x < 290; x += 4)
            expected.insert(x);
        if ((y - 10) % 4 == 0)
            expected.insert({62, 100, 138, 176, 214, 252});
        EXPECT_EQ(GridColumns(c, y), expected);
    }
    // The frame hugs the plot: sunken edge in columns 59, 60 and 291, 292.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(Grid(c, 58, 50), face);
    EXPECT_NE(Grid(c, 59, 50), face);
    EXPECT_NE(Grid(c, 59, 50), c.m_crBackground);
    EXPECT_EQ(Grid(c, 61, 50), c.m_crBackground);
    EXPECT_EQ(Grid(c, 290, 50), c.m_crBackground);
    EXPECT_EQ(Grid(c, 293, 50), face);
    EXPECT_EQ(Grid(c, 100, 168), c.m_crBackground);
    EXPECT_EQ(Grid(c, 100, 171), face);
}

TEST_F(ScopeTest, YAxisShowsTheLimitsAndOneNumberPerGridLine) {
    COScopeCtrl& c = MakeChart(300, 200);
    c.SetRange(-1.0, 1.0);
    // Grid rows 36, 62, 89, 115, 141; each number's top 7 above its row.
    ExpectAxisBand(c, {{56, 3, "1.0"},
                       {56, 29, "0.7"},
                       {56, 55, "0.3"},
                       {56, 82, "0.0"},
                       {56, 108, "-0.3"},
                       {56, 134, "-0.7"},
                       {56, 161, "-1.0"}});

    // Texts in place of the ends; the numbers between stay numbers.
    c.SetYAxisTexts("Value", "", "top");
    ExpectAxisBand(c, {{56, 3, "top"},
                       {56, 29, "0.7"},
                       {56, 55, "0.3"},
                       {56, 82, "0.0"},
                       {56, 108, "-0.3"},
                       {56, 134, "-0.7"},
                       {56, 161, "-1.0"}});

    // Inverted limits: the smaller number on top.
    c.SetYAxisTexts("Value", "", "");
    c.SetRange(1.0, -1.0);
    ExpectAxisBand(c, {{56, 3, "-1.0"},
                       {56, 29, "-0.7"},
                       {56, 55, "-0.3"},
                       {56, 82, "0.0"},
                       {56, 108, "0.3"},
                       {56, 134, "0.7"},
                       {56, 161, "1.0"}});
}

TEST_F(ScopeTest, LowPlotShowsOnlyTheEndsAndTheMiddle) {
    // Client height 82: plot 10 to 50, divisions of 40 / 6 = 6 pixels.
    COScopeCtrl& c = MakeChart(300, 82);
    c.SetRange(-1.0, 1.0);
    ASSERT_EQ(c.m_nPlotHeight, 40);
    ExpectAxisBand(c, {{56, 3, "1.0"}, {58, 23, "0.0"}, {56, 43, "-1.0"}});

    c.SetYAxisTexts("Value", "low", "");
    ExpectAxisBand(c, {{56, 3, "1.0"}, {58, 23, "0.0"}, {56, 43, "low"}});
}

// The box round everything but the face colour inside a rectangle (text is
// smoothed, so its pixels are blends of the text and face colours).
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink FindInk(COScopeCtrl& c, const RECT& r) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Ink k;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (c.m_dcGrid.GetPixel(x, y) != face) {
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x);
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y);
            }
    return k;
}

TEST_F(ScopeTest, AxisLabelsSitAtTheBottomRightAndCentredOnTheLeft) {
    COScopeCtrl& c = MakeChart(300, 200);

    // The x label ends 2 pixels from the right and bottom client edges.
    const Ink x = FindInk(c, CRect(200, 171, 300, 200));
    ASSERT_GE(x.right, 0) << "no x label";
    EXPECT_LE(x.right, 297);
    EXPECT_GE(x.right, 292);
    EXPECT_LE(x.bottom, 197);
    EXPECT_GE(x.bottom, 190);

    // The y label runs up the left column, the middle of its length at row
    // (T + B) / 2 - h, h being half the rotated font's line height, and its
    // baseline at column (L - 8) / 2 - h, left of the numbers.
    CFont rotated;
    rotated.CreateFont(12, 0, 900, 900, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "MS Shell Dlg");
    Canvas probe(10, 10, 0);
    probe.dc.SelectObject(&rotated);
    CRect rcLine(0, 0, 0, 0);
    probe.dc.DrawText("Y units", &rcLine, DT_CALCRECT);
    const int h = rcLine.Height() / 2;
    ASSERT_GT(h, 3);
    const Ink y = FindInk(c, CRect(0, 0, 28, 200));
    ASSERT_GE(y.right, 0) << "no y label";
    EXPECT_NEAR((y.top + y.bottom) / 2.0, 89 - h, 2.0);
    EXPECT_GT(y.bottom - y.top, 3 * (y.right - y.left)) << "label is not upright";
    EXPECT_LE(y.left, 26 - h);  // glyphs rise to the left of the baseline

    // An empty label draws nothing.
    c.SetXAxisTexts("", "", "");
    c.SetYAxisTexts("", "", "");
    EXPECT_EQ(FindInk(c, CRect(200, 171, 300, 200)).right, -1);
    EXPECT_EQ(FindInk(c, CRect(0, 0, 28, 200)).right, -1);
}

// Legend boxes: 9 by 9 filled with the channel colour at (x, y + 2), where an
// entry starts at x = L + 2 in row y = B + 3, or B + 2 + text height when it
// does not fit before R.
TEST_F(ScopeTest, LegendEntriesThatDoNotFitGoToTheSecondRow) {
    COScopeCtrl& c = MakeChart(300, 200);
    Canvas probe(10, 10, 0);
    probe.dc.SelectObject(&COScopeCtrl::s_fontScope);
    auto extent = [&](const char* s) {
        SIZE size{};
        probe.dc.GetTextExtentPoint32(s, static_cast<int>(std::strlen(s)), &size);
        return size;
    };
    const int L = 60, R = 290, B = 168;
    const int row1 = B + 3, row2 = B + 2 + extent("Legend 1").cy;
    // The box's corners hold the colour, the pixels just outside it the
    // outline: an entry one pixel off is seen.
    auto boxAt = [&](int x, int y, COLORREF color) {
        return Grid(c, x, y + 2) == color && Grid(c, x + 8, y + 10) == color &&
               Grid(c, x + 4, y + 1) != color && Grid(c, x + 4, y + 11) != color &&
               Grid(c, x - 1, y + 6) != color && Grid(c, x + 9, y + 6) != color;
    };
    const COLORREF color0 = c.m_pChannels[0].crColor, color1 = c.m_pChannels[1].crColor;

    // Both fit in one row.
    const int x1 = L + 2 + extent("Legend 0").cx + 24;
    EXPECT_TRUE(boxAt(L + 2, row1, color0));
    EXPECT_TRUE(boxAt(x1, row1, color1));
    // The outline in the text colour, one pixel round the box.
    EXPECT_EQ(Grid(c, L + 1, row1 + 5), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(Grid(c, L + 11, row1 + 5), GetSysColor(COLOR_WINDOWTEXT));

    // A long first entry pushes the second one to the next row.
    const char* longText = "A legend text long enough to fill";
    ASSERT_LE(L + 2 + extent(longText).cx + 24, R);
    ASSERT_GT(L + 2 + extent(longText).cx + 24 + extent("Legend 1").cx + 24, R);
    c.SetLegendText(longText, 0);
    EXPECT_TRUE(boxAt(L + 2, row1, color0));
    EXPECT_TRUE(boxAt(L + 2, row2, color1));

    // An entry too long for a row of its own goes to the second row too, and
    // so does every entry after it: the later one is drawn over it.
    const char* tooLong = "A legend text far too long to fit into a row of the plot";
    ASSERT_GT(L + 2 + extent(tooLong).cx + 24, R);
    c.SetLegendText(tooLong, 0);
    EXPECT_TRUE(boxAt(L + 2, row2, color1));
    EXPECT_EQ(Grid(c, L + 6, row1 + 6), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ScopeTest, HistoryLimitGrowsWithTheClientAndNeverShrinks) {
    COScopeCtrl& c = MakeChart(300, 200);
    EXPECT_EQ(c.m_nHistoryLimit, 1024);  // 300 / 1 + 10 is below the start value
    c.MoveWindow(10, 10, 1202, 202);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.m_nHistoryLimit, 1210);
    c.MoveWindow(10, 10, 302, 202);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.m_nHistoryLimit, 1210);

    // A step of 0 left by the step distribution counts as 1.
    c.m_nStepPixels = 0;
    c.RebuildGrid(true);
    EXPECT_EQ(c.m_nHistoryLimit, 1210);
    c.m_nStepPixels = 2;
    c.MoveWindow(10, 10, 1302, 202);
    AfxPumpUntilIdle();
    EXPECT_EQ(c.m_nHistoryLimit, 1210);  // 1300 / 2 + 10 is below it
}

}  // namespace
}  // namespace scopetest
