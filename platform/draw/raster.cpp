// Raster operations on a drawing context: lines, ellipses, rectangles,
// solid fills, single pixels, 3-D edges and the focus rectangle.
//
// Sections:
//   1. lines (MoveTo/LineTo)
//   2. ellipses and rectangles
//   3. fills and pixels
//   4. edges and frames
//
// Pixel rules (at scale 1; "pixel" is a device pixel):
//   LineTo        start pixel drawn, end pixel left out, any direction
//   wide pens     a w-by-w square centred on every pixel of the thin line
//   Ellipse       box excludes right and bottom; a pixel belongs to the
//                 figure when its centre lies in the ellipse inscribed in
//                 the box; outline = figure pixels with a 4-neighbour outside
//   rectangles    right and bottom edges excluded everywhere
//
// At scale s (s device pixels per logical pixel):
//   fills, frames, edges, pixels   every logical pixel is its s-by-s block,
//                 so the picture is the scale-1 one with each pixel enlarged
//   LineTo        the line is walked between the top-left device pixels of
//                 its end points, and each step draws the pen's square of
//                 s * w device pixels, placed as the logical pixel's block
//                 would be; the end pixel's block stays out:
//                   horizontal, vertical  the last s - 1 steps are left out,
//                                 so they are the scale-1 lines enlarged
//                   slanted       every step up to the end device pixel is
//                                 drawn, its square less the end block, so
//                                 they step by one device pixel, also where
//                                 a polyline's segments meet (the next one
//                                 starts in that block)
//   Ellipse       the figure of the box of s times the size; the outline is
//                 s device pixels thick (a pixel is outline when a pixel up
//                 to s away in a 4-direction is outside)

#include <cmath>
#include <cstdint>
#include <vector>

#include "object.h"
#include "raster.h"

using gdi::Canvas;
using gdi::Rop;

// ---------------------------------------------------------------- 1. lines

namespace {

// 128-bit intermediates: coordinate differences reach 2^32 and their
// products 2^65 for lines that run far off the surface.
using Wide = __int128;

// Division rounding toward plus infinity (b > 0), clamped to 64 bits.
int64_t CeilDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a > 0) ++q;
    if (q > INT64_MAX) return INT64_MAX;
    if (q < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(q);
}

// Walks the pixels of the line from (x0, y0) to (x1, y1), end excluded,
// calling plot(x, y) only for those inside `range` (target pixels).
//
// Along the major axis (x when |dx| >= |dy|) step i = 0 .. D-1 is pixel
// major0 + i; its minor offset is round(i * d / D) with halves rounded away
// from the start: floor((2*i*d + D) / (2*D)). Mirrored lines thus give
// mirrored pixels in all eight directions. The visible steps are worked out
// in closed form first, so a line reaching far off the surface costs only
// what is drawn. Returns false when no pixel is visible.
template <class Plot>
bool WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const RECT& range, Plot plot, int64_t leaveOut = 0) {
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t D = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t d = xMajor ? std::llabs(dy) : std::llabs(dx);
    if (D == 0) return false;
    const int sMaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int sMin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t maj0 = xMajor ? x0 : y0;
    const int64_t min0 = xMajor ? y0 : x0;
    const int64_t majLo = xMajor ? range.left : range.top;
    const int64_t majHi = xMajor ? range.right : range.bottom;
    const int64_t minLo = xMajor ? range.top : range.left;
    const int64_t minHi = xMajor ? range.bottom : range.right;

    // Steps whose major coordinate is inside the range.
    int64_t lo = 0, hi = D - leaveOut;
    if (sMaj > 0) {
        lo = std::max(lo, majLo - maj0);
        hi = std::min(hi, majHi - maj0);
    } else {
        lo = std::max(lo, maj0 - majHi + 1);
        hi = std::min(hi, maj0 - majLo + 1);
    }
    // Steps whose minor offset k lies in [kLo, kHi).
    const int64_t kLo = sMin > 0 ? minLo - min0 : min0 - minHi + 1;
    const int64_t kHi = sMin > 0 ? minHi - min0 : min0 - minLo + 1;
    if (d == 0) {
        if (kLo > 0 || kHi <= 0) return false;
    } else {
        lo = std::max(lo, CeilDiv(Wide{2} * D * kLo - D, Wide{2} * d));
        hi = std::min(hi, CeilDiv(Wide{2} * D * kHi - D, Wide{2} * d));
    }
    if (lo >= hi) return false;

    const int64_t twoD = 2 * D;
    const Wide num = Wide{2} * lo * d + D;
    int64_t k = static_cast<int64_t>(num / twoD);
    int64_t rem = static_cast<int64_t>(num % twoD);
    for (int64_t i = lo; i < hi; ++i) {
        const int maj = static_cast<int>(maj0 + sMaj * i);
        const int mnr = static_cast<int>(min0 + sMin * k);
        if (xMajor) plot(maj, mnr); else plot(mnr, maj);
        rem += 2 * d;
        if (rem >= twoD) { rem -= twoD; ++k; }
    }
    return true;
}

void DrawLine(const Canvas& c, const gdi::PenObject* pen, POINT from, POINT to) {
    if (c.Empty() || !pen || pen->style == PS_NULL) return;
    const COLORREF color = pen->color;
    const int s = c.scale;
    const int64_t x0 = int64_t{from.x} * s + c.org.x, y0 = int64_t{from.y} * s + c.org.y;
    const int64_t x1 = int64_t{to.x} * s + c.org.x, y1 = int64_t{to.y} * s + c.org.y;
    RECT box{};
    if (pen->width <= 1 && s == 1) {
        WalkLine(x0, y0, x1, y1, c.clip, [&](int x, int y) {
            gdi::WritePixel(c.bmp->row(y)[x], color, Rop::Copy);
            gdi::Include(box, x, y);
        });
    } else {
        // Square brush: pixels p - h1 .. p + h2 around each line pixel p,
        // in device pixels: the logical square's blocks.
        const int w = std::max(pen->width, 1), h1 = (w / 2) * s, h2 = (w - 1 - w / 2) * s + s - 1;
        const RECT grown{c.clip.left - h2, c.clip.top - h2, c.clip.right + h1, c.clip.bottom + h1};
        const bool slanted = x0 != x1 && y0 != y1;
        // The end point's block, kept out of a slanted line's squares (empty
        // for straight ones, whose last s - 1 steps are left out instead).
        RECT end{};
        auto fits = [&](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX - s; };  // else far off the clip
        if (slanted && s > 1 && fits(x1) && fits(y1))
            end = RECT{LONG(x1), LONG(y1), LONG(x1 + s), LONG(y1 + s)};
        WalkLine(x0, y0, x1, y1, grown, [&](int x, int y) {
            RECT sq{x - h1, y - h1, x + h2 + 1, y + h2 + 1};
            if (!IntersectRect(&sq, &sq, &c.clip)) return;
            for (int row = sq.top; row < sq.bottom; ++row) {
                COLORREF* bits = c.bmp->row(row);
                if (row < end.top || row >= end.bottom || sq.right <= end.left || sq.left >= end.right) {
                    gdi::WriteRun(bits + sq.left, sq.right - sq.left, color, Rop::Copy);
                    continue;
                }
                if (sq.left < end.left) gdi::WriteRun(bits + sq.left, end.left - sq.left, color, Rop::Copy);
                if (sq.right > end.right) gdi::WriteRun(bits + end.right, sq.right - end.right, color, Rop::Copy);
            }
            UnionRect(&box, &box, &sq);
        }, slanted ? 0 : s - 1);
    }
    gdi::MarkDirty(c.bmp, box);
}

}  // namespace

BOOL CDC::LineTo(int x, int y) {
    if (!m_hDC) return FALSE;
    DrawLine(gdi::CanvasOf(m_hDC), m_hDC->pen, m_hDC->pos, POINT{x, y});
    m_hDC->pos = POINT{x, y};
    return TRUE;
}

// ---------------------------------------------------- 2. ellipses and rectangles

namespace {

RECT Normalized(int l, int t, int r, int b) {
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Row spans of the ellipse inscribed in a w-by-h box: span[j] = first and
// one-past-last column (box relative) of row j, empty when first >= last.
// Pixel (i, j) is in when its centre (i + 0.5, j + 0.5) is in the ellipse;
// the offsets from the centre are exact halves, so the figure is symmetric.
struct Span {
    int first, last;
};

std::vector<Span> EllipseSpans(int w, int h) {
    std::vector<Span> spans(static_cast<size_t>(h));
    const double a = w / 2.0, b = h / 2.0;
    for (int j = 0; j < h; ++j) {
        const double v = (j + 0.5 - b) / b;
        const double q = 1.0 - v * v;
        if (q < 0) { spans[j] = Span{0, 0}; continue; }
        const double half = a * std::sqrt(q) + 1e-9;
        // Columns i with |i + 0.5 - a| <= half.
        int first = static_cast<int>(std::ceil(a - half - 0.5));
        int last = static_cast<int>(std::floor(a + half - 0.5)) + 1;
        first = std::max(first, 0);
        last = std::min(last, w);
        spans[j] = Span{first, last};
    }
    return spans;
}

bool InSpan(const std::vector<Span>& spans, int i, int j) {
    if (j < 0 || j >= static_cast<int>(spans.size())) return false;
    return i >= spans[j].first && i < spans[j].last;
}

// Writes one box-relative run of a figure, clipped. Callers pass box origin.
void FigureRun(const Canvas& c, int ox, int oy, int j, int i0, int i1, COLORREF color) {
    const int y = oy + j;
    if (y < c.clip.top || y >= c.clip.bottom) return;
    const int x0 = std::max<int>(ox + i0, c.clip.left);
    const int x1 = std::min<int>(ox + i1, c.clip.right);
    if (x0 < x1) gdi::WriteRun(c.bmp->row(y) + x0, x1 - x0, color, Rop::Copy);
}

}  // namespace

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    if (!m_hDC) return FALSE;
    const Canvas c = gdi::CanvasOf(m_hDC);
    RECT box = c.ToTarget(Normalized(l, t, r, b));
    const int w = box.right - box.left, h = box.bottom - box.top;
    RECT visible;
    if (c.Empty() || w <= 0 || h <= 0 || !IntersectRect(&visible, &box, &c.clip)) return TRUE;

    const gdi::PenObject* pen = m_hDC->pen;
    const gdi::BrushObject* brush = m_hDC->brush;
    const bool outline = pen && pen->style != PS_NULL;
    const bool fill = brush && !brush->null;
    const std::vector<Span> spans = EllipseSpans(w, h);
    const int thick = c.scale;  // outline thickness
    for (int j = 0; j < h; ++j) {
        const Span s = spans[j];
        if (s.first >= s.last) continue;
        if (!outline) {
            if (fill) FigureRun(c, box.left, box.top, j, s.first, s.last, brush->color);
            continue;
        }
        // Outline pixels: `thick` at each end of the run, and those with a
        // pixel outside the figure up to `thick` straight above or below. The rest
        // of the run is brush.
        auto isEdge = [&](int i) {
            if (i < s.first + thick || i >= s.last - thick) return true;
            for (int k = 1; k <= thick; ++k)
                if (!InSpan(spans, i, j - k) || !InSpan(spans, i, j + k)) return true;
            return false;
        };
        for (int i = s.first; i < s.last;) {
            const bool edge = isEdge(i);
            int k = i + 1;
            while (k < s.last && isEdge(k) == edge) ++k;
            if (edge) FigureRun(c, box.left, box.top, j, i, k, pen->color);
            else if (fill) FigureRun(c, box.left, box.top, j, i, k, brush->color);
            i = k;
        }
    }
    gdi::MarkDirty(c.bmp, visible);
    return TRUE;
}

// Frame of the pen's width just inside the box (one pixel for widths 0 and
// 1), the inside filled with the brush.
BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (!m_hDC) return FALSE;
    const Canvas c = gdi::CanvasOf(m_hDC);
    const RECT box = c.ToTarget(Normalized(l, t, r, b));
    if (c.Empty() || IsRectEmpty(&box)) return TRUE;
    const gdi::PenObject* pen = m_hDC->pen;
    const gdi::BrushObject* brush = m_hDC->brush;
    int pw = (pen && pen->style != PS_NULL) ? std::max(pen->width, 1) * c.scale : 0;
    RECT inner{box.left + pw, box.top + pw, box.right - pw, box.bottom - pw};
    if (brush && !brush->null && !IsRectEmpty(&inner)) gdi::FillTarget(c, inner, brush->color);
    if (pw > 0) {
        const COLORREF pc = pen->color;
        const LONG tb = std::min<LONG>(box.top + pw, box.bottom);
        const LONG bt = std::max<LONG>(box.bottom - pw, tb);
        gdi::FillTarget(c, RECT{box.left, box.top, box.right, tb}, pc);
        gdi::FillTarget(c, RECT{box.left, bt, box.right, box.bottom}, pc);
        gdi::FillTarget(c, RECT{box.left, tb, std::min<LONG>(box.left + pw, box.right), bt}, pc);
        gdi::FillTarget(c, RECT{std::max<LONG>(box.right - pw, box.left), tb, box.right, bt}, pc);
    }
    return TRUE;
}

// ------------------------------------------------------- 3. fills and pixels

// The rectangle is put in order first (as an opaque text-background fill
// is), and the colour stays the context's background colour.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    if (!m_hDC || !r) return;
    m_hDC->bkColor = c & 0xFFFFFF;
    const Canvas cv = gdi::CanvasOf(m_hDC);
    gdi::FillTarget(cv, cv.ToTarget(Normalized(r->left, r->top, r->right, r->bottom)), c & 0xFFFFFF);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}

void CDC::FillRect(LPCRECT r, CBrush* brush) {
    if (!m_hDC || !r || !brush || !brush->m_hObject) return;
    const auto* b = static_cast<HBRUSH>(brush->m_hObject);
    if (b->null) return;
    const Canvas cv = gdi::CanvasOf(m_hDC);
    gdi::FillTarget(cv, cv.ToTarget(*r), b->color);
}

// A pixel is its block of device pixels; it counts as inside when the
// block's top-left device pixel is.
COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_hDC) return CLR_INVALID;
    const Canvas cv = gdi::CanvasOf(m_hDC);
    const POINT t = cv.ToTarget(POINT{x, y});
    if (cv.Empty() || !cv.Inside(t.x, t.y)) return CLR_INVALID;
    gdi::FillTarget(cv, RECT{t.x, t.y, t.x + cv.scale, t.y + cv.scale}, c & 0xFFFFFF);
    return c & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_hDC) return CLR_INVALID;
    const Canvas cv = gdi::CanvasOf(m_hDC);
    const POINT t = cv.ToTarget(POINT{x, y});
    if (cv.Empty() || !cv.Inside(t.x, t.y)) return CLR_INVALID;
    return cv.bmp->row(t.y)[t.x];
}

// ----------------------------------------------------- 4. edges and frames

namespace {

// One ring of a 3-D frame on the sides in `flags`, r in logical pixels:
//   top-left colour      top row without its last pixel, left column without its last
//   bottom-right colour  bottom row and right column, full length
// so the top-right and bottom-left corners take the bottom-right colour.
void Ring(const Canvas& c, const RECT& r, COLORREF tl, COLORREF br, UINT flags) {
    if (IsRectEmpty(&r)) return;
    auto fill = [&](RECT part, COLORREF color) { gdi::FillTarget(c, c.ToTarget(part), color); };
    if (flags & BF_TOP) fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (flags & BF_LEFT) fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    if (flags & BF_BOTTOM) fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) fill(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

}  // namespace

// Outer ring on the rectangle, inner ring one pixel inside it:
//   BDR_RAISEDOUTER  3DLIGHT / 3DDKSHADOW     BDR_SUNKENOUTER  3DSHADOW / 3DHILIGHT
//   BDR_RAISEDINNER  3DHILIGHT / 3DSHADOW     BDR_SUNKENINNER  3DDKSHADOW / 3DLIGHT
BOOL CDC::DrawEdge(LPRECT r, UINT edge, UINT flags) {
    if (!m_hDC || !r) return FALSE;
    const Canvas c = gdi::CanvasOf(m_hDC);
    if (c.Empty()) return TRUE;
    RECT box = *r;
    if (edge & BDR_RAISEDOUTER)
        Ring(c, box, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), flags);
    else if (edge & BDR_SUNKENOUTER)
        Ring(c, box, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT), flags);
    box = RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    if (edge & BDR_RAISEDINNER)
        Ring(c, box, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW), flags);
    else if (edge & BDR_SUNKENINNER)
        Ring(c, box, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), flags);
    return TRUE;
}

// One-pixel frame with the same corner rule as a 3-D edge ring. Like the
// fills it is made of, it leaves the bottom-right colour as background colour.
void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    if (!m_hDC || !r) return;
    const Canvas c = gdi::CanvasOf(m_hDC);
    Ring(c, *r, topLeft & 0xFFFFFF, bottomRight & 0xFFFFFF, BF_RECT);
    m_hDC->bkColor = bottomRight & 0xFFFFFF;
}

// Every other pixel of a one-pixel frame inverted (x + y even, logical), so a
// second call with the same rectangle restores the pixels.
void CDC::DrawFocusRect(LPCRECT r) {
    if (!m_hDC || !r) return;
    const Canvas c = gdi::CanvasOf(m_hDC);
    const RECT box = *r;
    if (c.Empty() || IsRectEmpty(&box)) return;
    RECT touched{};
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) != 0) return;
        RECT block = c.ToTarget(RECT{x, y, x + 1, y + 1});
        if (!IntersectRect(&block, &block, &c.clip)) return;
        for (int ty = block.top; ty < block.bottom; ++ty)
            gdi::WriteRun(c.bmp->row(ty) + block.left, block.right - block.left, 0xFFFFFF, Rop::Xor);
        UnionRect(&touched, &touched, &block);
    };
    for (int x = box.left; x < box.right; ++x) {
        dot(x, box.top);
        if (box.bottom - 1 > box.top) dot(x, box.bottom - 1);
    }
    for (int y = box.top + 1; y < box.bottom - 1; ++y) {
        dot(box.left, y);
        if (box.right - 1 > box.left) dot(box.right - 1, y);
    }
    gdi::MarkDirty(c.bmp, touched);
}
