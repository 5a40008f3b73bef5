// Private to the drawing layer: where a context draws and the innermost
// pixel writes that every raster operation ends in.
//
// Coordinates: "logical" is what callers pass to CDC; "target" is pixels of
// the bitmap drawn into (logical + origin). Every routine clips first: it
// turns its rectangle into target pixels, intersects it with Canvas::clip
// and returns early when nothing is left. Helpers below marked "callers clip"
// trust their arguments.
#pragma once

#include <algorithm>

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

// Where a context draws right now.
struct Canvas {
    BitmapObject* bmp = nullptr;
    POINT org{};   // logical (0,0) in target pixels
    RECT clip{};   // target pixels: the context's clip within the bitmap

    bool Empty() const { return !bmp || IsRectEmpty(&clip); }
    bool Inside(int x, int y) const {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
    RECT ToTarget(RECT r) const {
        OffsetRect(&r, org.x, org.y);
        return r;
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
