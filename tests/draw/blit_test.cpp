// ScrollDC and BitBlt: pixels moved or combined, clipped on both sides,
// overlap handled, nothing else touched.

#include "pixels.h"

namespace {

// Every pixel a different colour, so a moved pixel shows where it came from.
COLORREF Tag(int x, int y) { return RGB(x * 7 + 1, y * 11 + 1, 99); }

void FillTagged(PixelBox& box) {
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x) box.Bits()->row(y)[x] = Tag(x, y);
}

}  // namespace

// What a scroll means: the pixel at p becomes the old pixel at p - (dx, dy)
// when p is inside the clip and p - (dx, dy) inside the scroll rectangle;
// every other pixel keeps its content.
TEST(ScrollDC, MovesPixelsOfTheScrollRectWithinTheClip) {
    struct Case {
        int dx, dy;
        RECT scroll, clip;
    };
    const Case cases[] = {
        {-1, 0, {3, 2, 12, 7}, {3, 2, 12, 7}},   // the chart's step
        {-3, 0, {3, 2, 12, 7}, {3, 2, 12, 7}},
        {2, 0, {3, 2, 12, 7}, {3, 2, 12, 7}},
        {0, 1, {3, 2, 12, 7}, {3, 2, 12, 7}},    // rows moving down overlap downwards
        {0, -2, {3, 2, 12, 7}, {3, 2, 12, 7}},
        {-2, 1, {3, 2, 12, 7}, {3, 2, 12, 7}},
        {3, -1, {3, 2, 12, 7}, {3, 2, 12, 7}},
        {-2, 0, {3, 2, 12, 7}, {0, 0, 14, 9}},   // clip larger: pixels land left of the rect
        {-2, 0, {3, 2, 12, 7}, {5, 3, 9, 6}},    // clip smaller
        {-1, 0, {-4, -1, 20, 12}, {1, 1, 13, 8}},  // scroll rect beyond the bitmap
        {-20, 0, {3, 2, 12, 7}, {3, 2, 12, 7}},  // everything moves out
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "by (" << k.dx << "," << k.dy << ") scroll " << RectText(k.scroll)
                                          << " clip " << RectText(k.clip));
        PixelBox box(14, 9);
        FillTagged(box);
        box.Bits()->dirty = RECT{};
        const std::vector<COLORREF> before = box.Snapshot();
        EXPECT_TRUE(box.dc.ScrollDC(k.dx, k.dy, &k.scroll, &k.clip, nullptr, nullptr));
        RECT changed{};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 14; ++x) {
                const POINT from{x - k.dx, y - k.dy};
                const bool moved = PtInRect(&k.clip, POINT{x, y}) && PtInRect(&k.scroll, from) &&
                                   from.x >= 0 && from.x < 14 && from.y >= 0 && from.y < 9;
                const COLORREF want = moved ? before[from.y * 14 + from.x] : before[y * 14 + x];
                EXPECT_EQ(box.At(x, y), want) << "pixel (" << x << "," << y << ")";
                if (moved) {
                    const RECT px{x, y, x + 1, y + 1};
                    UnionRect(&changed, &changed, &px);
                }
            }
        RECT inDirty;
        if (!IsRectEmpty(&changed)) {
            IntersectRect(&inDirty, &changed, &box.Bits()->dirty);
            EXPECT_EQ(CRect(inDirty), CRect(changed)) << "dirty " << RectText(box.Bits()->dirty);
        }
    }
}

// The chart's scroll: rect and clip (left+1, top, right+1, bottom+1) by
// (-s, 0): the s uncovered columns at the right keep their pixels, the
// column at the left edge and everything outside stay as they were.
TEST(ScrollDC, ChartStepLeavesUncoveredColumnsAndOutsideAlone) {
    for (int s : {1, 2, 4}) {
        PixelBox box(12, 6);
        FillTagged(box);
        const std::vector<COLORREF> before = box.Snapshot();
        const CRect r(3, 1, 11, 5);
        CRect update;
        box.dc.ScrollDC(-s, 0, &r, &r, nullptr, &update);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x) {
                COLORREF want = before[y * 12 + x];
                if (r.PtInRect(POINT{x, y}) && x < r.right - s) want = before[y * 12 + x + s];
                EXPECT_EQ(box.At(x, y), want) << "s " << s << " pixel (" << x << "," << y << ")";
            }
        EXPECT_EQ(update, CRect(r.right - s, r.top, r.right, r.bottom)) << "s " << s;
    }
}

TEST(ScrollDC, WorksThroughAWindowContextOrigin) {
    PixelBox box(10, 6);
    FillTagged(box);
    const std::vector<COLORREF> before = box.Snapshot();
    HDC window = gdi::CreateWindowDC(box.Bits(), POINT{2, 1}, RECT{0, 0, 10, 6});
    CDC dc;
    dc.Attach(window);
    const CRect r(1, 1, 5, 3);  // target pixels (3,2)-(7,4)
    dc.ScrollDC(-1, 0, &r, &r, nullptr, nullptr);
    dc.DeleteDC();
    EXPECT_EQ(box.At(3, 2), before[2 * 10 + 4]);
    EXPECT_EQ(box.At(5, 3), before[3 * 10 + 6]);
    EXPECT_EQ(box.At(6, 3), before[3 * 10 + 6]);  // uncovered column kept
    EXPECT_EQ(box.At(2, 2), before[2 * 10 + 2]);
}

TEST(BitBlt, OrOfRedOverCyanIsWhite) {
    PixelBox dest(4, 3, RGB(0, 255, 255));
    PixelBox src(4, 3, RGB(255, 0, 0));
    EXPECT_TRUE(dest.dc.BitBlt(1, 1, 2, 1, &src.dc, 0, 0, SRCPAINT));
    EXPECT_TRUE(dest.Matches({"cccc", "cWWc", "cccc"}, {{'c', RGB(0, 255, 255)}, {'W', RGB(255, 255, 255)}}));
}

TEST(BitBlt, SrcPaintKeepsTheDestinationUnderBlackSource) {
    PixelBox dest(3, 1);
    PixelBox src(3, 1, RGB(0, 0, 0));
    src.dc.SetPixel(1, 0, RGB(0, 0, 0x80));
    dest.Bits()->row(0)[1] = RGB(0x11, 0x22, 0x04);
    dest.dc.BitBlt(0, 0, 3, 1, &src.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(dest.At(0, 0), kBack);
    EXPECT_EQ(dest.At(1, 0), RGB(0x11, 0x22, 0x84));
    EXPECT_EQ(dest.At(2, 0), kBack);
}

// Copies clipped on both sides: only pixels with a source on the source
// bitmap and a place on the destination bitmap are written.
TEST(BitBlt, CopyClippedOnSourceAndDestination) {
    struct Case {
        int x, y, w, h, xs, ys;
    };
    const Case cases[] = {
        {0, 0, 5, 4, 0, 0}, {2, 1, 5, 4, 0, 0}, {-2, -1, 5, 4, 0, 0}, {0, 0, 5, 4, -3, 2},
        {1, 1, 9, 9, 2, 1}, {4, 3, 3, 3, 3, 2}, {0, 0, 0, 3, 0, 0}, {0, 0, 3, -2, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "to (" << k.x << "," << k.y << ") " << k.w << "x" << k.h
                                          << " from (" << k.xs << "," << k.ys << ")");
        PixelBox src(5, 4);
        FillTagged(src);
        PixelBox dest(6, 5);
        EXPECT_TRUE(dest.dc.BitBlt(k.x, k.y, k.w, k.h, &src.dc, k.xs, k.ys, SRCCOPY));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int sx = x - k.x + k.xs, sy = y - k.y + k.ys;
                const bool copied = x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h && sx >= 0 && sx < 5 &&
                                    sy >= 0 && sy < 4;
                EXPECT_EQ(dest.At(x, y), copied ? Tag(sx, sy) : kBack) << "(" << x << "," << y << ")";
            }
    }
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 2}, {-2, -1}}) {
        PixelBox box(8, 7);
        FillTagged(box);
        const std::vector<COLORREF> before = box.Snapshot();
        box.dc.BitBlt(2 + dx, 2 + dy, 4, 3, &box.dc, 2, 2, SRCCOPY);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(box.At(2 + dx + x, 2 + dy + y), before[(2 + y) * 8 + 2 + x])
                    << "shift (" << dx << "," << dy << ") pixel " << x << "," << y;
    }
}

TEST(BitBlt, UnknownRasterOperationOrMissingSourceFails) {
    PixelBox a(2, 2), b(2, 2);
    EXPECT_FALSE(a.dc.BitBlt(0, 0, 2, 2, &b.dc, 0, 0, 0x00440328 /* source-erase */));
    EXPECT_FALSE(a.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    CDC empty;
    EXPECT_FALSE(a.dc.BitBlt(0, 0, 2, 2, &empty, 0, 0, SRCCOPY));
}
