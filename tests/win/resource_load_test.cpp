// The .bmp and .ico readers on small hand-made files.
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

namespace {

// ------------------------------------------------------ hand-made .bmp files

class Bytes {
public:
    Bytes& U8(unsigned v) { data.push_back(static_cast<unsigned char>(v)); return *this; }
    Bytes& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Add(const Bytes& b) { data.insert(data.end(), b.data.begin(), b.data.end()); return *this; }
    std::vector<unsigned char> data;
};

// Pixels are given top row first as 0xAABBGGRR (alpha on top, red lowest).
using Rows = std::vector<std::vector<uint32_t>>;

Bytes InfoHeader(int width, int storedHeight, int bits, uint32_t compression = 0) {
    Bytes b;
    b.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(storedHeight));
    b.U16(1).U16(bits).U32(compression);
    for (int i = 0; i < 5; ++i) b.U32(0);
    return b;
}

// Colour rows in the stored order, each padded to 4 bytes.
Bytes PixelRows(const Rows& rows, int bits, bool bottomUp) {
    Bytes b;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[bottomUp ? rows.size() - 1 - i : i];
        size_t written = 0;
        for (uint32_t c : row) {
            b.U8(c >> 16 & 0xFF).U8(c >> 8 & 0xFF).U8(c & 0xFF);
            written += 3;
            if (bits == 32) { b.U8(c >> 24); ++written; }
        }
        for (; written % 4 != 0; ++written) b.U8(0);
    }
    return b;
}

Bytes BmpFile(const Rows& rows, int bits, bool bottomUp, uint32_t compression = 0, const Bytes& extra = {}) {
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    const Bytes pixels = PixelRows(rows, bits, bottomUp);
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(extra.data.size());
    Bytes f;
    f.U8('B').U8('M').U32(offset + static_cast<uint32_t>(pixels.data.size())).U32(0).U32(offset);
    f.Add(InfoHeader(width, bottomUp ? height : -height, bits, compression)).Add(extra).Add(pixels);
    return f;
}

std::vector<COLORREF> Loaded(const Bytes& file, int* width, int* height) {
    HBITMAP bitmap = LoadBitmapFromMemory(file.data.data(), file.data.size());
    if (bitmap == nullptr) return {};
    *width = bitmap->width;
    *height = bitmap->height;
    std::vector<COLORREF> bits = bitmap->bits;
    DeleteObject(bitmap);
    return bits;
}

TEST(BmpReader, ReadsRowOrderPaddingAndDepth) {
    // 3 pixels a row: 24-bit rows take 9 bytes and are padded to 12.
    const Rows rows = {{RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)},
                       {RGB(10, 11, 12), RGB(13, 14, 15), RGB(16, 17, 18)}};
    Rows withAlpha = rows;
    for (auto& row : withAlpha)
        for (auto& c : row) c |= 0x80000000u;  // alpha bytes are dropped
    Bytes standardMasks;
    standardMasks.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"24-bit bottom-up", BmpFile(rows, 24, true)},
        {"24-bit top-down", BmpFile(rows, 24, false)},
        {"32-bit bottom-up", BmpFile(withAlpha, 32, true)},
        {"32-bit with the plain colour masks", BmpFile(withAlpha, 32, true, 3, standardMasks)},
    };
    const std::vector<COLORREF> expected = {RGB(1, 2, 3),    RGB(4, 5, 6),    RGB(7, 8, 9),
                                            RGB(10, 11, 12), RGB(13, 14, 15), RGB(16, 17, 18)};
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(Loaded(c.file, &width, &height), expected) << c.what;
        EXPECT_EQ(width, 3) << c.what;
        EXPECT_EQ(height, 2) << c.what;
    }
}

TEST(BmpReader, RefusesWhatItCannotRead) {
    const Rows rows = {{RGB(1, 2, 3), RGB(4, 5, 6)}, {RGB(7, 8, 9), RGB(10, 11, 12)}};
    const Bytes good = BmpFile(rows, 24, true);
    auto changed = [&](size_t at, unsigned char value) {
        Bytes b = good;
        b.data[at] = value;
        return b;
    };
    auto cut = [&](size_t length) {
        Bytes b = good;
        b.data.resize(length);
        return b;
    };
    Bytes otherMasks;
    otherMasks.U32(0x000000FF).U32(0x0000FF00).U32(0x00FF0000);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", Bytes{}},
        {"not BM", changed(0, 'X')},
        {"8 bits per pixel", changed(14 + 14, 8)},
        {"run-length compressed", changed(14 + 16, 1)},
        {"zero width", changed(14 + 4, 0)},
        {"two planes", changed(14 + 12, 2)},
        {"pixels cut short", cut(good.data.size() - 1)},
        {"header cut short", cut(30)},
        {"pixel offset past the end", changed(10 + 1, 0xFF)},
        {"32-bit with other colour masks", BmpFile(rows, 32, true, 3, otherMasks)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadBitmapFromMemory(c.file.data.data(), c.file.data.size()), nullptr) << c.what;
}

// ------------------------------------------------------ hand-made .ico files

// One entry: colour rows and the AND mask (true = transparent), bottom-up.
Bytes IconImage(const Rows& rows, int bits, const std::vector<std::vector<bool>>& mask) {
    const int n = static_cast<int>(rows.size());
    Bytes b = InfoHeader(n, 2 * n, bits);
    b.Add(PixelRows(rows, bits, true));
    for (int y = n - 1; y >= 0; --y) {
        std::vector<unsigned> row((n + 31) / 32 * 4, 0);
        for (int x = 0; x < n; ++x)
            if (mask[y][x]) row[x / 8] |= 0x80u >> (x % 8);
        for (unsigned v : row) b.U8(v);
    }
    return b;
}

Bytes PngStream() {
    Bytes b;
    for (unsigned v : {0x89u, 'P' + 0u, 'N' + 0u, 'G' + 0u, '\r' + 0u, '\n' + 0u, 0x1Au, '\n' + 0u}) b.U8(v);
    for (int i = 0; i < 32; ++i) b.U8(0);
    return b;
}

struct Entry {
    int size;
    int bits;
    Bytes image;
};

Bytes IcoFile(const std::vector<Entry>& entries, unsigned type = 1) {
    Bytes f;
    f.U16(0).U16(type).U16(static_cast<unsigned>(entries.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (const Entry& e : entries) {
        f.U8(e.size & 0xFF).U8(e.size & 0xFF).U8(0).U8(0).U16(1).U16(e.bits);
        f.U32(static_cast<uint32_t>(e.image.data.size())).U32(offset);
        offset += static_cast<uint32_t>(e.image.data.size());
    }
    for (const Entry& e : entries) f.Add(e.image);
    return f;
}

std::unique_ptr<ICONOBJ> ReadIcon(const Bytes& file) { return LoadIconFromMemory(file.data.data(), file.data.size()); }

const std::vector<std::vector<bool>> kOpaque2 = {{false, false}, {false, false}};
const std::vector<std::vector<bool>> kCorner2 = {{true, false}, {false, false}};  // top-left see-through

TEST(IcoReader, KeepsStraightColourAndCoverage) {
    const Rows small = {{0x00000000u, 0x80102030u}, {0xFF405060u, 0xFF708090u}};
    Rows large(4, std::vector<uint32_t>(4, 0xFF0000FFu));
    const std::vector<std::vector<bool>> open4(4, std::vector<bool>(4, false));
    const auto icon = ReadIcon(IcoFile({{4, 32, IconImage(large, 32, open4)}, {2, 32, IconImage(small, 32, kCorner2)}}));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->images.size(), 2u);
    const gdi::BitmapObject* two = icon->images[0]->width == 2 ? icon->images[0].get() : icon->images[1].get();
    const gdi::BitmapObject* four = icon->images[0]->width == 4 ? icon->images[0].get() : icon->images[1].get();
    EXPECT_EQ(two->bits, (std::vector<COLORREF>{0x00000000u, 0x80102030u, 0xFF405060u, 0xFF708090u}));
    EXPECT_EQ(four->height, 4);
    EXPECT_EQ(four->bits, std::vector<COLORREF>(16, 0xFF0000FFu));
}

TEST(IcoReader, MaskGivesCoverageWhenThereIsNoAlpha) {
    const Rows noAlpha = {{RGB(1, 2, 3), RGB(4, 5, 6)}, {RGB(7, 8, 9), RGB(10, 11, 12)}};
    const std::vector<COLORREF> expected = {0, 0xFF000000u | RGB(4, 5, 6), 0xFF000000u | RGB(7, 8, 9),
                                            0xFF000000u | RGB(10, 11, 12)};
    for (int bits : {24, 32}) {
        const auto icon = ReadIcon(IcoFile({{2, bits, IconImage(noAlpha, bits, kCorner2)}}));
        ASSERT_NE(icon, nullptr) << bits;
        ASSERT_EQ(icon->images.size(), 1u);
        EXPECT_EQ(icon->images[0]->bits, expected) << bits << "-bit";
    }
}

TEST(IcoReader, OfTwoEntriesOfOneSizeTheDeeperWins) {
    const Rows rows = {{0xFF010203u, 0xFF010203u}, {0xFF010203u, 0xFF010203u}};
    const Rows plain = {{RGB(9, 9, 9), RGB(9, 9, 9)}, {RGB(9, 9, 9), RGB(9, 9, 9)}};
    const auto icon = ReadIcon(IcoFile({{2, 24, IconImage(plain, 24, kOpaque2)}, {2, 32, IconImage(rows, 32, kOpaque2)}}));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->images.size(), 1u);
    EXPECT_EQ(icon->images[0]->bits[0], 0xFF010203u);
}

TEST(IcoReader, SkipsEntriesItCannotReadAndRefusesFilesWithoutAny) {
    const Rows rows = {{0xFF010203u, 0xFF040506u}, {0xFF070809u, 0xFF0A0B0Cu}};
    const Entry good{2, 32, IconImage(rows, 32, kOpaque2)};
    const Entry png{16, 32, PngStream()};
    Entry cut = good;
    cut.image.data.resize(40 + 8);  // header and one row of colour only

    const auto mixed = ReadIcon(IcoFile({png, good}));
    ASSERT_NE(mixed, nullptr) << "PNG entry next to a bitmap entry";
    ASSERT_EQ(mixed->images.size(), 1u);
    EXPECT_EQ(mixed->images[0]->width, 2);

    Bytes pastTheEnd = IcoFile({good});
    pastTheEnd.data[6 + 12 + 1] = 0x7F;  // offset of the only entry
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", Bytes{}},
        {"only PNG entries", IcoFile({png})},
        {"a cursor file", IcoFile({good}, 2)},
        {"no entries", IcoFile({})},
        {"image cut short", IcoFile({cut})},
        {"entry offset past the end", pastTheEnd},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadIcon(c.file), nullptr) << c.what;
}

}  // namespace
