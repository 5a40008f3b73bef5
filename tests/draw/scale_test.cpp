// Drawing on bitmaps of scale 2 (and 3): shapes made of fills, lines along
// the axes, frames, edges, pixels, scrolls and copies come out as the scale-1
// picture with every pixel enlarged; slanted lines and ellipses are drawn at
// the device resolution; text is rasterised at the larger size, not
// enlarged; measuring does not depend on the scale.

#include <functional>

#include "pixels.h"
#include "platform/draw/icon.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// True when `big` (device pixels at `scale`) is `small` with every pixel
// made a scale-by-scale block; otherwise says where they first differ.
::testing::AssertionResult IsEnlarged(const PixelBox& small, const PixelBox& big, int scale) {
    if (big.Width() != small.Width() * scale || big.Height() != small.Height() * scale)
        return ::testing::AssertionFailure() << "sizes " << big.Width() << "x" << big.Height() << " and "
                                             << small.Width() << "x" << small.Height();
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x)
            if (big.At(x, y) != small.At(x / scale, y / scale))
                return ::testing::AssertionFailure()
                       << "device pixel (" << x << "," << y << ") is " << std::hex << big.At(x, y)
                       << ", logical pixel (" << std::dec << x / scale << "," << y / scale << ") is " << std::hex
                       << small.At(x / scale, y / scale);
    return ::testing::AssertionSuccess();
}

struct PenScope {
    PenScope(CDC& dc, int width, COLORREF color) : dc(dc), pen(PS_SOLID, width, color) { old = dc.SelectObject(&pen); }
    ~PenScope() { dc.SelectObject(old); }
    CDC& dc;
    CPen pen;
    HPEN old;
};

// A picture that tells every pixel from its neighbours, for scrolls and copies.
void Tag(PixelBox& box) {
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x) box.Bits()->row(y)[x] = RGB(x * 7 % 256, y * 11 % 256, 77);
}

// The same tagged picture at a scale: each logical pixel one colour.
void TagLogical(PixelBox& box, int scale) {
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x) box.Bits()->row(y)[x] = RGB(x / scale * 7 % 256, y / scale * 11 % 256, 77);
}

}  // namespace

// Everything the window system and the chart draw their frames, grids,
// axes and edges with: at scale 2 and 3 exactly the scale-1 picture enlarged.
TEST(Scale, FillsLinesFramesAndEdgesAreTheScaleOnePictureEnlarged) {
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
    };
    const Case cases[] = {
        {"FillSolidRect", [](CDC& dc) { dc.FillSolidRect(3, 2, 7, 4, kInk); }},
        {"FillRect, reaching outside", [](CDC& dc) { CBrush b(kFill); CRect r(-4, 5, 9, 40); dc.FillRect(&r, &b); }},
        {"horizontal line", [](CDC& dc) { PenScope p(dc, 1, kInk); dc.MoveTo(2, 3); dc.LineTo(15, 3); }},
        {"vertical line upward", [](CDC& dc) { PenScope p(dc, 1, kInk); dc.MoveTo(4, 10); dc.LineTo(4, 1); }},
        {"horizontal line leftward", [](CDC& dc) { PenScope p(dc, 1, kInk); dc.MoveTo(14, 6); dc.LineTo(3, 6); }},
        {"wide pen 3, vertical", [](CDC& dc) { PenScope p(dc, 3, kInk); dc.MoveTo(8, 2); dc.LineTo(8, 9); }},
        {"wide pen 2, horizontal", [](CDC& dc) { PenScope p(dc, 2, kInk); dc.MoveTo(1, 7); dc.LineTo(12, 7); }},
        {"Rectangle, pen 1", [](CDC& dc) {
             CBrush b(kFill);
             HBRUSH old = dc.SelectObject(&b);
             dc.Rectangle(2, 2, 12, 9);
             dc.SelectObject(old);
         }},
        {"Rectangle, pen 2", [](CDC& dc) { PenScope p(dc, 2, kInk); dc.Rectangle(1, 1, 14, 10); }},
        {"SetPixel", [](CDC& dc) { dc.SetPixel(5, 5, kInk); dc.SetPixel(0, 11, kFill); dc.SetPixel(16, 0, kInk); }},
        {"DrawEdge sunken", [](CDC& dc) { CRect r(1, 1, 15, 10); dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT); }},
        {"DrawEdge raised, left and top", [](CDC& dc) { CRect r(3, 2, 12, 11); dc.DrawEdge(&r, EDGE_RAISED, BF_LEFT | BF_TOP); }},
        {"Draw3dRect", [](CDC& dc) { CRect r(2, 3, 13, 9); dc.Draw3dRect(&r, kInk, kFill); }},
        {"DrawFocusRect", [](CDC& dc) { CRect r(1, 2, 14, 10); dc.DrawFocusRect(&r); }},
    };
    for (const Case& k : cases) {
        for (int scale : {2, 3}) {
            PixelBox small(16, 12);
            PixelBox big(16, 12, kBack, scale);
            k.draw(small.dc);
            k.draw(big.dc);
            EXPECT_TRUE(IsEnlarged(small, big, scale)) << k.name << " at scale " << scale;
        }
    }
}

// The chart scrolls its plot and copies its pictures within one scale: the
// same moves as at scale 1, by whole logical pixels, and the part left
// uncovered is told in logical pixels.
TEST(Scale, ScrollsAndCopiesMoveWholeLogicalPixels) {
    PixelBox small(12, 8);
    PixelBox big(12, 8, kBack, 2);
    Tag(small);
    TagLogical(big, 2);
    ASSERT_TRUE(IsEnlarged(small, big, 2));
    RECT updateSmall{}, updateBig{};
    const CRect scroll(1, 1, 11, 7);
    small.dc.ScrollDC(-3, 1, &scroll, &scroll, nullptr, &updateSmall);
    big.dc.ScrollDC(-3, 1, &scroll, &scroll, nullptr, &updateBig);
    EXPECT_TRUE(IsEnlarged(small, big, 2)) << "after ScrollDC";
    EXPECT_EQ(CRect(updateBig), CRect(updateSmall));

    // A copy and an OR between two contexts of the same scale.
    PixelBox smallSource(6, 4, kFill);
    PixelBox bigSource(6, 4, kFill, 2);
    smallSource.dc.SetPixel(1, 1, kInk);
    bigSource.dc.SetPixel(1, 1, kInk);
    small.dc.BitBlt(2, 3, 5, 3, &smallSource.dc, 1, 0, SRCCOPY);
    big.dc.BitBlt(2, 3, 5, 3, &bigSource.dc, 1, 0, SRCCOPY);
    small.dc.BitBlt(-1, 0, 4, 2, &smallSource.dc, 0, 0, SRCPAINT);
    big.dc.BitBlt(-1, 0, 4, 2, &bigSource.dc, 0, 0, SRCPAINT);
    EXPECT_TRUE(IsEnlarged(small, big, 2)) << "after BitBlt";
}

// A picture made at scale 1 (a bitmap from the resources) copied onto a
// scale-2 bitmap is enlarged by whole pixels; copied back it is the same.
TEST(Scale, CopyBetweenScalesEnlargesByWholePixels) {
    PixelBox picture(7, 5);
    Tag(picture);
    PixelBox screen(10, 8, kBack, 2);
    screen.dc.BitBlt(2, 1, 7, 5, &picture.dc, 0, 0, SRCCOPY);
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x) {
            const int lx = x / 2 - 2, ly = y / 2 - 1;
            const bool inside = lx >= 0 && lx < 7 && ly >= 0 && ly < 5;
            ASSERT_EQ(screen.At(x, y), inside ? picture.At(lx, ly) : kBack) << "(" << x << "," << y << ")";
        }
    PixelBox back(7, 5);
    back.dc.BitBlt(0, 0, 7, 5, &screen.dc, 2, 1, SRCCOPY);
    EXPECT_EQ(back.Snapshot(), picture.Snapshot());
}

// A slanted line at scale 2 is drawn along the device pixels: its steps
// are one device pixel, which no enlarged picture has. Its pen is the square
// of 2 device pixels moved along the line: 2 pixels in a column, 3 where the
// line steps.
TEST(Scale, SlantedLinesStepByOneDevicePixel) {
    PixelBox big(20, 10, kBack, 2);
    {
        PenScope p(big.dc, 1, kInk);
        big.dc.MoveTo(1, 2);
        big.dc.LineTo(19, 7);
    }
    bool oddStep = false;
    int lastTop = -1;
    for (int x = 2; x < 38; ++x) {
        int top = -1, bottom = -1, count = 0;
        for (int y = 0; y < big.Height(); ++y)
            if (big.At(x, y) == kInk) {
                if (top < 0) top = y;
                bottom = y;
                ++count;
            }
        ASSERT_TRUE(count == 2 || count == 3) << "column " << x << ": " << count;
        ASSERT_EQ(bottom - top + 1, count) << "column " << x << " has a gap";
        if (lastTop >= 0) {
            EXPECT_LE(top - lastTop, 1) << "column " << x;
            if (top != lastTop && top % 2 == 1) oddStep = true;
        }
        lastTop = top;
    }
    EXPECT_TRUE(oddStep) << "every step fell on a logical pixel's edge: the line was enlarged";
    EXPECT_EQ(big.At(38, 14), kBack) << "the end point's block is left out";
}

// A path of short slanted segments (the trail, the replay's path) at scale
// 3: where one segment ends and the next starts, the edge still steps by one
// device pixel a row, with no jog of a whole logical pixel; a single line
// leaves its end block out.
TEST(Scale, SlantedSegmentsJoinWithoutAJog) {
    for (int width : {1, 2}) {
        PixelBox big(30, 30, kBack, 3);
        PenScope p(big.dc, width, kInk);
        big.dc.MoveTo(26, 2);
        for (int i = 1; i <= 12; ++i) big.dc.LineTo(26 - 2 * i, 2 + 2 * i);  // 45 degrees, down and left
        auto leftEdge = [&](int y) {
            for (int x = 0; x < big.Width(); ++x)
                if (big.At(x, y) == kInk) return x;
            return -1;
        };
        for (int y = 3 * 3; y < 3 * 23; ++y)  // the pen square's ends aside
            ASSERT_EQ(leftEdge(y + 1), leftEdge(y) - 1) << "pen " << width << ", device row " << y;
    }
    PixelBox single(10, 10, kBack, 3);
    PenScope p(single.dc, 2, kInk);
    single.dc.MoveTo(1, 1);
    single.dc.LineTo(8, 8);
    for (int y = 24; y < 27; ++y)
        for (int x = 24; x < 27; ++x) EXPECT_EQ(single.At(x, y), kBack) << "end block at (" << x << "," << y << ")";
    EXPECT_EQ(single.At(23, 23), kInk);
}

// An ellipse at scale 2 fills the doubled box (its extremes at exactly twice
// their scale-1 places) with an outline two device pixels thick.
TEST(Scale, EllipsesFillTheDoubledBoxWithATwoPixelOutline) {
    PixelBox small(24, 24);
    PixelBox big(24, 24, kBack, 2);
    CBrush fill(kFill);
    for (PixelBox* box : {&small, &big}) {
        PenScope p(box->dc, 1, kInk);
        HBRUSH old = box->dc.SelectObject(&fill);
        box->dc.Ellipse(2, 2, 22, 22);  // a marker's circle of 20
        box->dc.SelectObject(old);
    }
    const std::vector<COLORREF> bits = big.Snapshot();
    EXPECT_EQ(ChangedBox(PixelBox(24, 24, kBack, 2).Snapshot(), bits, big.Width()), CRect(4, 4, 44, 44));
    // Across the middle row: two outline pixels at each end, fill between.
    for (int x = 4; x < 44; ++x) {
        const bool outline = x < 6 || x >= 42;
        EXPECT_EQ(big.At(x, 24), outline ? kInk : kFill) << "x " << x;
        EXPECT_EQ(big.At(24, x), outline ? kInk : kFill) << "y " << x;
    }
    EXPECT_EQ(big.At(3, 24), kBack);
    EXPECT_EQ(big.At(44, 24), kBack);
}

// Text at scale 2 lies where the enlarged scale-1 text lies, but is the
// font rasterised at twice the size: its edges step by one device pixel.
// Measuring gives the same logical sizes on either bitmap.
TEST(Scale, TextIsRasterisedAtTheScaleNotEnlarged) {
    PixelBox small(60, 20, kPaper);
    PixelBox big(60, 20, kPaper, 2);
    CFont font;
    font.CreatePointFont(90, "MS Shell Dlg");
    for (PixelBox* box : {&small, &big}) {
        box->dc.SelectObject(&font);
        box->dc.SetBkMode(TRANSPARENT);
        box->dc.SetTextColor(RGB(0, 0, 0));
        box->dc.TextOut(4, 3, CString("Axe -1.0"));
    }
    EXPECT_EQ(small.dc.GetTextExtent(CString("Axe -1.0")).cx, big.dc.GetTextExtent(CString("Axe -1.0")).cx);
    EXPECT_EQ(small.dc.GetTextExtent(CString("Axe -1.0")).cy, big.dc.GetTextExtent(CString("Axe -1.0")).cy);
    TEXTMETRIC a{}, b{};
    small.dc.GetTextMetrics(&a);
    big.dc.GetTextMetrics(&b);
    EXPECT_EQ(a.tmHeight, b.tmHeight);
    EXPECT_FALSE(IsEnlarged(small, big, 2));

    // The ink lies within the enlarged text's cell, give or take a device pixel.
    const SIZE extent = small.dc.GetTextExtent(CString("Axe -1.0"));
    RECT ink{};
    int splitBlocks = 0;
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x)
            if (big.At(x, y) != kPaper) {
                const RECT px{x, y, x + 1, y + 1};
                UnionRect(&ink, &ink, &px);
            }
    for (int y = 0; y < big.Height(); y += 2)
        for (int x = 0; x < big.Width(); x += 2) {
            const COLORREF c = big.At(x, y);
            if (big.At(x + 1, y) != c || big.At(x, y + 1) != c || big.At(x + 1, y + 1) != c) ++splitBlocks;
        }
    EXPECT_GE(ink.left, 8 - 1);
    EXPECT_GE(ink.top, 6 - 1);
    EXPECT_LE(ink.right, (4 + extent.cx) * 2 + 1);
    EXPECT_LE(ink.bottom, (3 + extent.cy) * 2 + 1);
    EXPECT_GT(splitBlocks, 20) << "the glyphs' edges follow logical pixels: the text was enlarged";
    small.dc.SelectObject(GetSystemFont());
    big.dc.SelectObject(GetSystemFont());
}

// Bitmaps take the scale of the context they are made for, and their size
// is logical; a memory context made like a scale-2 one draws at scale 2.
TEST(Scale, CompatibleBitmapsAndContextsTakeTheScale) {
    PixelBox screen(10, 10, kBack, 2);
    EXPECT_EQ(screen.dc.GetScale(), 2);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen.dc));
    EXPECT_EQ(memory.GetScale(), 2);
    CBitmap picture;
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&screen.dc, 7, 3));
    EXPECT_EQ(picture.GetSize().cx, 7);
    EXPECT_EQ(picture.GetSize().cy, 3);
    const auto* bits = static_cast<HBITMAP>(picture.m_hObject);
    EXPECT_EQ(bits->width, 14);
    EXPECT_EQ(bits->height, 6);
    EXPECT_EQ(bits->scale, 2);
    CBitmap plain;
    plain.CreateBitmap(7, 3);
    EXPECT_EQ(static_cast<HBITMAP>(plain.m_hObject)->scale, 1);
    CDC unscaled;
    unscaled.CreateCompatibleDC(nullptr);
    EXPECT_EQ(unscaled.GetScale(), 1);
}

// A window context's origin and clip are logical pixels of its surface.
TEST(Scale, WindowContextsTakeLogicalOriginAndClip) {
    PixelBox small(12, 8);
    PixelBox big(12, 8, kBack, 2);
    for (PixelBox* box : {&small, &big}) {
        CDC dc;
        dc.Attach(gdi::CreateWindowDC(box->Bits(), POINT{3, 2}, RECT{3, 2, 9, 6}));
        dc.FillSolidRect(-1, -1, 20, 20, kInk);
        dc.SetPixel(0, 0, kFill);
        dc.DeleteDC();
    }
    EXPECT_TRUE(IsEnlarged(small, big, 2));
}

// Icons at scale 2 use the image of twice the size, not a smaller one
// enlarged.
TEST(Scale, IconsUseTheImageOfTheDeviceSize) {
    auto icon = std::make_unique<ICONOBJ>();
    for (int size : {16, 32}) {
        auto img = std::make_unique<gdi::BitmapObject>();
        img->width = img->height = size;
        img->bits.assign(static_cast<size_t>(size) * size, size == 16 ? 0xFF0000FFu : 0xFFFF0000u);
        icon->images.push_back(std::move(img));
    }
    PixelBox big(20, 20, RGB(0, 0, 0), 2);
    big.dc.DrawIconEx(2, 2, icon.get(), 16, 16);
    EXPECT_EQ(big.At(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(big.At(35, 35), RGB(0, 0, 255));
    EXPECT_EQ(big.At(36, 36), RGB(0, 0, 0));
    EXPECT_EQ(big.At(3, 3), RGB(0, 0, 0));
}
