// Icons: choosing an image by size and drawing it blended over the context.
// Image pixels carry their coverage in the top byte (0 transparent, 255 opaque).

#include <vector>

#include "icon.h"
#include "raster.h"

namespace {

constexpr int kIconSize = 32;  // the system icon size (SM_CXICON, SM_CYICON)

int ImageSize(const gdi::BitmapObject& b) { return std::max(b.width, b.height); }

// dst = src over dst, src given premultiplied by its coverage `a`.
inline COLORREF Over(COLORREF dst, unsigned r, unsigned g, unsigned b, unsigned a) {
    const unsigned na = 255 - a;
    auto ch = [&](unsigned premul, int shift) {
        const unsigned d = (dst >> shift) & 0xFF;
        return std::min(255u, premul + (d * na + 127) / 255) << shift;
    };
    return ch(r, 0) | ch(g, 8) | ch(b, 16);
}

}  // namespace

namespace gdi {

const BitmapObject* IconImage(HICON icon, int size) {
    if (!icon) return nullptr;
    const BitmapObject* best = nullptr;    // smallest not smaller than size
    const BitmapObject* largest = nullptr;
    for (const auto& img : icon->images) {
        if (!img || img->width <= 0 || img->height <= 0) continue;
        const int s = ImageSize(*img);
        if (s >= size && (!best || s < ImageSize(*best))) best = img.get();
        if (!largest || s > ImageSize(*largest)) largest = img.get();
    }
    return best ? best : largest;
}

}  // namespace gdi

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return DrawIconEx(x, y, icon, kIconSize, kIconSize); }

// The image is scaled by averaging the source pixels under each target
// pixel (premultiplied by coverage), then blended over the context.
BOOL CDC::DrawIconEx(int x, int y, HICON icon, int cx, int cy) {
    if (!m_hDC || !icon) return FALSE;
    if (cx <= 0) cx = kIconSize;
    if (cy <= 0) cy = kIconSize;
    // At scale s the picture is s times as large in device pixels: the
    // image of that size is taken, not a smaller one enlarged.
    const gdi::Canvas c = gdi::CanvasOf(m_hDC);
    const gdi::BitmapObject* img = gdi::IconImage(icon, std::max(cx, cy) * c.scale);
    if (!img) return FALSE;
    RECT box = c.ToTarget(RECT{x, y, x + cx, y + cy});
    RECT visible;
    if (c.Empty() || !IntersectRect(&visible, &box, &c.clip)) return TRUE;
    cx = box.right - box.left;
    cy = box.bottom - box.top;

    const int sw = img->width, sh = img->height;
    for (int ty = visible.top; ty < visible.bottom; ++ty) {
        const int j = ty - box.top;
        const int sy0 = static_cast<int>(static_cast<long long>(j) * sh / cy);
        const int sy1 = std::max(sy0 + 1, static_cast<int>((static_cast<long long>(j + 1) * sh + cy - 1) / cy));
        COLORREF* row = c.bmp->row(ty);
        for (int tx = visible.left; tx < visible.right; ++tx) {
            const int i = tx - box.left;
            const int sx0 = static_cast<int>(static_cast<long long>(i) * sw / cx);
            const int sx1 = std::max(sx0 + 1, static_cast<int>((static_cast<long long>(i + 1) * sw + cx - 1) / cx));
            unsigned r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = sy0; sy < sy1 && sy < sh; ++sy) {
                const COLORREF* src = img->bits.data() + static_cast<size_t>(sy) * sw;
                for (int sx = sx0; sx < sx1 && sx < sw; ++sx) {
                    const COLORREF p = src[sx];
                    const unsigned pa = p >> 24;
                    r += (p & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += ((p >> 16) & 0xFF) * pa;
                    a += pa;
                    ++n;
                }
            }
            if (n == 0 || a == 0) continue;
            const unsigned div = 255 * n;
            gdi::WritePixel(row[tx], Over(row[tx], (r + div / 2) / div, (g + div / 2) / div, (b + div / 2) / div, (a + n / 2) / n),
                            gdi::Rop::Copy);
        }
    }
    gdi::MarkDirty(c.bmp, visible);
    return TRUE;
}
