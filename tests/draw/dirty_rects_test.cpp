// What changed in a picture as a few rectangles: changes far apart stay
// apart, nothing drawn is ever left out, and watchers learn of drawing over
// the part they watch.
#include <algorithm>
#include <random>
#include <vector>

#include "pixels.h"

namespace {

std::vector<CRect> Rects(const gdi::DirtyRects& d) {
    std::vector<CRect> out;
    for (const RECT& r : d) out.emplace_back(r);
    std::sort(out.begin(), out.end(), [](const CRect& a, const CRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return out;
}

bool Covered(const gdi::DirtyRects& d, int x, int y) {
    return std::any_of(d.begin(), d.end(), [&](const RECT& r) { return PtInRect(&r, POINT{x, y}); });
}

}  // namespace

TEST(DirtyRects, ApartStayApartAndWhatMeetsBecomesOne) {
    const struct {
        const char* name;
        std::vector<CRect> added;
        std::vector<CRect> expected;  // by top, then left
    } cases[] = {
        {"two strips far apart", {{0, 10, 100, 12}, {0, 80, 100, 83}}, {{0, 10, 100, 12}, {0, 80, 100, 83}}},
        {"a strip right below another", {{0, 10, 100, 12}, {0, 12, 100, 14}}, {{0, 10, 100, 14}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        {"one bridging two", {{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 2, 32, 4}}, {{0, 0, 40, 10}}},
        {"the same twice", {{3, 3, 9, 9}, {3, 3, 9, 9}}, {{3, 3, 9, 9}}},
        {"empty ones ignored", {{5, 5, 5, 9}, {1, 1, 4, 4}, {7, 7, 6, 9}}, {{1, 1, 4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gdi::DirtyRects d;
        for (const CRect& r : c.added) d.Add(r);
        EXPECT_EQ(Rects(d), c.expected);
    }
}

// Many rectangles in any order: never more than kMax, every pixel added is
// covered, and the bounds are those of everything added.
TEST(DirtyRects, ManyRectanglesLeaveNothingOut) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(0, 90), size(1, 12);
    for (int round = 0; round < 50; ++round) {
        gdi::DirtyRects d;
        RECT bounds{};
        std::vector<RECT> added;
        for (int i = 0; i < 30; ++i) {
            const int x = pos(rng), y = pos(rng);
            const RECT r{x, y, x + size(rng), y + size(rng)};
            d.Add(r);
            added.push_back(r);
            UnionRect(&bounds, &bounds, &r);
            ASSERT_LE(d.Count(), gdi::DirtyRects::kMax);
        }
        EXPECT_EQ(CRect(d.Bounds()), CRect(bounds));
        for (const RECT& r : added)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ASSERT_TRUE(Covered(d, x, y)) << x << ", " << y;
    }
}

// Drawing keeps the parts; a dirty rectangle set directly (a whole surface
// to show again) is what is copied then, and one cleared directly starts the
// parts anew.
TEST(DirtyRects, PartsFollowTheDirtyRectangle) {
    PixelBox box(100, 100);
    box.dc.FillSolidRect(0, 10, 100, 2, kInk);
    box.dc.FillSolidRect(0, 80, 100, 3, kInk);
    EXPECT_EQ(Rects(gdi::DirtyParts(*box.Bits())), (std::vector<CRect>{{0, 10, 100, 12}, {0, 80, 100, 83}}));

    box.Bits()->dirty = RECT{0, 0, 100, 100};
    EXPECT_EQ(Rects(gdi::DirtyParts(*box.Bits())), (std::vector<CRect>{{0, 0, 100, 100}}));

    box.Bits()->dirty = RECT{};
    box.dc.FillSolidRect(5, 50, 10, 1, kInk);
    EXPECT_EQ(Rects(gdi::DirtyParts(*box.Bits())), (std::vector<CRect>{{5, 50, 15, 51}}));

    gdi::ClearDirty(box.Bits());
    EXPECT_TRUE(gdi::DirtyParts(*box.Bits()).Empty());
}

TEST(DirtyRects, AWatchLearnsOfDrawingInsideItsPartOnly) {
    PixelBox box(60, 40, kBack, 2);
    const int owner = 0;
    const CRect watched(10, 10, 30, 20);
    HDC dc = box.dc.GetSafeHdc();
    EXPECT_TRUE(gdi::WatchDisturbed(dc, &owner, watched));  // never looked
    gdi::WatchReset(dc, &owner, watched);
    EXPECT_FALSE(gdi::WatchDisturbed(dc, &owner, watched));

    box.dc.FillSolidRect(40, 0, 10, 40, kInk);  // beside it
    box.dc.FillSolidRect(0, 20, 60, 5, kInk);   // right below it
    EXPECT_FALSE(gdi::WatchDisturbed(dc, &owner, watched));
    EXPECT_TRUE(gdi::WatchDisturbed(dc, &owner, CRect(10, 10, 30, 21)));  // another part

    box.dc.SetPixel(29, 19, kInk);  // its last pixel
    EXPECT_TRUE(gdi::WatchDisturbed(dc, &owner, watched));
    gdi::WatchReset(dc, &owner, watched);
    EXPECT_FALSE(gdi::WatchDisturbed(dc, &owner, watched));

    const int other = 0;  // a second owner looks for itself
    EXPECT_TRUE(gdi::WatchDisturbed(dc, &other, watched));
}
