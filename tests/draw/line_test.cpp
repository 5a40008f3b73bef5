// Lines: MoveTo/LineTo with one-pixel and wide pens, end point left out,
// in every direction, clipped, and far off the bitmap.

#include <cmath>
#include <set>
#include <utility>

#include "pixels.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet InkPixels(const PixelBox& box, COLORREF ink) {
    PixelSet s;
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x)
            if (box.At(x, y) == ink) s.insert({x, y});
    return s;
}

struct PenScope {
    PenScope(CDC& dc, int width, COLORREF c) : dc(dc), pen(PS_SOLID, width, c) { old = dc.SelectObject(&pen); }
    ~PenScope() { dc.SelectObject(old); }
    CDC& dc;
    CPen pen;
    HPEN old;
};

}  // namespace

TEST(LineTo, ShallowLinePixelsAndCurrentPosition) {
    PixelBox box(9, 5);
    PenScope pen(box.dc, 1, kInk);
    box.dc.MoveTo(1, 1);
    box.dc.LineTo(7, 3);
    EXPECT_TRUE(box.Matches({
                                ".........",
                                ".##......",
                                "...###...",
                                "......#..",
                                ".........",
                            },
                            {{'#', kInk}}));
    EXPECT_EQ(box.dc.GetCurrentPosition(), CPoint(7, 3));
}

TEST(LineTo, ConsecutiveSegmentsJoinWithoutGapOrOverlap) {
    PixelBox box(10, 3);
    PenScope pen(box.dc, 1, kInk);
    box.dc.MoveTo(1, 1);
    box.dc.LineTo(4, 1);
    box.dc.LineTo(8, 1);
    EXPECT_TRUE(box.Matches({"..........", ".#######..", ".........."}, {{'#', kInk}}));
}

// Every direction from the centre: the start is drawn, the end is not, one
// pixel per step of the longer axis, each within half a pixel of the ideal
// line, and the octants are mirror images of each other.
TEST(LineTo, EightDirectionsShallowAndSteepLeaveOutTheEndPoint) {
    struct Case {
        int dx, dy;
    };
    const Case cases[] = {
        {7, 0}, {-7, 0}, {0, 7}, {0, -7}, {6, 6}, {-6, 6}, {6, -6}, {-6, -6},   // axes, diagonals
        {7, 3}, {7, -3}, {-7, 3}, {-7, -3},                                       // shallow
        {3, 7}, {3, -7}, {-3, 7}, {-3, -7},                                       // steep
        {7, 2}, {-7, -2}, {2, 7}, {-2, -7}, {5, 4}, {-4, -5},                    // other slopes
    };
    const int c = 8;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "to (" << c + k.dx << "," << c + k.dy << ")");
        PixelBox box(17, 17);
        PenScope pen(box.dc, 1, kInk);
        box.dc.MoveTo(c, c);
        box.dc.LineTo(c + k.dx, c + k.dy);
        const PixelSet ink = InkPixels(box, kInk);
        const int steps = std::max(std::abs(k.dx), std::abs(k.dy));
        EXPECT_EQ(static_cast<int>(ink.size()), steps);
        EXPECT_TRUE(ink.count({c, c})) << "start missing";
        EXPECT_FALSE(ink.count({c + k.dx, c + k.dy})) << "end drawn";
        const bool xMajor = std::abs(k.dx) >= std::abs(k.dy);
        std::set<int> majors;
        for (auto [x, y] : ink) {
            majors.insert(xMajor ? x : y);
            // Distance along the minor axis from the ideal line.
            const double t = xMajor ? double(x - c) / k.dx : double(y - c) / k.dy;
            const double ideal = xMajor ? c + t * k.dy : c + t * k.dx;
            EXPECT_LE(std::fabs((xMajor ? y : x) - ideal), 0.5) << "(" << x << "," << y << ")";
            EXPECT_GE(t, 0.0);
            EXPECT_LT(t, 1.0);
        }
        EXPECT_EQ(static_cast<int>(majors.size()), steps) << "gap or double pixel along the line";

        // Mirror image of the line in the first octant.
        PixelBox ref(17, 17);
        PenScope refPen(ref.dc, 1, kInk);
        ref.dc.MoveTo(c, c);
        ref.dc.LineTo(c + std::abs(k.dx), c + std::abs(k.dy));
        PixelSet mirrored;
        for (auto [x, y] : InkPixels(ref, kInk))
            mirrored.insert({c + (k.dx < 0 ? -(x - c) : x - c), c + (k.dy < 0 ? -(y - c) : y - c)});
        EXPECT_EQ(ink, mirrored);
    }
}

TEST(LineTo, ZeroLengthDrawsNothing) {
    PixelBox box(5, 5);
    PenScope pen(box.dc, 1, kInk);
    box.dc.MoveTo(2, 2);
    box.dc.LineTo(2, 2);
    EXPECT_TRUE(InkPixels(box, kInk).empty());
}

TEST(LineTo, WidthZeroAndOneDrawOnePixelWide) {
    for (int width : {0, 1}) {
        PixelBox box(6, 3);
        PenScope pen(box.dc, width, kInk);
        box.dc.MoveTo(1, 1);
        box.dc.LineTo(5, 1);
        EXPECT_TRUE(box.Matches({"......", ".####.", "......"}, {{'#', kInk}})) << "width " << width;
    }
}

// A w-wide pen puts a w-by-w square on every pixel of the thin line; the
// end point is not a centre, so the squares stop where the thin line does.
TEST(LineTo, WidePensPaintSquaresAlongTheThinLine) {
    {
        PixelBox box(10, 7);
        PenScope pen(box.dc, 3, kInk);
        box.dc.MoveTo(2, 3);
        box.dc.LineTo(7, 3);  // centres 2..6
        EXPECT_TRUE(box.Matches({
                                    "..........",
                                    "..........",
                                    ".#######..",
                                    ".#######..",
                                    ".#######..",
                                    "..........",
                                    "..........",
                                },
                                {{'#', kInk}}));
    }
    {
        PixelBox box(7, 7);
        PenScope pen(box.dc, 2, kInk);
        box.dc.MoveTo(2, 2);
        box.dc.LineTo(5, 5);  // centres (2,2) (3,3) (4,4), squares one up and left
        EXPECT_TRUE(box.Matches({
                                    ".......",
                                    ".##....",
                                    ".###...",
                                    "..###..",
                                    "...##..",
                                    ".......",
                                    ".......",
                                },
                                {{'#', kInk}}));
    }
}

TEST(LineTo, NullPenDrawsNothingButMoves) {
    PixelBox box(6, 3);
    PenScope pen(box.dc, 1, kInk);
    CPen none(PS_NULL, 1, kInk);
    HPEN old = box.dc.SelectObject(&none);
    box.dc.MoveTo(0, 1);
    box.dc.LineTo(5, 1);
    box.dc.SelectObject(old);
    EXPECT_TRUE(InkPixels(box, kInk).empty());
    EXPECT_EQ(box.dc.GetCurrentPosition(), CPoint(5, 1));
}

// Lines reaching far off the bitmap draw exactly the visible part of the
// same line, and do not take time proportional to their length.
TEST(LineTo, ClippedLinesDrawTheVisiblePartOfTheSameLine) {
    struct Case {
        POINT a, b;
    };
    const Case cases[] = {
        {{-5, 2}, {14, 7}},
        {{3, -20}, {9, 30}},
        {{20, 11}, {-3, -2}},
        {{-2000000000, 5}, {2000000000, 6}},
        {{4, -2000000000}, {6, 2000000000}},
        {{-2000000000, -2000000000}, {2000000000, 2000000000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << k.a.x << "," << k.a.y << ")-(" << k.b.x << "," << k.b.y << ")");
        PixelBox small(10, 10);
        PenScope pen(small.dc, 1, kInk);
        small.dc.MoveTo(k.a);
        small.dc.LineTo(k.b);
        const PixelSet ink = InkPixels(small, kInk);
        for (auto [x, y] : ink) {
            // On the ideal line within half a pixel along the minor axis.
            const double dx = double(k.b.x) - k.a.x, dy = double(k.b.y) - k.a.y;
            if (std::fabs(dx) >= std::fabs(dy)) {
                const double ideal = k.a.y + (x - k.a.x) * dy / dx;
                EXPECT_LE(std::fabs(y - ideal), 0.5 + 1e-6);
            } else {
                const double ideal = k.a.x + (y - k.a.y) * dx / dy;
                EXPECT_LE(std::fabs(x - ideal), 0.5 + 1e-6);
            }
        }
        if (std::abs(k.a.x) < 100 && std::abs(k.b.y) < 100) {
            // Same pixels as the unclipped line drawn on a larger bitmap with an offset.
            PixelBox big(60, 80);
            PenScope bigPen(big.dc, 1, kInk);
            big.dc.MoveTo(k.a.x + 25, k.a.y + 25);
            big.dc.LineTo(k.b.x + 25, k.b.y + 25);
            PixelSet inside;
            for (auto [x, y] : InkPixels(big, kInk))
                if (x >= 25 && x < 35 && y >= 25 && y < 35) inside.insert({x - 25, y - 25});
            EXPECT_EQ(ink, inside);
        } else {
            EXPECT_FALSE(ink.empty());
        }
    }
}
