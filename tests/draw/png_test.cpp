// PNG encoding: what is encoded decodes, with libpng, to the same pixels.
#include "platform/draw/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>
#include <random>

namespace {

struct Decoded {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<COLORREF> pixels;  // 0xAABBGGRR
    std::string error;
};

// Decodes with libpng into RGBA, whatever the file's own format.
Decoded Decode(png_image& image, const std::function<int(png_image&)>& begin) {
    Decoded d;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!begin(image)) {
        d.error = image.message;
        return d;
    }
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        d.error = image.message;
        return d;
    }
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        d.pixels.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<COLORREF>(bytes[i + 3]) << 24);
    return d;
}

Decoded DecodeMemory(const std::vector<unsigned char>& png) {
    png_image image;
    return Decode(image, [&](png_image& i) { return png_image_begin_read_from_memory(&i, png.data(), png.size()); });
}

// Random pixels with every byte used, from a fixed seed.
std::vector<COLORREF> RandomPixels(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<COLORREF> p(static_cast<size_t>(width) * height);
    for (COLORREF& c : p) c = static_cast<COLORREF>(rng());
    return p;
}

// What decoding should give back: opaque pictures lose the top byte.
std::vector<COLORREF> Expected(const std::vector<COLORREF>& in, gdi::PngAlpha alpha) {
    std::vector<COLORREF> out = in;
    if (alpha == gdi::PngAlpha::None)
        for (COLORREF& c : out) c = (c & 0x00FFFFFFu) | 0xFF000000u;
    return out;
}

}  // namespace

TEST(Png, PixelsComeBackAsEncoded) {
    struct Case {
        int width, height;
        gdi::PngAlpha alpha;
    };
    const Case cases[] = {
        {1, 1, gdi::PngAlpha::None},    {1, 1, gdi::PngAlpha::Coverage},  {7, 3, gdi::PngAlpha::None},
        {3, 7, gdi::PngAlpha::Coverage}, {256, 256, gdi::PngAlpha::Coverage}, {655, 250, gdi::PngAlpha::None},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.alpha == gdi::PngAlpha::Coverage ? " RGBA" : " RGB");
        const std::vector<COLORREF> pixels = RandomPixels(c.width, c.height, seed++);
        std::vector<unsigned char> memory;
        ASSERT_TRUE(gdi::EncodePng(pixels.data(), c.width, c.height, c.alpha, memory)) << what;
        const Decoded d = DecodeMemory(memory);
        ASSERT_EQ(d.error, "") << what;
        EXPECT_EQ(d.width, c.width) << what;
        EXPECT_EQ(d.height, c.height) << what;
        EXPECT_EQ(d.hasAlpha, c.alpha == gdi::PngAlpha::Coverage) << what;
        EXPECT_EQ(d.pixels, Expected(pixels, c.alpha)) << what;
    }
}

TEST(Png, BitmapIsEncodedAsItsPixels) {
    gdi::BitmapObject bmp;
    bmp.width = 5;
    bmp.height = 4;
    bmp.bits = RandomPixels(5, 4, 99);
    for (COLORREF& c : bmp.bits) c &= 0x00FFFFFF;  // a bitmap's top byte is 0
    std::vector<unsigned char> memory;
    ASSERT_TRUE(gdi::EncodePng(&bmp, gdi::PngAlpha::None, memory));
    const Decoded d = DecodeMemory(memory);
    EXPECT_EQ(d.pixels, Expected(bmp.bits, gdi::PngAlpha::None));
}

// Nothing to encode is told, and leaves no bytes.
TEST(Png, NothingToEncodeIsReported) {
    const std::vector<COLORREF> pixels = RandomPixels(4, 4, 5);
    std::vector<unsigned char> memory{1, 2, 3};
    gdi::PngStatus s = gdi::EncodePng(pixels.data(), 0, 4, gdi::PngAlpha::None, memory);
    EXPECT_EQ(s.error, "no picture to encode (0 x 4 pixels)");
    EXPECT_TRUE(memory.empty());
    memory = {1, 2, 3};
    s = gdi::EncodePng(static_cast<HBITMAP>(nullptr), gdi::PngAlpha::None, memory);
    EXPECT_EQ(s.error, "no bitmap");
    EXPECT_TRUE(memory.empty());
}
