// Reading the .bmp and .ico file images of the resource table into drawing
// objects.
//
// Sections:
//   1. little-endian reader
//   2. device-independent bitmap header and rows (shared by .bmp and .ico)
//   3. .bmp files
//   4. .ico files
//   5. resource lookups
//
// File layout reminders (all fields little-endian):
//   .bmp  "BM", u32 file size, u32 reserved, u32 offset of the pixels; then the
//         info header (u32 size >= 40, i32 width, i32 height (< 0: top-down),
//         u16 planes, u16 bits per pixel, u32 compression, ...)
//   .ico  u16 0, u16 1, u16 count; count entries of 16 bytes (u8 width,
//         u8 height (0 means 256), u8 colours, u8 0, u16 planes, u16 bits,
//         u32 bytes, u32 offset); each image is either a PNG stream or an info
//         header with twice the height, the colour rows and then the AND mask
//         (1 bit per pixel, 1 = transparent), both bottom-up
//   rows  padded to a multiple of 4 bytes; pixels stored blue, green, red(, alpha)
#include "resource_load.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "resource_table.h"

namespace {

// ------------------------------------------------- 1. little-endian reader

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    // True when [offset, offset + length) lies inside the data.
    bool Has(uint64_t offset, uint64_t length) const {
        return m_data != nullptr && offset <= m_size && length <= m_size - offset;
    }
    uint8_t U8(size_t at) const { return m_data[at]; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(m_data[at] | m_data[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(m_data[at]) | static_cast<uint32_t>(m_data[at + 1]) << 8 |
               static_cast<uint32_t>(m_data[at + 2]) << 16 | static_cast<uint32_t>(m_data[at + 3]) << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    const unsigned char* At(size_t at) const { return m_data + at; }
    size_t Size() const { return m_size; }

private:
    const unsigned char* m_data;
    size_t m_size;
};

// ------------------------------- 2. device-independent bitmap header and rows

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;        // uncompressed
constexpr uint32_t kBitfields = 3;  // uncompressed with colour masks
// Large enough for any picture we carry, small enough that sizes never overflow.
constexpr int32_t kMaxSide = 1 << 14;

struct DibHeader {
    uint32_t headerSize = 0;
    int width = 0;
    int height = 0;          // as stored: negative for top-down rows
    int bitCount = 0;
    uint32_t compression = 0;
};

bool ReadDibHeader(const Reader& in, size_t at, DibHeader* h) {
    if (!in.Has(at, kInfoHeaderSize)) return false;
    h->headerSize = in.U32(at);
    h->width = in.I32(at + 4);
    h->height = in.I32(at + 8);
    h->bitCount = in.U16(at + 14);
    h->compression = in.U32(at + 16);
    const int planes = in.U16(at + 12);
    return h->headerSize >= kInfoHeaderSize && in.Has(at, h->headerSize) && planes == 1 &&
           h->width > 0 && h->width <= kMaxSide && h->height != 0 && h->height >= -kMaxSide &&
           h->height <= kMaxSide;
}

// Bytes in one stored row of `width` pixels at `bits` per pixel.
uint64_t RowStride(int width, int bits) { return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4; }

// Blue, green, red bytes of one 24- or 32-bit pixel as a COLORREF (top byte 0).
COLORREF PixelColour(const unsigned char* p) { return RGB(p[2], p[1], p[0]); }

// ------------------------------------------------------------ 3. .bmp files

// The masks of a 32-bit bitfields image must be the plain blue-green-red
// order; anything else is a layout we do not carry.
bool PlainMasks(const Reader& in, size_t headerAt, const DibHeader& h) {
    const size_t masksAt = h.headerSize >= 52 ? headerAt + 40 : headerAt + h.headerSize;
    if (!in.Has(masksAt, 12)) return false;
    return in.U32(masksAt) == 0x00FF0000 && in.U32(masksAt + 4) == 0x0000FF00 &&
           in.U32(masksAt + 8) == 0x000000FF;
}

}  // namespace

HBITMAP LoadBitmapFromMemory(const unsigned char* data, size_t size) {
    const Reader in(data, size);
    constexpr size_t kFileHeaderSize = 14;
    if (!in.Has(0, kFileHeaderSize) || in.U8(0) != 'B' || in.U8(1) != 'M') return nullptr;
    const uint32_t pixelsAt = in.U32(10);

    DibHeader h;
    if (!ReadDibHeader(in, kFileHeaderSize, &h)) return nullptr;
    const bool plain = h.compression == kRgb ||
                       (h.compression == kBitfields && h.bitCount == 32 && PlainMasks(in, kFileHeaderSize, h));
    if (!plain || (h.bitCount != 24 && h.bitCount != 32)) return nullptr;

    const int width = h.width;
    const int height = h.height < 0 ? -h.height : h.height;
    const uint64_t stride = RowStride(width, h.bitCount);
    if (!in.Has(pixelsAt, stride * static_cast<uint64_t>(height))) return nullptr;

    auto* bitmap = new gdi::BitmapObject;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bits.resize(static_cast<size_t>(width) * height);
    const int bytesPerPixel = h.bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const int stored = h.height < 0 ? y : height - 1 - y;  // bottom-up unless the height is negative
        const unsigned char* src = in.At(pixelsAt + stored * stride);
        COLORREF* dst = bitmap->row(y);
        for (int x = 0; x < width; ++x) dst[x] = PixelColour(src + x * bytesPerPixel);
    }
    return bitmap;
}

// ------------------------------------------------------------ 4. .ico files

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One icon image from the entry's bytes [at, at + length); null when the entry
// is PNG or a layout we do not read.
std::unique_ptr<gdi::BitmapObject> ReadIconImage(const Reader& in, size_t at, size_t length, int* bitCount) {
    const Reader entry(in.At(at), length);
    if (entry.Has(0, sizeof kPngSignature) && std::memcmp(entry.At(0), kPngSignature, sizeof kPngSignature) == 0)
        return nullptr;

    DibHeader h;
    // The stored height covers the colour rows and the mask rows; rows are bottom-up.
    if (!ReadDibHeader(entry, 0, &h) || h.compression != kRgb || h.height <= 0 || h.height % 2 != 0)
        return nullptr;
    if (h.bitCount != 24 && h.bitCount != 32) return nullptr;
    const int width = h.width;
    const int height = h.height / 2;
    const uint64_t stride = RowStride(width, h.bitCount);
    const uint64_t maskStride = RowStride(width, 1);
    const uint64_t colourAt = h.headerSize;
    const uint64_t maskAt = colourAt + stride * height;
    if (!entry.Has(colourAt, stride * height)) return nullptr;
    // A 32-bit image carries its coverage in the alpha bytes; its mask may be missing.
    const bool hasMask = entry.Has(maskAt, maskStride * height);
    if (h.bitCount == 24 && !hasMask) return nullptr;

    auto image = std::make_unique<gdi::BitmapObject>();
    image->width = width;
    image->height = height;
    image->bits.resize(static_cast<size_t>(width) * height);
    bool anyAlpha = false;
    const int bytesPerPixel = h.bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = entry.At(colourAt + (height - 1 - y) * stride);
        COLORREF* dst = image->row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = src + x * bytesPerPixel;
            const BYTE alpha = h.bitCount == 32 ? p[3] : 0;
            anyAlpha = anyAlpha || alpha != 0;
            dst[x] = PixelColour(p) | static_cast<COLORREF>(alpha) << 24;
        }
    }
    // Without any alpha (24-bit, or an old 32-bit icon) the mask gives the coverage.
    if (!anyAlpha && hasMask) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* mask = entry.At(maskAt + (height - 1 - y) * maskStride);
            COLORREF* dst = image->row(y);
            for (int x = 0; x < width; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                dst[x] = transparent ? 0 : (dst[x] | 0xFF000000u);
            }
        }
    }
    *bitCount = h.bitCount;
    return image;
}

}  // namespace

std::unique_ptr<ICONOBJ> LoadIconFromMemory(const unsigned char* data, size_t size) {
    const Reader in(data, size);
    constexpr size_t kDirSize = 6;
    constexpr size_t kEntrySize = 16;
    if (!in.Has(0, kDirSize) || in.U16(0) != 0 || in.U16(2) != 1) return nullptr;
    const int count = in.U16(4);
    if (!in.Has(kDirSize, static_cast<uint64_t>(count) * kEntrySize)) return nullptr;

    // One image per width: of entries with the same width the deepest wins.
    std::map<int, std::pair<int, std::unique_ptr<gdi::BitmapObject>>> bySize;
    for (int i = 0; i < count; ++i) {
        const size_t e = kDirSize + i * kEntrySize;
        const uint32_t length = in.U32(e + 8);
        const uint32_t offset = in.U32(e + 12);
        if (!in.Has(offset, length)) continue;
        int bits = 0;
        auto image = ReadIconImage(in, offset, length, &bits);
        if (!image) continue;
        auto& slot = bySize[image->width];
        if (!slot.second || bits > slot.first) slot = {bits, std::move(image)};
    }
    if (bySize.empty()) return nullptr;
    auto icon = std::make_unique<ICONOBJ>();
    for (auto& [width, entry] : bySize) icon->images.push_back(std::move(entry.second));
    return icon;
}

// ------------------------------------------------------ 5. resource lookups

HBITMAP LoadBitmapResource(UINT id) {
    const win::ImageResource* image = win::FindBitmapResource(id);
    return image ? LoadBitmapFromMemory(image->data, image->size) : nullptr;
}

BOOL LoadBitmapInto(CBitmap& bitmap, UINT id, int scale) {
    if (bitmap.GetSafeHandle() != nullptr) return FALSE;
    HBITMAP loaded = LoadBitmapResource(id);
    if (!loaded) return FALSE;
    const win::ImageResource* image = win::FindBitmapResource(id);
    scale = gdi::ClampScale(scale);
    if (scale == 1 || !image->draw) return bitmap.Attach(loaded);
    // The file image gives the size; the drawing gives the pixels.
    const int width = loaded->width, height = loaded->height;
    DeleteObject(loaded);
    if (!bitmap.CreateBitmap(width, height, scale)) return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HBITMAP old = dc.SelectObject(&bitmap);
    image->draw(dc);
    dc.SelectObject(old);
    return TRUE;
}

HICON AfxLoadIcon(UINT id) {
    // Loaded once per id and kept: every window and dialog shares the handle.
    // Never destroyed, so that windows torn down during exit still find it.
    static auto* loaded = new std::map<UINT, std::unique_ptr<ICONOBJ>>;
    auto found = loaded->find(id);
    if (found != loaded->end()) return found->second.get();
    const win::ImageResource* image = win::FindIconResource(id);
    std::unique_ptr<ICONOBJ> icon = image ? LoadIconFromMemory(image->data, image->size) : nullptr;
    if (!icon) return nullptr;
    return loaded->emplace(id, std::move(icon)).first->second.get();
}
