// Painting: invalid rectangles, the paint step (parents before children),
// the client and paint contexts, the non-client parts the platform draws
// itself (frame, caption, edges), and presenting surfaces through the
// backend.
//
// Sections:
//   1. invalidation
//   2. paint generation (parents before children)
//   3. CClientDC, CPaintDC
//   4. non-client drawing
//   5. surfaces and presenting
#include "paint.h"

#include <algorithm>

#include "../../draw/dc.h"
#include "../../draw/icon.h"
#include "../paint_dc.h"
#include "dispatch.h"
#include "input.h"
#include "window_tree.h"

namespace win {

// ------------------------------------------------------------ 1. invalidation

namespace {

// The whole window in its own client coordinates (edges reach below zero).
RECT WindowInClient(HWND h) {
    RECT w = WindowInSurface(h), c = ClientInSurface(h);
    OffsetRect(&w, -c.left, -c.top);
    return w;
}

void AddInvalid(HWND h, const RECT& r, bool erase) {
    if (h->invalid) {
        UnionRect(&h->invalidRect, &h->invalidRect, &r);
    } else {
        h->invalidRect = r;
        h->invalid = true;
    }
    if (erase) h->erase = true;
    RECT client = ClientRectOf(h);
    if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
        h->ncDirty = true;
}

// `r` in h's client coordinates; clipped to the window; descendants that it
// overlaps get their part.
void Invalidate(HWND h, RECT r, bool erase) {
    RECT whole = WindowInClient(h);
    if (!IntersectRect(&r, &r, &whole)) return;
    AddInvalid(h, r, erase);
    for (HWND c : h->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        RECT part;
        if (!IntersectRect(&part, &r, &c->rect)) continue;
        RECT cc = ClientInSurface(c), cw = WindowInSurface(c);
        // From h's client coordinates to c's: c->rect.left is c's window
        // left edge; its client starts the edge width further in.
        OffsetRect(&part, -(c->rect.left + (cc.left - cw.left)), -(c->rect.top + (cc.top - cw.top)));
        Invalidate(c, part, erase);
    }
}

}  // namespace

void InvalidateClient(HWND h, const RECT* r, bool erase) {
    if (!IsShown(h)) return;
    Invalidate(h, r ? *r : ClientRectOf(h), erase);
}

void InvalidateWhole(HWND h) {
    if (!IsShown(h)) return;
    Invalidate(h, WindowInClient(h), true);
    h->ncDirty = true;
}

void InvalidateNonClient(HWND h) {
    if (IsShown(h)) h->ncDirty = true;
}

void InvalidateInParent(HWND h) {
    if (!h || !h->parent || !IsShown(h->parent)) return;
    RECT r = h->rect;
    Invalidate(h->parent, r, true);
}

void ForgetPaint(HWND h) {
    if (!h) return;
    h->invalid = false;
    h->erase = false;
    h->ncDirty = false;
    for (HWND c : h->children) ForgetPaint(c);
}

// ------------------------------------------------------------- 2. paint generation

namespace {

HWND FirstToPaint(HWND h) {
    if (!(h->style & WS_VISIBLE)) return nullptr;
    if (h->invalid || h->ncDirty) return h;
    for (HWND c : h->children)
        if (HWND p = FirstToPaint(c)) return p;
    return nullptr;
}

HWND NextToPaint() {
    for (HWND t : TopLevelOrder())
        if (HWND p = FirstToPaint(t)) return p;
    return nullptr;
}

// The one paint step: the frame, caption or edges when they are dirty, then
// WM_PAINT when the invalid region reaches into the client area (a region
// only on the edges is done once they are drawn).
void Paint(HWND h) {
    if (h->ncDirty) {
        h->ncDirty = false;
        DrawNonClient(h);
    }
    if (!h->invalid) return;
    RECT client = ClientRectOf(h), paint;
    if (!IntersectRect(&paint, &h->invalidRect, &client)) {
        h->invalid = false;
        h->erase = false;
        return;
    }
    h->paintBegun = false;
    Call(h, WM_PAINT, 0, 0);
    // A handler that never began a paint would be asked again and again.
    if (Check(h) && !h->paintBegun) {
        h->invalid = false;
        h->erase = false;
    }
}

}  // namespace

bool PaintPending() { return NextToPaint() != nullptr; }

bool PaintNext() {
    HWND h = NextToPaint();
    if (!h) return false;
    Paint(h);
    return true;
}

}  // namespace win

void CWnd::InvalidateRect(LPCRECT r, BOOL erase) { win::InvalidateClient(win::Check(m_hWnd), r, erase != FALSE); }

void CWnd::UpdateWindow() {
    HWND h = win::Check(m_hWnd);
    if (!win::IsShown(h)) return;
    // This window, then its descendants that wait for a paint.
    while (HWND p = win::FirstToPaint(h)) {
        win::Paint(p);
        if (!win::Check(h)) break;
    }
}

// ---------------------------------------------------------- 3. CClientDC, CPaintDC

namespace win {
namespace {

HDC WindowDC(HWND h, const RECT* clientPart) {
    HWND top = TopLevelOf(h);
    RECT c = ClientInSurface(h);
    RECT clip = IsShown(h) ? VisibleClientInSurface(h) : RECT{};
    if (clientPart) {
        RECT part = *clientPart;
        OffsetRect(&part, c.left, c.top);
        if (!IntersectRect(&clip, &clip, &part)) clip = RECT{};
    }
    return gdi::CreateWindowDC(top->surface.get(), POINT{c.left, c.top}, clip);
}

}  // namespace
}  // namespace win

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? win::Check(wnd->m_hWnd) : nullptr) {
    m_hDC = m_hWnd ? win::WindowDC(m_hWnd, nullptr) : ::CreateCompatibleDC(nullptr);
    m_hAttribDC = m_hDC;
}

CClientDC::~CClientDC() {
    if (HDC dc = Detach()) ::DeleteDC(dc);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? win::Check(wnd->m_hWnd) : nullptr) {
    HWND h = m_hWnd;
    if (!h) {
        m_hDC = ::CreateCompatibleDC(nullptr);
        m_hAttribDC = m_hDC;
        return;
    }
    RECT client = win::ClientRectOf(h), paint{};
    if (!h->invalid || !IntersectRect(&paint, &h->invalidRect, &client)) paint = RECT{};
    bool erase = h->invalid && h->erase;
    h->invalid = false;
    h->erase = false;
    h->paintBegun = true;
    h->paintDepth++;
    m_ps.rcPaint = paint;
    m_hDC = win::WindowDC(h, &paint);
    m_hAttribDC = m_hDC;
    // fErase tells the painter that the background was not erased.
    m_ps.fErase = erase && !win::Call(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_hDC), 0);
}

CPaintDC::~CPaintDC() {
    if (HDC dc = Detach()) ::DeleteDC(dc);
    if (HWND h = win::Check(m_hWnd)) h->paintDepth--;
}

// ------------------------------------------------------------ 4. non-client drawing

namespace win {
namespace {

CFont& CaptionFont() {
    static CFont* f = [] {
        auto* font = new CFont;
        font->CreatePointFont(90, "MS Shell Dlg");
        return font;
    }();
    return *f;
}

void FrameRect(CDC& dc, RECT r, COLORREF c) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    dc.FillSolidRect(r.left, r.top, w, 1, c);
    dc.FillSolidRect(r.left, r.bottom - 1, w, 1, c);
    dc.FillSolidRect(r.left, r.top, 1, h, c);
    dc.FillSolidRect(r.right - 1, r.top, 1, h, c);
}

// The close box's cross: two diagonals of a 10-pixel square, centred.
void DrawCross(CDC& dc, RECT box, COLORREF color) {
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    CPen pen(PS_SOLID, 1, color);
    HPEN old = dc.SelectObject(&pen);
    dc.MoveTo(cx - 5, cy - 5);
    dc.LineTo(cx + 6, cy + 6);
    dc.MoveTo(cx + 5, cy - 5);
    dc.LineTo(cx - 6, cy + 6);
    dc.SelectObject(old);
}

void DrawCaption(HWND h, CDC& dc) {
    bool active = ActiveWindow() == h;
    RECT w{0, 0, h->rect.right - h->rect.left, h->rect.bottom - h->rect.top};
    COLORREF frame = active ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(COLOR_WINDOWFRAME);
    FrameRect(dc, w, frame);
    RECT cap = CaptionRect(h);
    COLORREF back = active ? GetSysColor(COLOR_ACTIVECAPTION) : RGB(243, 243, 243);
    COLORREF text = active ? GetSysColor(COLOR_CAPTIONTEXT) : GetSysColor(COLOR_GRAYTEXT);
    dc.FillSolidRect(&cap, back);

    int x = cap.left + 8;
    HICON icon = h->iconSmall ? h->iconSmall : h->iconBig;
    if (icon && (h->style & WS_SYSMENU)) {
        int y = cap.top + (kCaptionHeight - kCaptionIconSize) / 2;
        dc.DrawIconEx(x, y, icon, kCaptionIconSize, kCaptionIconSize);
        x += kCaptionIconSize + 8;
    }
    RECT close = CloseBoxRect(h);
    RECT title{x, cap.top, IsRectEmpty(&close) ? cap.right - 8 : close.left - 4, cap.bottom};
    if (title.right > title.left) {
        HFONT oldFont = dc.SelectObject(&CaptionFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(text);
        dc.DrawText(CString(h->text), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(oldFont);
    }
    if (!IsRectEmpty(&close)) {
        const bool pressed = h->closeBoxPressed;
        if (pressed) dc.FillSolidRect(&close, RGB(232, 17, 35));
        DrawCross(dc, close, pressed ? RGB(255, 255, 255) : text);
    }
}

}  // namespace

void DrawNonClient(HWND h) {
    h = Check(h);
    if (!h || !IsShown(h)) return;
    RECT in = NcInsets(h);
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    HWND top = TopLevelOf(h);
    RECT w = WindowInSurface(h);
    RECT clip = w;
    if (h->parent) {
        RECT pc = VisibleClientInSurface(h->parent);
        if (!IntersectRect(&clip, &clip, &pc)) return;
    }
    CDC dc;
    dc.Attach(gdi::CreateWindowDC(top->surface.get(), POINT{0, 0}, clip));
    if (h->IsTopLevel()) {
        if ((h->style & WS_CAPTION) == WS_CAPTION) {
            DrawCaption(h, dc);
        } else {
            FrameRect(dc, w, GetSysColor(COLOR_WINDOWFRAME));
        }
    } else {
        RECT r = w;
        if (h->style & WS_BORDER) {
            FrameRect(dc, r, RGB(0, 0, 0));
            r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        if (h->exStyle & WS_EX_CLIENTEDGE) {
            dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
            r = RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        }
        if (h->exStyle & WS_EX_STATICEDGE) {
            // Shadow on the top and left, highlight on the bottom and right.
            dc.Draw3dRect(&r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        }
    }
    ::DeleteDC(dc.Detach());
}

// ---------------------------------------------------------- 5. surfaces and presenting

void PresentAll() {
    for (HWND t : TopLevelOrder()) {
        if (!(t->style & WS_VISIBLE) || !t->backendId || !t->surface) continue;
        if (IsRectEmpty(&t->surface->dirty)) continue;
        backend::Current().Present(t->backendId, t->surface.get());
    }
}

// The surface has the display's scale: the window's logical size times the
// scale in device pixels.
void ResizeSurface(HWND h) {
    gdi::BitmapObject* s = h->surface.get();
    s->scale = gdi::ClampScale(backend::Current().Scale());
    const int w = (h->rect.right - h->rect.left) * s->scale, ht = (h->rect.bottom - h->rect.top) * s->scale;
    s->width = w;
    s->height = ht;
    s->bits.assign(static_cast<size_t>(w) * ht, GetSysColor(COLOR_BTNFACE));
    gdi::ClearDirty(s);
    gdi::MarkDirty(s, RECT{0, 0, w, ht});
}

}  // namespace win
