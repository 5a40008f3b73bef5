// Figures and fills: Ellipse, Rectangle, FillSolidRect, FillRect, pixels,
// 3-D edges, Draw3dRect and the focus rectangle.

#include <random>

#include "pixels.h"

namespace {

constexpr COLORREF kPen = RGB(0, 0, 0);

struct BrushScope {
    BrushScope(CDC& dc, COLORREF c) : dc(dc), brush(c) { old = dc.SelectObject(&brush); }
    ~BrushScope() { dc.SelectObject(old); }
    CDC& dc;
    CBrush brush;
    HBRUSH old;
};

}  // namespace

// The marker: a 20x20 box around a point gives a circle spanning x-10..x+9
// and y-10..y+9, filled with the brush, outlined with the default pen.
TEST(Ellipse, TwentyPixelBoxAroundAPointIsASymmetricOutlinedCircle) {
    const int cx = 15, cy = 14;
    PixelBox box(31, 30);
    BrushScope brush(box.dc, kFill);
    box.dc.Ellipse(cx - 10, cy - 10, cx + 10, cy + 10);

    auto kind = [&](int x, int y) -> char {
        if (x < 0 || y < 0 || x >= box.Width() || y >= box.Height()) return '.';
        const COLORREF c = box.At(x, y);
        return c == kPen ? 'o' : c == kFill ? '#' : c == kBack ? '.' : '?';
    };
    int rowsTouched = 0, colsTouched = 0;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            const char k = kind(x, y);
            ASSERT_NE(k, '?') << "(" << x << "," << y << ")";
            const bool inBox = x >= cx - 10 && x < cx + 10 && y >= cy - 10 && y < cy + 10;
            if (!inBox) {
                EXPECT_EQ(k, '.') << "outside the box at (" << x << "," << y << ")";
                continue;
            }
            // Symmetric about the box centre, both ways, and under transposition.
            const int mx = 2 * cx - 1 - x, my = 2 * cy - 1 - y;
            EXPECT_EQ(k, kind(mx, y)) << "(" << x << "," << y << ")";
            EXPECT_EQ(k, kind(x, my)) << "(" << x << "," << y << ")";
            EXPECT_EQ(k, kind(cx + (y - cy), cy + (x - cx))) << "(" << x << "," << y << ")";
            // The outline closes the fill: brush pixels touch only brush or pen,
            // and every pen pixel touches the outside.
            if (k == '#') {
                for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                    EXPECT_NE(kind(nx, ny), '.') << "fill leaks at (" << x << "," << y << ")";
            }
            if (k == 'o') {
                bool outside = false;
                for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                    outside = outside || kind(nx, ny) == '.';
                EXPECT_TRUE(outside) << "thick outline at (" << x << "," << y << ")";
            }
        }
    }
    for (int y = cy - 10; y < cy + 10; ++y) rowsTouched += kind(cx, y) != '.' || kind(cx - 1, y) != '.';
    for (int x = cx - 10; x < cx + 10; ++x) colsTouched += kind(x, cy) != '.' || kind(x, cy - 1) != '.';
    EXPECT_EQ(rowsTouched, 20);
    EXPECT_EQ(colsTouched, 20);
    EXPECT_EQ(kind(cx, cy - 10), 'o');
    EXPECT_EQ(kind(cx - 10, cy), 'o');
    EXPECT_EQ(kind(cx + 9, cy), 'o');
    EXPECT_EQ(kind(cx, cy + 9), 'o');
    EXPECT_EQ(kind(cx, cy), '#');
}

TEST(Ellipse, SmallBoxesAndAnUpsideDownBox) {
    PixelBox box(12, 8);
    BrushScope brush(box.dc, kFill);
    box.dc.Ellipse(1, 1, 9, 7);  // 8 by 6
    const Picture expected = {
        "............",
        "...oooo.....",
        "..o####o....",
        ".o######o...",
        ".o######o...",
        "..o####o....",
        "...oooo.....",
        "............",
    };
    EXPECT_TRUE(box.Matches(expected, {{'o', kPen}, {'#', kFill}}));

    PixelBox flipped(12, 8);
    BrushScope brush2(flipped.dc, kFill);
    flipped.dc.Ellipse(9, 7, 1, 1);
    EXPECT_TRUE(flipped.Matches(expected, {{'o', kPen}, {'#', kFill}}));
}

TEST(Ellipse, NullBrushLeavesTheInsideAlone) {
    PixelBox box(8, 8);
    HBRUSH old = box.dc.SelectObject(gdi::StockNullBrush());
    box.dc.Ellipse(1, 1, 7, 7);
    box.dc.SelectObject(old);
    EXPECT_EQ(box.At(4, 4), kBack);
    EXPECT_EQ(box.At(1, 3), kPen);
}

TEST(Rectangle, PenOutlineBrushInsideRightAndBottomExcluded) {
    PixelBox box(8, 6);
    BrushScope brush(box.dc, kFill);
    box.dc.Rectangle(1, 1, 6, 5);
    EXPECT_TRUE(box.Matches({
                                "........",
                                ".ooooo..",
                                ".o###o..",
                                ".o###o..",
                                ".ooooo..",
                                "........",
                            },
                            {{'o', kPen}, {'#', kFill}}));
}

TEST(FillSolidRect, FillsExactlyItsRectangleAndSetsTheBackgroundColour) {
    PixelBox box(8, 6);
    box.dc.SetBkColor(RGB(1, 2, 3));
    box.dc.FillSolidRect(2, 1, 4, 3, kFill);
    EXPECT_TRUE(box.Matches({
                                "........",
                                "..####..",
                                "..####..",
                                "..####..",
                                "........",
                                "........",
                            },
                            {{'#', kFill}}));
    EXPECT_EQ(box.dc.GetBkColor(), kFill);

    // A rectangle given the wrong way round is put in order first.
    const CRect backwards(6, 5, 5, 3);
    box.dc.FillSolidRect(&backwards, kInk);
    EXPECT_EQ(box.At(5, 3), kInk);
    EXPECT_EQ(box.At(5, 4), kInk);
    EXPECT_EQ(box.At(6, 4), kBack);
}

TEST(FillRect, UsesTheBrushAndKeepsTheBackgroundColour) {
    PixelBox box(5, 4);
    CBrush brush(kFill);
    const CRect r(1, 1, 3, 3);
    box.dc.FillRect(&r, &brush);
    EXPECT_TRUE(box.Matches({".....", ".##..", ".##..", "....."}, {{'#', kFill}}));
    EXPECT_EQ(box.dc.GetBkColor(), RGB(255, 255, 255));
}

// Property: any rectangle, also partly or wholly off the bitmap or empty,
// fills every pixel of its part on the bitmap and nothing else, and the
// dirty rectangle is exactly that part.
TEST(FillSolidRect, RandomRectanglesCoverTheirPixelsAndNothingElse) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> coord(-8, 28);
    PixelBox box(20, 16);
    for (int n = 0; n < 400; ++n) {
        const CRect r(coord(rng), coord(rng), coord(rng), coord(rng));
        const COLORREF before = RGB(n & 0xFF, 7, 9), colour = RGB(200, n & 0xFF, 1);
        box.Fill(before);
        box.Bits()->dirty = RECT{};
        box.dc.FillSolidRect(&r, colour);
        const CRect ordered(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                            std::max(r.top, r.bottom));
        RECT onBitmap{};
        const RECT bounds{0, 0, 20, 16};
        IntersectRect(&onBitmap, &ordered, &bounds);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = PtInRect(&onBitmap, POINT{x, y});
                ASSERT_EQ(box.At(x, y), inside ? colour : before)
                    << "rect " << RectText(r) << " pixel (" << x << "," << y << ")";
            }
        EXPECT_EQ(CRect(box.Bits()->dirty), CRect(onBitmap)) << RectText(r);
    }
}

TEST(SetPixel, SetsOnePixelAndReportsOutsidePoints) {
    PixelBox box(4, 3);
    EXPECT_EQ(box.dc.SetPixel(2, 1, kInk), kInk);
    EXPECT_TRUE(box.Matches({"....", "..#.", "...."}, {{'#', kInk}}));
    EXPECT_EQ(box.dc.GetPixel(2, 1), kInk);
    for (POINT p : {POINT{-1, 0}, POINT{4, 0}, POINT{0, 3}, POINT{0, -1}}) {
        EXPECT_EQ(box.dc.SetPixel(p.x, p.y, kInk), CLR_INVALID);
        EXPECT_EQ(box.dc.GetPixel(p.x, p.y), CLR_INVALID);
    }
    // The top byte of a colour never reaches the bitmap.
    box.dc.SetPixel(0, 0, 0xFF123456);
    EXPECT_EQ(box.At(0, 0), 0x123456u);
}

TEST(DrawEdge, RingsInTheThreeDColoursJustInsideTheRectangle) {
    const Legend legend = {{'S', GetSysColor(COLOR_3DSHADOW)}, {'H', GetSysColor(COLOR_3DHILIGHT)},
                           {'D', GetSysColor(COLOR_3DDKSHADOW)}, {'L', GetSysColor(COLOR_3DLIGHT)}};
    struct Case {
        const char* name;
        UINT edge;
        Picture expected;
    };
    const Case cases[] = {
        {"sunken", EDGE_SUNKEN,
         {"..........", ".SSSSSSSH.", ".SDDDDDLH.", ".SD....LH.", ".SD....LH.", ".SLLLLLLH.", ".HHHHHHHH.", ".........."}},
        {"raised", EDGE_RAISED,
         {"..........", ".LLLLLLLD.", ".LHHHHHSD.", ".LH....SD.", ".LH....SD.", ".LSSSSSSD.", ".DDDDDDDD.", ".........."}},
        {"etched", EDGE_ETCHED,
         {"..........", ".SSSSSSSH.", ".SHHHHHSH.", ".SH....SH.", ".SH....SH.", ".SSSSSSSH.", ".HHHHHHHH.", ".........."}},
    };
    for (const Case& k : cases) {
        PixelBox box(10, 8);
        CRect r(1, 1, 9, 7);
        box.dc.DrawEdge(r, k.edge, BF_RECT);
        EXPECT_TRUE(box.Matches(k.expected, legend)) << k.name;
    }
}

TEST(DrawEdge, OnlyTheSidesAsked) {
    PixelBox box(6, 5);
    CRect r(0, 0, 6, 5);
    box.dc.DrawEdge(r, EDGE_SUNKEN, BF_TOP | BF_LEFT);
    // Each side keeps its length from the full frame (last pixel left to
    // the bottom-right sides that are not drawn).
    EXPECT_TRUE(box.Matches({"SSSSS.", "SDDD..", "SD....", "S.....", "......"},
                            {{'S', GetSysColor(COLOR_3DSHADOW)}, {'D', GetSysColor(COLOR_3DDKSHADOW)}}));
}

TEST(Draw3dRect, OneRingInTheGivenColours) {
    PixelBox box(6, 5);
    const CRect r(1, 1, 5, 4);
    box.dc.Draw3dRect(&r, kInk, kFill);
    EXPECT_TRUE(box.Matches({"......", ".TTTB.", ".T..B.", ".BBBB.", "......"}, {{'T', kInk}, {'B', kFill}}));
}

TEST(DrawFocusRect, DottedInvertedFrameThatASecondCallUndoes) {
    PixelBox box(7, 5, RGB(0, 0, 0));
    const CRect r(1, 1, 6, 5);
    box.dc.DrawFocusRect(&r);
    EXPECT_TRUE(box.Matches({
                                ".......",
                                ".#.#.#.",
                                ".......",
                                ".#...#.",
                                "..#.#..",
                            },
                            {{'.', RGB(0, 0, 0)}, {'#', RGB(255, 255, 255)}}));
    box.dc.DrawFocusRect(&r);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(box.At(x, y), RGB(0, 0, 0));
}
