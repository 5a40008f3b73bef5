// Drawing contexts: memory and window contexts, selecting objects into them,
// their colours, modes and alignment, and the dirty-rectangle bookkeeping.
//
// Sections:
//   1. canvas and dirty rectangles
//   2. creating and deleting contexts
//   3. SelectObject
//   4. CDC wrapper: attach, create, select, attributes

#include <cassert>

#include "object.h"
#include "raster.h"

// ------------------------------------------- 1. canvas and dirty rectangles

namespace gdi {

Canvas CanvasOf(const DeviceContext* dc) {
    Canvas c;
    if (!dc || !dc->target) return c;
    c.bmp = dc->target;
    c.org = dc->origin;
    c.scale = c.bmp->scale;
    const RECT bounds{0, 0, c.bmp->width, c.bmp->height};
    IntersectRect(&c.clip, &dc->clip, &bounds);
    return c;
}

void FillTarget(const Canvas& c, RECT r, COLORREF color, Rop rop) {
    if (c.Empty() || !IntersectRect(&r, &r, &c.clip)) return;
    const int n = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) WriteRun(c.bmp->row(y) + r.left, n, color, rop);
    MarkDirty(c.bmp, r);
}

namespace {

bool EqualRects(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void MarkDirty(HBITMAP bitmap, const RECT& r) {
    if (!bitmap) return;
    const RECT bounds{0, 0, bitmap->width, bitmap->height};
    RECT inside;
    if (!IntersectRect(&inside, &r, &bounds)) return;
    // An empty dirty rectangle was cleared, maybe directly: the parts go too.
    if (IsRectEmpty(&bitmap->dirty)) bitmap->dirtyParts.Clear();
    UnionRect(&bitmap->dirty, &bitmap->dirty, &inside);
    bitmap->dirtyParts.Add(inside);
    for (BitmapObject::Watch& w : bitmap->watches) {
        RECT met;
        if (IntersectRect(&met, &inside, &w.area)) UnionRect(&w.drawn, &w.drawn, &met);
    }
}

DirtyRects DirtyParts(const BitmapObject& bitmap) {
    if (EqualRects(bitmap.dirtyParts.Bounds(), bitmap.dirty)) return bitmap.dirtyParts;
    DirtyRects whole;
    whole.Add(bitmap.dirty);
    return whole;
}

void ClearDirty(HBITMAP bitmap) {
    if (!bitmap) return;
    bitmap->dirty = RECT{};
    bitmap->dirtyParts.Clear();
}

namespace {

// The watched area of `r` on the context's target, in target pixels.
RECT WatchedArea(const Canvas& c, const RECT& r) {
    RECT area = c.ToTarget(r);
    if (!IntersectRect(&area, &area, &c.clip)) area = RECT{};
    return area;
}

BitmapObject::Watch* FindWatch(BitmapObject* bmp, const void* owner) {
    for (BitmapObject::Watch& w : bmp->watches)
        if (w.owner == owner) return &w;
    return nullptr;
}

}  // namespace

bool WatchDisturbed(HDC dc, const void* owner, const RECT& r) {
    const Canvas c = CanvasOf(dc);
    if (c.Empty()) return true;
    const BitmapObject::Watch* w = FindWatch(c.bmp, owner);
    const RECT area = WatchedArea(c, r);
    return !w || !EqualRects(w->area, area) || !IsRectEmpty(&w->drawn);
}

void WatchReset(HDC dc, const void* owner, const RECT& r) {
    const Canvas c = CanvasOf(dc);
    if (c.Empty()) return;
    const RECT area = WatchedArea(c, r);
    if (BitmapObject::Watch* w = FindWatch(c.bmp, owner)) {
        w->area = area;
        w->drawn = RECT{};
    } else {
        c.bmp->watches.push_back(BitmapObject::Watch{owner, area, RECT{}});
    }
}

// ------------------------------------------ 2. creating and deleting contexts

namespace {

void SelectDefaults(DeviceContext* dc) {
    dc->pen = StockBlackPen();
    dc->brush = StockWhiteBrush();
    dc->font = GetSystemFont();
    Retain(dc->pen);
    Retain(dc->brush);
    Retain(dc->font);
}

}  // namespace

HDC CreateWindowDC(HBITMAP surface, POINT origin, RECT clip) {
    auto* dc = new DeviceContext;
    dc->memory = false;
    dc->target = surface;
    const int s = surface ? surface->scale : 1;
    dc->origin = POINT{origin.x * s, origin.y * s};
    dc->clip = RECT{clip.left * s, clip.top * s, clip.right * s, clip.bottom * s};
    SelectDefaults(dc);
    return dc;
}

}  // namespace gdi

HDC CreateCompatibleDC(HDC reference) {
    auto* dc = new DeviceContext;
    dc->memory = true;
    dc->defaultBitmap = gdi::StockDefaultBitmap(reference && reference->target ? reference->target->scale : 1);
    dc->bitmap = dc->target = dc->defaultBitmap;
    gdi::Retain(dc->bitmap);
    dc->clip = RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
    gdi::SelectDefaults(dc);
    return dc;
}

// Lets go of everything the context holds (objects deleted meanwhile are
// freed now). The context's own 1x1 bitmap goes with it unless another
// context holds it; then it is freed when that one lets go.
BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    gdi::Release(dc->pen);
    gdi::Release(dc->brush);
    gdi::Release(dc->font);
    if (dc->memory) gdi::Release(dc->bitmap);
    if (HBITMAP own = dc->defaultBitmap) {
        if (own->selectCount == 0) {
            gdi::Free(own);
        } else {
            own->stock = false;
            own->deletePending = true;
        }
    }
    delete dc;
    return TRUE;
}

// ---------------------------------------------------------- 3. SelectObject

namespace {

// Swaps a held object: the new one is retained before the old is released,
// so selecting the same object again is harmless.
template <class H>
H Swap(H& slot, H obj) {
    H old = slot;
    gdi::Retain(obj);
    slot = obj;
    gdi::Release(old);
    return old;
}

HBITMAP SelectBitmap(HDC dc, HBITMAP bmp) {
    // Only memory contexts take bitmaps, and a bitmap is in one context at a time.
    if (!dc->memory) return nullptr;
    if (bmp->selectCount > 0 && bmp != dc->bitmap) return nullptr;
    HBITMAP old = Swap(dc->bitmap, bmp);
    dc->target = bmp;
    dc->clip = RECT{0, 0, bmp->width, bmp->height};
    return old;
}

}  // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    if (!dc || !obj) return nullptr;
    switch (obj->kind) {
    case gdi::ObjKind::Pen: return Swap(dc->pen, static_cast<HPEN>(obj));
    case gdi::ObjKind::Brush: return Swap(dc->brush, static_cast<HBRUSH>(obj));
    case gdi::ObjKind::Font: return Swap(dc->font, static_cast<HFONT>(obj));
    case gdi::ObjKind::Bitmap: return SelectBitmap(dc, static_cast<HBITMAP>(obj));
    }
    return nullptr;
}

// ------------------------------------------------------------ 4. CDC wrapper

CDC::~CDC() {
    if (m_hDC) ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC h) {
    assert(!m_hDC && "Attach to a CDC that still holds a context");
    if (!h) return FALSE;
    m_hDC = m_hAttribDC = h;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
    return Attach(::CreateCompatibleDC(reference ? reference->m_hDC : nullptr));
}

int CDC::GetScale() const { return m_hDC && m_hDC->target ? m_hDC->target->scale : 1; }

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

HPEN CDC::SelectObject(CPen* pen) { return pen ? SelectObject(static_cast<HPEN>(*pen)) : nullptr; }
HBRUSH CDC::SelectObject(CBrush* brush) {
    return brush ? SelectObject(static_cast<HBRUSH>(*brush)) : nullptr;
}
HFONT CDC::SelectObject(CFont* font) { return font ? SelectObject(static_cast<HFONT>(*font)) : nullptr; }
HBITMAP CDC::SelectObject(CBitmap* bitmap) {
    return bitmap ? SelectObject(static_cast<HBITMAP>(*bitmap)) : nullptr;
}
// The typed forms go straight to the slot of their kind: the object handed
// back may have been freed just now (deleted while selected), so it must not
// be cast back from a base pointer.
HPEN CDC::SelectObject(HPEN pen) { return m_hDC && pen ? Swap(m_hDC->pen, pen) : nullptr; }
HBRUSH CDC::SelectObject(HBRUSH brush) { return m_hDC && brush ? Swap(m_hDC->brush, brush) : nullptr; }
HFONT CDC::SelectObject(HFONT font) { return m_hDC && font ? Swap(m_hDC->font, font) : nullptr; }
HBITMAP CDC::SelectObject(HBITMAP bitmap) { return m_hDC && bitmap ? SelectBitmap(m_hDC, bitmap) : nullptr; }
HGDIOBJ CDC::SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }

COLORREF CDC::SetTextColor(COLORREF c) {
    if (!m_hDC) return CLR_INVALID;
    COLORREF old = m_hDC->textColor;
    m_hDC->textColor = c & 0xFFFFFF;
    return old;
}
COLORREF CDC::GetTextColor() const { return m_hDC ? m_hDC->textColor : CLR_INVALID; }

COLORREF CDC::SetBkColor(COLORREF c) {
    if (!m_hDC) return CLR_INVALID;
    COLORREF old = m_hDC->bkColor;
    m_hDC->bkColor = c & 0xFFFFFF;
    return old;
}
COLORREF CDC::GetBkColor() const { return m_hDC ? m_hDC->bkColor : CLR_INVALID; }

int CDC::SetBkMode(int mode) {
    if (!m_hDC || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = m_hDC->bkMode;
    m_hDC->bkMode = mode;
    return old;
}
int CDC::GetBkMode() const { return m_hDC ? m_hDC->bkMode : 0; }

UINT CDC::SetTextAlign(UINT flags) {
    if (!m_hDC) return 0xFFFFFFFF;  // GDI_ERROR
    UINT old = m_hDC->textAlign;
    m_hDC->textAlign = flags;
    return old;
}
UINT CDC::GetTextAlign() const { return m_hDC ? m_hDC->textAlign : 0; }

CPoint CDC::MoveTo(int x, int y) {
    if (!m_hDC) return CPoint();
    CPoint old(m_hDC->pos);
    m_hDC->pos = POINT{x, y};
    return old;
}

CPoint CDC::GetCurrentPosition() const { return m_hDC ? CPoint(m_hDC->pos) : CPoint(); }
