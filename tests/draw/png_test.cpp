// PNG encoding: what is written decodes, with libpng, to the same pixels.
#include "platform/draw/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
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

Decoded DecodeFile(const std::string& path) {
    png_image image;
    return Decode(image, [&](png_image& i) { return png_image_begin_read_from_file(&i, path.c_str()); });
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

// What the file should give back: opaque pictures lose the top byte.
std::vector<COLORREF> Expected(const std::vector<COLORREF>& in, gdi::PngAlpha alpha) {
    std::vector<COLORREF> out = in;
    if (alpha == gdi::PngAlpha::None)
        for (COLORREF& c : out) c = (c & 0x00FFFFFFu) | 0xFF000000u;
    return out;
}

class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/png_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string m_dir;
};

}  // namespace

TEST_F(PngFiles, PixelsComeBackAsWritten) {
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
        const std::string path = m_dir + "/p.png";
        const gdi::PngStatus written = gdi::WritePng(path, pixels.data(), c.width, c.height, c.alpha);
        ASSERT_TRUE(written) << what << ": " << written.error;

        std::vector<unsigned char> memory;
        ASSERT_TRUE(gdi::EncodePng(pixels.data(), c.width, c.height, c.alpha, memory)) << what;
        for (const Decoded& d : {DecodeFile(path), DecodeMemory(memory)}) {
            ASSERT_EQ(d.error, "") << what;
            EXPECT_EQ(d.width, c.width) << what;
            EXPECT_EQ(d.height, c.height) << what;
            EXPECT_EQ(d.hasAlpha, c.alpha == gdi::PngAlpha::Coverage) << what;
            EXPECT_EQ(d.pixels, Expected(pixels, c.alpha)) << what;
        }
    }
}

TEST_F(PngFiles, BitmapIsWrittenAsItsPixels) {
    gdi::BitmapObject bmp;
    bmp.width = 5;
    bmp.height = 4;
    bmp.bits = RandomPixels(5, 4, 99);
    for (COLORREF& c : bmp.bits) c &= 0x00FFFFFF;  // a bitmap's top byte is 0
    const std::string path = m_dir + "/b.png";
    ASSERT_TRUE(gdi::WritePng(path, &bmp, gdi::PngAlpha::None));
    const Decoded d = DecodeFile(path);
    EXPECT_EQ(d.pixels, Expected(bmp.bits, gdi::PngAlpha::None));
}

// Failures come back as messages naming the file, and leave no file.
TEST_F(PngFiles, FailuresAreReportedAndLeaveNothing) {
    const std::vector<COLORREF> pixels = RandomPixels(4, 4, 5);
    const std::string missing = m_dir + "/no/such/folder/p.png";
    gdi::PngStatus s = gdi::WritePng(missing, pixels.data(), 4, 4, gdi::PngAlpha::None);
    EXPECT_EQ(s.error, missing + ": No such file or directory");

    const std::string empty = m_dir + "/empty.png";
    s = gdi::WritePng(empty, pixels.data(), 0, 4, gdi::PngAlpha::None);
    EXPECT_EQ(s.error, empty + ": no picture to encode (0 x 4 pixels)");
    EXPECT_FALSE(std::filesystem::exists(empty));
    s = gdi::WritePng(empty, static_cast<HBITMAP>(nullptr), gdi::PngAlpha::None);
    EXPECT_FALSE(s);
    EXPECT_FALSE(std::filesystem::exists(empty));

    // A full device: the write fails and the file is removed.
    if (access("/dev/full", W_OK) == 0) {
        const std::string link = m_dir + "/full.png";
        std::filesystem::create_symlink("/dev/full", link);
        s = gdi::WritePng(link, pixels.data(), 4, 4, gdi::PngAlpha::None);
        EXPECT_EQ(s.error, link + ": No space left on device");
    }
}
