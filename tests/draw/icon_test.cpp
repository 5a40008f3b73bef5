// Icons: the image picked for a size, and drawing blended by coverage.

#include "pixels.h"
#include "platform/draw/icon.h"

namespace {

std::unique_ptr<ICONOBJ> IconOfSizes(std::initializer_list<int> sizes) {
    auto icon = std::make_unique<ICONOBJ>();
    for (int s : sizes) {
        auto img = std::make_unique<gdi::BitmapObject>();
        img->width = img->height = s;
        img->bits.assign(static_cast<size_t>(s) * s, 0xFF000000u | static_cast<COLORREF>(s));
        icon->images.push_back(std::move(img));
    }
    return icon;
}

}  // namespace

TEST(IconImage, SmallestNotSmallerElseTheLargest) {
    const auto icon = IconOfSizes({48, 16, 32, 256});
    struct Case {
        int want, got;
    };
    for (const Case& k : {Case{16, 16}, Case{1, 16}, Case{20, 32}, Case{32, 32}, Case{33, 48}, Case{100, 256},
                          Case{300, 256}}) {
        const gdi::BitmapObject* img = gdi::IconImage(icon.get(), k.want);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, k.got) << "asked for " << k.want;
    }
    ICONOBJ empty;
    EXPECT_EQ(gdi::IconImage(&empty, 32), nullptr);
    EXPECT_EQ(gdi::IconImage(nullptr, 32), nullptr);
}

TEST(DrawIcon, DrawsThe32PixelImageBlendedByCoverage) {
    auto icon = std::make_unique<ICONOBJ>();
    auto img = std::make_unique<gdi::BitmapObject>();
    img->width = img->height = 32;
    img->bits.assign(32 * 32, 0);                 // transparent
    img->bits[0] = 0xFF0000FFu;                   // opaque red at (0,0)
    img->bits[1] = 0x800000FFu;                   // half red at (1,0)
    img->bits[31 * 32 + 31] = 0xFFFF0000u;        // opaque blue at (31,31)
    icon->images.push_back(std::move(img));
    PixelBox box(40, 40, RGB(0, 0, 0));
    EXPECT_TRUE(box.dc.DrawIcon(3, 4, icon.get()));
    EXPECT_EQ(box.At(3, 4), RGB(255, 0, 0));
    EXPECT_EQ(box.At(4, 4), RGB(128, 0, 0));
    EXPECT_EQ(box.At(34, 35), RGB(0, 0, 255));
    EXPECT_EQ(box.At(5, 4), RGB(0, 0, 0));
    EXPECT_EQ(box.At(35, 36), RGB(0, 0, 0));
    for (COLORREF c : box.Bits()->bits) EXPECT_EQ(c >> 24, 0u) << "coverage byte leaked into the bitmap";
}

TEST(DrawIconEx, ScalesToTheRequestedSize) {
    auto icon = std::make_unique<ICONOBJ>();
    auto img = std::make_unique<gdi::BitmapObject>();
    img->width = img->height = 32;
    // Left half opaque white, right half transparent.
    img->bits.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) img->bits[y * 32 + x] = x < 16 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    icon->images.push_back(std::move(img));
    PixelBox box(20, 20, RGB(0, 0, 0));
    box.dc.DrawIconEx(2, 2, icon.get(), 16, 16);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool white = x >= 2 && x < 10 && y >= 2 && y < 18;
            EXPECT_EQ(box.At(x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0)) << "(" << x << "," << y << ")";
        }
}
