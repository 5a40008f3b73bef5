// CWnd: the object's view of its window record (geometry, tree, state,
// text, font, icons). Creation and destruction are in core/window_lifecycle.cpp,
// messages in core/dispatch.cpp, painting in core/paint.cpp, input in
// core/input.cpp.
#include "window.h"

#include <algorithm>

#include "core/dispatch.h"
#include "core/input.h"
#include "core/paint.h"
#include "core/window_lifecycle.h"
#include "core/window_tree.h"

void CWnd::GetClientRect(LPRECT r) const {
    RECT c = win::ClientInSurface(win::Check(m_hWnd));
    *r = RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

void CWnd::GetWindowRect(LPRECT r) const {
    HWND h = win::Check(m_hWnd);
    HWND top = win::TopLevelOf(h);
    if (!h) {
        *r = RECT{};
        return;
    }
    *r = win::WindowInSurface(h);
    OffsetRect(r, top->rect.left, top->rect.top);
}

void CWnd::ScreenToClient(LPPOINT p) const {
    POINT o = win::ClientOriginOnScreen(win::Check(m_hWnd));
    p->x -= o.x;
    p->y -= o.y;
}

void CWnd::ScreenToClient(LPRECT r) const {
    POINT o = win::ClientOriginOnScreen(win::Check(m_hWnd));
    OffsetRect(r, -o.x, -o.y);
}

void CWnd::ClientToScreen(LPPOINT p) const {
    POINT o = win::ClientOriginOnScreen(win::Check(m_hWnd));
    p->x += o.x;
    p->y += o.y;
}

void CWnd::ClientToScreen(LPRECT r) const {
    POINT o = win::ClientOriginOnScreen(win::Check(m_hWnd));
    OffsetRect(r, o.x, o.y);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    win::SetWindowRect(win::Check(m_hWnd), RECT{x, y, x + width, y + height},
                       repaint ? win::Repaint::Yes : win::Repaint::No);
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    HWND h = win::Check(m_hWnd);
    if (!h) return;
    int w = h->rect.right - h->rect.left, ht = h->rect.bottom - h->rect.top;
    RECT area;
    if (!h->IsTopLevel()) {
        RECT pc = win::ClientInSurface(h->parent);
        area = RECT{0, 0, pc.right - pc.left, pc.bottom - pc.top};
        win::SetWindowRect(h, RECT{(area.right - w) / 2, (area.bottom - ht) / 2, 0, 0}, win::Repaint::Yes);
        return;
    }
    SIZE scr = backend::Current().ScreenSize();
    RECT screen{0, 0, scr.cx, scr.cy};
    area = screen;
    HWND over = alternateOwner ? win::TopLevelOf(alternateOwner->m_hWnd) : h->owner;
    if (over && (over->style & WS_VISIBLE)) area = over->rect;
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - ht) / 2;
    x = std::max(0, std::min(x, static_cast<int>(screen.right) - w));
    y = std::max(0, std::min(y, static_cast<int>(screen.bottom) - ht));
    win::SetWindowRect(h, RECT{x, y, x + w, y + ht}, win::Repaint::Yes);
}

CWnd* CWnd::GetParent() const {
    HWND h = win::Check(m_hWnd);
    if (!h) return nullptr;
    return FromHandle(h->parent ? h->parent : h->owner);
}

CWnd* CWnd::GetOwner() const {
    HWND h = win::Check(m_hWnd);
    if (!h) return nullptr;
    return FromHandle(h->owner ? h->owner : h->parent);
}

CWnd* CWnd::GetDlgItem(int id) const {
    HWND h = win::Check(m_hWnd);
    if (!h) return nullptr;
    for (HWND c : h->children)
        if (c->id == id) return c->wnd;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    HWND h = win::Check(m_hWnd);
    return h ? h->id : 0;
}

void CWnd::SetDlgCtrlID(int id) {
    if (HWND h = win::Check(m_hWnd)) h->id = id;
}

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(win::TopLevelOf(m_hWnd)); }

DWORD CWnd::GetStyle() const {
    HWND h = win::Check(m_hWnd);
    return h ? h->style : 0;
}

DWORD CWnd::GetExStyle() const {
    HWND h = win::Check(m_hWnd);
    return h ? h->exStyle : 0;
}

BOOL CWnd::ShowWindow(int cmd) {
    HWND h = win::Check(m_hWnd);
    if (!h) return FALSE;
    BOOL was = (h->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmd) {
        case SW_HIDE: win::Show(h, win::ShowMode::Hide); break;
        case SW_MINIMIZE: break;  // not supported: windows stay as they are
        default: win::Show(h, win::ShowMode::ShowAndActivate); break;
    }
    return was;
}

BOOL CWnd::IsWindowVisible() const { return win::IsShown(m_hWnd) ? TRUE : FALSE; }

BOOL CWnd::EnableWindow(BOOL enable) {
    HWND h = win::Check(m_hWnd);
    if (!h) return FALSE;
    BOOL wasDisabled = (h->style & WS_DISABLED) ? TRUE : FALSE;
    if ((enable != FALSE) == (wasDisabled == FALSE)) return wasDisabled;
    if (enable) {
        h->style &= ~WS_DISABLED;
    } else {
        h->style |= WS_DISABLED;
        if (win::Capture() && win::IsDescendant(win::Capture(), h)) win::SetCaptureTo(nullptr);
        if (win::Focus() == h) win::SetFocusTo(nullptr);
    }
    win::Call(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    HWND h = win::Check(m_hWnd);
    return h && !(h->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const { return FALSE; }  // minimising is not supported

void CWnd::SetWindowText(const char* text) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const {
    HWND h = win::Check(m_hWnd);
    text = h ? h->text.c_str() : "";
}

CString CWnd::GetWindowText() const {
    CString t;
    GetWindowText(t);
    return t;
}

int CWnd::GetWindowTextLength() const {
    HWND h = win::Check(m_hWnd);
    return h ? static_cast<int>(h->text.size()) : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    HWND h = win::Check(m_hWnd);
    if (!h) return;
    h->font = font;
    if (redraw) win::InvalidateWhole(h);
}

CFont* CWnd::GetFont() const {
    HWND h = win::Check(m_hWnd);
    return h ? h->font : nullptr;
}

void CWnd::SetDlgItemText(int id, const char* text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

CString CWnd::GetDlgItemText(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : CString();
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const {
    HWND h = win::Check(m_hWnd);
    if (!h) return nullptr;
    return big ? h->iconBig : h->iconSmall;
}

BOOL IsWindow(HWND h) { return win::Check(h) ? TRUE : FALSE; }

