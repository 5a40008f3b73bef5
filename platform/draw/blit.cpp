// Moving blocks of pixels: ScrollDC within one context and BitBlt between
// two. Both work row by row with memmove/memcpy or one tight loop.
//
// Pixel rules:
//   ScrollDC  source = the scroll rectangle (what the context can read);
//             every pixel lands at +(dx, dy) and is kept only inside the clip
//             rectangle; pixels nothing lands on keep their content. At
//             scale s the move is s * (dx, dy) device pixels.
//   BitBlt    clipped on the source (its bitmap and clip) and on the
//             destination; SRCPAINT stores dest | src. Between bitmaps of
//             the same scale device pixels are copied one to one; otherwise
//             each destination pixel takes the source pixel under its
//             top-left corner (nearest below).

#include <cstring>
#include <vector>

#include "raster.h"

using gdi::Canvas;

namespace {

// Bounding box of `area` minus `covered` (both target pixels); the uncovered
// strip after a scroll, or all of `area` when the rest is not one strip.
RECT Uncovered(const RECT& area, const RECT& covered) {
    if (IsRectEmpty(&covered)) return area;
    RECT r = area;
    const bool fullRows = covered.left <= area.left && covered.right >= area.right;
    const bool fullCols = covered.top <= area.top && covered.bottom >= area.bottom;
    if (fullRows && covered.top <= area.top) r.top = covered.bottom;
    else if (fullRows && covered.bottom >= area.bottom) r.bottom = covered.top;
    else if (fullCols && covered.left <= area.left) r.left = covered.right;
    else if (fullCols && covered.right >= area.right) r.right = covered.left;
    if (IsRectEmpty(&r)) r = RECT{};
    return r;
}

}  // namespace

namespace gdi {

// Copies the logical block `to` of d from logical (xSrc, ySrc) of s, where
// the two scales differ: each device pixel of the destination takes the
// source device pixel at the same logical spot (rounded down). The bitmaps
// differ (a bitmap has one scale), so nothing overlaps.
static BOOL BlitScaled(const Canvas& d, const Canvas& s, RECT to, int xSrc, int ySrc, DWORD rop) {
    RECT target = d.ToTarget(to);
    if (!IntersectRect(&target, &target, &d.clip)) return TRUE;
    // Destination device pixel t -> source device pixel:
    //   s.org + xSrc * ss + floor((t - d.org - x * ds) * ss / ds)
    auto sourceOf = [](int t, LONG dOrg, LONG x, int ds, LONG sOrg, int xs, int ss) {
        return static_cast<int>(sOrg + int64_t{xs} * ss + FloorDiv((int64_t{t} - dOrg - int64_t{x} * ds) * ss, ds));
    };
    std::vector<int> columns(static_cast<size_t>(target.right - target.left));
    for (int tx = target.left; tx < target.right; ++tx)
        columns[tx - target.left] = sourceOf(tx, d.org.x, to.left, d.scale, s.org.x, xSrc, s.scale);
    RECT touched{};
    for (int ty = target.top; ty < target.bottom; ++ty) {
        const int sy = sourceOf(ty, d.org.y, to.top, d.scale, s.org.y, ySrc, s.scale);
        if (sy < s.clip.top || sy >= s.clip.bottom) continue;
        const COLORREF* in = s.bmp->row(sy);
        COLORREF* out = d.bmp->row(ty);
        for (int tx = target.left; tx < target.right; ++tx) {
            const int sx = columns[tx - target.left];
            if (sx < s.clip.left || sx >= s.clip.right) continue;
            WritePixel(out[tx], in[sx], rop == SRCCOPY ? Rop::Copy : Rop::Or);
            Include(touched, tx, ty);
        }
    }
    MarkDirty(d.bmp, touched);
    return TRUE;
}

}  // namespace gdi

BOOL CDC::ScrollDC(int dx, int dy, LPCRECT scroll, LPCRECT clip, void* /*updateRgn*/, LPRECT update) {
    if (!m_hDC) return FALSE;
    const Canvas c = gdi::CanvasOf(m_hDC);
    if (update) *update = RECT{};
    if (c.Empty()) return TRUE;

    RECT source = scroll ? c.ToTarget(*scroll) : c.clip;
    RECT limit = clip ? c.ToTarget(*clip) : c.clip;
    IntersectRect(&limit, &limit, &c.clip);
    IntersectRect(&source, &source, &c.clip);
    dx *= c.scale;
    dy *= c.scale;
    RECT dest = source;
    OffsetRect(&dest, dx, dy);
    IntersectRect(&dest, &dest, &limit);

    if (update) {
        RECT area;
        if (IntersectRect(&area, scroll ? &source : &limit, &limit)) {
            *update = Uncovered(area, dest);
            if (!IsRectEmpty(update)) *update = c.ToLogical(*update);
        }
    }
    if (IsRectEmpty(&dest)) return TRUE;

    // Rows moving down are done bottom first so no source row is overwritten
    // before it is read; memmove takes care of overlap within a row.
    const size_t bytes = static_cast<size_t>(dest.right - dest.left) * sizeof(COLORREF);
    const int first = dy > 0 ? dest.bottom - 1 : dest.top;
    const int step = dy > 0 ? -1 : 1;
    for (int n = dest.bottom - dest.top, y = first; n > 0; --n, y += step)
        std::memmove(c.bmp->row(y) + dest.left, c.bmp->row(y - dy) + (dest.left - dx), bytes);
    gdi::MarkDirty(c.bmp, dest);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    if (!m_hDC || !src || !src->m_hDC) return FALSE;
    if (rop != SRCCOPY && rop != SRCPAINT) return FALSE;
    const Canvas d = gdi::CanvasOf(m_hDC);
    const Canvas s = gdi::CanvasOf(src->m_hDC);
    if (d.Empty() || s.Empty() || width <= 0 || height <= 0) return TRUE;

    if (s.scale != d.scale) return gdi::BlitScaled(d, s, RECT{x, y, x + width, y + height}, xSrc, ySrc, rop);

    // Source block in its target pixels, clipped there, then moved onto the
    // destination and clipped again.
    RECT from = s.ToTarget(RECT{xSrc, ySrc, xSrc + width, ySrc + height});
    const int offX = x * d.scale + d.org.x - (xSrc * s.scale + s.org.x);
    const int offY = y * d.scale + d.org.y - (ySrc * s.scale + s.org.y);
    if (!IntersectRect(&from, &from, &s.clip)) return TRUE;
    RECT to = from;
    OffsetRect(&to, offX, offY);
    if (!IntersectRect(&to, &to, &d.clip)) return TRUE;

    const int w = to.right - to.left, h = to.bottom - to.top;
    const size_t rowBytes = static_cast<size_t>(w) * sizeof(COLORREF);
    auto srcRow = [&](int row) -> const COLORREF* { return s.bmp->row(row - offY) + (to.left - offX); };

    // Within one bitmap the blocks may overlap: copy the source aside first.
    std::vector<COLORREF> aside;
    if (s.bmp == d.bmp) {
        aside.resize(static_cast<size_t>(w) * h);
        for (int j = 0; j < h; ++j) std::memcpy(aside.data() + static_cast<size_t>(j) * w, srcRow(to.top + j), rowBytes);
    }
    for (int j = 0; j < h; ++j) {
        const COLORREF* in = aside.empty() ? srcRow(to.top + j) : aside.data() + static_cast<size_t>(j) * w;
        COLORREF* out = d.bmp->row(to.top + j) + to.left;
        if (rop == SRCCOPY) {
            std::memcpy(out, in, rowBytes);
        } else {
            for (int i = 0; i < w; ++i) gdi::WritePixel(out[i], in[i], gdi::Rop::Or);
        }
    }
    gdi::MarkDirty(d.bmp, to);
    return TRUE;
}
