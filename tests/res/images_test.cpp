// The embedded pictures (grid bitmap, icon) as the program loads them from
// its resource table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/icon.h"
#include "platform/win/resource_load.h"
#include "res/grid_picture.h"

namespace {

// ------------------------------------------------------------ the grid bitmap

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(166, 166, 166);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// What a row or column index of the grid holds: black at the half units and the
// three-pixel axes, grey every 25 pixels from 0 (no line at 499), else nothing.
COLORREF LineAt(int i) {
    static const std::set<int> black = {125, 249, 250, 251, 375};
    if (black.count(i)) return kBlack;
    return i % 25 == 0 ? kGrey : kWhite;
}

COLORREF Expected(int x, int y) {
    const COLORREF a = LineAt(x), b = LineAt(y);
    if (a == kBlack || b == kBlack) return kBlack;
    return a == kGrey || b == kGrey ? kGrey : kWhite;
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", c);
    return text;
}

// Where each label may be drawn: clear of the axes (249..251) and of each other.
struct LabelBox {
    const char* name;
    RECT box;  // right and bottom excluded
};
constexpr LabelBox kLeft{"-1.0 at the left end", {0, 252, 60, 272}};
constexpr LabelBox kRight{"1.0 at the right end", {440, 252, 500, 272}};
constexpr LabelBox kTop{"1.0 at the top", {252, 0, 300, 20}};
constexpr LabelBox kBottom{"-1.0 at the bottom", {252, 478, 310, 500}};
constexpr LabelBox kZero{"0 at the origin", {252, 252, 272, 272}};
constexpr LabelBox kLabels[] = {kLeft, kRight, kTop, kBottom, kZero};

bool InLabel(int x, int y) {
    return std::any_of(std::begin(kLabels), std::end(kLabels),
                       [&](const LabelBox& l) { return PtInRect(&l.box, POINT{x, y}); });
}

class GridBitmap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_.Attach(LoadBitmapResource(129)); }
    static void TearDownTestSuite() { grid_.DeleteObject(); }

    static COLORREF At(int x, int y) { return static_cast<HBITMAP>(grid_)->row(y)[x]; }

    // Bounds of the dark (text) pixels inside `box`; empty when there are none.
    static CRect Ink(const RECT& box) {
        CRect ink(box.right, box.bottom, box.left, box.top);
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const COLORREF c = At(x, y);
                if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
            }
        return ink;
    }

    static CBitmap grid_;
};
CBitmap GridBitmap::grid_;

TEST_F(GridBitmap, IsFiveHundredSquareWithPlainColours) {
    ASSERT_NE(grid_.GetSafeHandle(), nullptr);
    const HBITMAP bitmap = grid_;
    ASSERT_EQ(bitmap->width, 500);
    ASSERT_EQ(bitmap->height, 500);
    ASSERT_EQ(bitmap->bits.size(), 500u * 500u);
    const auto withTop = std::find_if(bitmap->bits.begin(), bitmap->bits.end(),
                                      [](COLORREF c) { return (c >> 24) != 0; });
    EXPECT_EQ(withTop, bitmap->bits.end()) << "pixel " << (withTop - bitmap->bits.begin()) << " has a top byte";
}

TEST_F(GridBitmap, Landmarks) {
    ASSERT_NE(grid_.GetSafeHandle(), nullptr);
    struct Case {
        int x, y;
        COLORREF colour;
        const char* what;
    };
    const Case cases[] = {
        {250, 250, kBlack, "origin"},
        {249, 110, kBlack, "vertical axis, left pixel"},
        {251, 110, kBlack, "vertical axis, right pixel"},
        {248, 110, kWhite, "left of the vertical axis"},
        {252, 110, kWhite, "right of the vertical axis"},
        {110, 249, kBlack, "horizontal axis, top pixel"},
        {110, 252, kWhite, "below the horizontal axis"},
        {0, 0, kGrey, "first lines at pixel 0"},
        {475, 475, kGrey, "last lines at 475"},
        {499, 110, kWhite, "no line at the right edge"},
        {110, 499, kWhite, "no line at the bottom edge"},
        {125, 10, kBlack, "half unit, left"},
        {375, 10, kBlack, "half unit, right"},
        {10, 125, kBlack, "half unit, top"},
        {10, 375, kBlack, "half unit, bottom"},
        {125, 25, kBlack, "black wins where it crosses grey"},
        {225, 10, kGrey, "0.1 unit left of the axis"},
        {12, 12, kWhite, "inside a cell"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(At(c.x, c.y)), Hex(c.colour)) << c.what << " at (" << c.x << ", " << c.y << ")";
}

// Outside the label boxes the picture is exactly the lines on white.
TEST_F(GridBitmap, EveryPixelOutsideTheLabelsIsGridOrWhite) {
    ASSERT_NE(grid_.GetSafeHandle(), nullptr);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            if (InLabel(x, y) || At(x, y) == Expected(x, y)) continue;
            if (wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) + ": expected " + Hex(Expected(x, y)) +
                        ", found " + Hex(At(x, y));
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
}

TEST_F(GridBitmap, LabelsSitAtTheEndsOfTheAxes) {
    ASSERT_NE(grid_.GetSafeHandle(), nullptr);
    for (const LabelBox& l : kLabels) EXPECT_FALSE(Ink(l.box).IsRectEmpty()) << "no text for " << l.name;
    const CRect left = Ink(kLeft.box), right = Ink(kRight.box);
    const CRect top = Ink(kTop.box), bottom = Ink(kBottom.box), zero = Ink(kZero.box);

    // Against the picture's edges...
    EXPECT_LE(left.left, 6) << kLeft.name;
    EXPECT_GE(right.right, 494) << kRight.name;
    EXPECT_LE(top.top, 8) << kTop.name;
    EXPECT_GE(bottom.bottom, 488) << kBottom.name;
    // ... and next to the origin.
    EXPECT_LE(zero.left, 258) << kZero.name;
    EXPECT_LE(zero.top, 262) << kZero.name;

    // The minus signs make the -1.0 labels wider than the 1.0 ones.
    EXPECT_GT(left.Width(), right.Width());
    EXPECT_GT(bottom.Width(), top.Width());
    EXPECT_LT(zero.Width(), right.Width());
}

// The embedded file is the drawing at scale 1; at scale 2 the drawing's
// lines are those of the file enlarged, and its labels are text rasterised
// at that scale, not the file's labels enlarged.
TEST_F(GridBitmap, IsTheDrawingAtScaleOneAndIsDrawnSharpAtScaleTwo) {
    ASSERT_NE(grid_.GetSafeHandle(), nullptr);
    CBitmap one;
    ASSERT_TRUE(LoadBitmapInto(one, 129, 1));
    EXPECT_EQ(static_cast<HBITMAP>(one)->bits, static_cast<HBITMAP>(grid_)->bits) << "the file image at scale 1";
    CBitmap drawn;
    drawn.CreateBitmap(500, 500);
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HBITMAP old = dc.SelectObject(&drawn);
        res::DrawGridPicture(dc);
        dc.SelectObject(old);
    }
    EXPECT_EQ(static_cast<HBITMAP>(drawn)->bits, static_cast<HBITMAP>(grid_)->bits)
        << "res/grid129.bmp is not the drawing: regenerate it with make_resources";

    CBitmap two;
    ASSERT_TRUE(LoadBitmapInto(two, 129, 2));
    EXPECT_EQ(two.GetSize().cx, 500);
    const HBITMAP big = two;
    ASSERT_EQ(big->width, 1000);
    ASSERT_EQ(big->scale, 2);
    int wrong = 0, labelDiffers = 0;
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x) {
            const bool same = big->row(y)[x] == At(x / 2, y / 2);
            if (InLabel(x / 2, y / 2)) labelDiffers += !same;
            else wrong += !same;
        }
    EXPECT_EQ(wrong, 0) << "lines not at twice their places and widths";
    EXPECT_GT(labelDiffers, 100) << "the labels are the scale-1 ones enlarged";
}

TEST(BitmapResource, LoadsIntoACBitmap) {
    CBitmap bitmap;
    ASSERT_TRUE(LoadBitmapInto(bitmap, 129));
    EXPECT_EQ(bitmap.GetSize().cx, 500);
    EXPECT_EQ(bitmap.GetSize().cy, 500);
    EXPECT_FALSE(LoadBitmapInto(bitmap, 129)) << "a CBitmap that holds an object is left alone";
}

TEST(BitmapResource, UnknownIdsGiveNothing) {
    EXPECT_EQ(LoadBitmapResource(130), nullptr);
    EXPECT_EQ(LoadBitmapResource(128), nullptr) << "128 is the icon, not a bitmap";
    CBitmap bitmap;
    EXPECT_FALSE(LoadBitmapInto(bitmap, 1));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
}

// ---------------------------------------------------------------- the icon

TEST(IconResource, HasEverySizeWithOpaqueMiddleAndSoftEdges) {
    const HICON icon = AfxLoadIcon(128);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(AfxLoadIcon(128), icon) << "icons are loaded once and shared";

    std::vector<int> sizes;
    for (const auto& image : icon->images) {
        const int n = image->width;
        sizes.push_back(n);
        ASSERT_EQ(image->height, n);
        ASSERT_EQ(image->bits.size(), static_cast<size_t>(n) * n);
        auto alpha = [&](int x, int y) { return image->row(y)[x] >> 24; };
        EXPECT_EQ(alpha(n / 2, n / 2), 255u) << n << " px: middle";
        EXPECT_EQ(alpha(n / 4, n / 2), 255u) << n << " px: left of the middle";
        EXPECT_EQ(alpha(0, 0), 0u) << n << " px: rounded corner";
        const auto soft = std::count_if(image->bits.begin(), image->bits.end(), [](COLORREF c) {
            return (c >> 24) != 0 && (c >> 24) != 255;
        });
        EXPECT_GT(soft, 0) << n << " px: anti-aliased edge";
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(IconResource, UnknownIdsGiveNothing) {
    EXPECT_EQ(AfxLoadIcon(129), nullptr) << "129 is the bitmap, not an icon";
    EXPECT_EQ(AfxLoadIcon(0), nullptr);
}

}  // namespace
