// Private to the drawing layer: where a context draws and the innermost
// pixel writes that every raster operation ends in.
//
// Coordinates: "logical" is what callers pass to CDC; "target" is device
// pixels of the bitmap drawn into (logical x scale + origin). Logical pixel
// (x, y) covers the scale-by-scale block of target pixels from
// (x * scale + org.x, y * scale + org.y). Every routine clips first: it
// turns its rectangle into target pixels, intersects it with Canvas::clip
// and returns early when nothing is left. Helpers below marked "callers clip"
// trust their arguments.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "dc.h"

namespace gdi {

enum class Rop { Copy, Or, Xor };

// The one place a raster operation meets a pixel.
inline void WritePixel(COLORREF& dst, COLORREF src, Rop rop) {
    switch (rop) {
    case Rop::Copy: dst = src; break;
    case Rop::Or: dst |= src; break;
    case Rop::Xor: dst ^= src; break;
    }
}

// A run of n pixels set to one colour; the same rule as WritePixel, with the
// switch taken once per run. Callers clip.
inline void WriteRun(COLORREF* dst, int n, COLORREF src, Rop rop) {
    switch (rop) {
    case Rop::Copy: std::fill_n(dst, n, src); break;
    case Rop::Or: for (int i = 0; i < n; ++i) dst[i] |= src; break;
    case Rop::Xor: for (int i = 0; i < n; ++i) dst[i] ^= src; break;
    }
}

// A logical coordinate in target pixels, kept within the int range (far
// off-surface values only need to stay off the surface).
inline LONG ScaleCoord(LONG v, int scale, LONG offset) {
    const int64_t t = int64_t{v} * scale + offset;
    return static_cast<LONG>(std::clamp<int64_t>(t, INT_MIN / 2, INT_MAX / 2));
}

// Division rounding toward minus infinity (b > 0).
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && (a < 0)); }

// Where a context draws right now.
struct Canvas {
    BitmapObject* bmp = nullptr;
    POINT org{};    // logical (0,0) in target pixels
    RECT clip{};    // target pixels: the context's clip within the bitmap
    int scale = 1;  // target pixels per logical pixel

    bool Empty() const { return !bmp || IsRectEmpty(&clip); }
    bool Inside(int x, int y) const {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
    // The target pixels a logical rectangle covers.
    RECT ToTarget(RECT r) const {
        if (scale == 1) {
            OffsetRect(&r, org.x, org.y);
            return r;
        }
        return RECT{ScaleCoord(r.left, scale, org.x), ScaleCoord(r.top, scale, org.y),
                    ScaleCoord(r.right, scale, org.x), ScaleCoord(r.bottom, scale, org.y)};
    }
    // The top-left target pixel of a logical pixel.
    POINT ToTarget(POINT p) const { return POINT{ScaleCoord(p.x, scale, org.x), ScaleCoord(p.y, scale, org.y)}; }
    // The logical rectangle that holds a target rectangle (rounded outward).
    RECT ToLogical(RECT r) const {
        auto down = [&](LONG v, LONG o) { return static_cast<LONG>(FloorDiv(int64_t{v} - o, scale)); };
        auto up = [&](LONG v, LONG o) { return static_cast<LONG>(-FloorDiv(-(int64_t{v} - o), scale)); };
        return RECT{down(r.left, org.x), down(r.top, org.y), up(r.right, org.x), up(r.bottom, org.y)};
    }
};

Canvas CanvasOf(const DeviceContext* dc);

// Fills r (target pixels) within the canvas clip and marks it dirty.
void FillTarget(const Canvas& c, RECT r, COLORREF color, Rop rop = Rop::Copy);

// Grows a rectangle to hold the pixel (x, y); used to collect what an
// operation touched before one MarkDirty call.
inline void Include(RECT& box, int x, int y) {
    if (IsRectEmpty(&box)) {
        box = RECT{x, y, x + 1, y + 1};
        return;
    }
    box.left = std::min<LONG>(box.left, x);
    box.top = std::min<LONG>(box.top, y);
    box.right = std::max<LONG>(box.right, x + 1);
    box.bottom = std::max<LONG>(box.bottom, y + 1);
}

}  // namespace gdi
