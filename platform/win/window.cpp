// Window records: classes, creation and destruction, the tree, geometry,
// state (visibility, enabling, text, font, icons), cursors and metrics.
//
// Sections:
//   1. shared state, classes, cursors
//   2. lookup and tree helpers
//   3. geometry
//   4. creation and destruction
//   5. CWnd: geometry, tree and state
//   6. free functions
#include <algorithm>
#include <cstdio>

#include "../draw/dc.h"
#include "../draw/icon.h"
#include "window_private.h"

namespace win::detail {

State& S() {
    static State* s = new State;  // lives until exit; windows may outlive statics
    return *s;
}

backend::Backend& B() { return backend::Current(); }

}  // namespace win::detail

using namespace win::detail;

// ------------------------------------------------ 1. shared state, classes, cursors

namespace {

HCURSOR__ g_cursors[] = {
    {backend::CursorShape::Arrow}, {backend::CursorShape::Cross}, {backend::CursorShape::IBeam},
    {backend::CursorShape::Wait},  {backend::CursorShape::SizeAll}, {backend::CursorShape::Hand},
};

HCURSOR CursorOf(backend::CursorShape shape) { return &g_cursors[static_cast<int>(shape)]; }

}  // namespace

namespace win {

const WndClass& DefaultClass() {
    static const WndClass* c = [] {
        auto* k = new WndClass;
        k->name = "";
        k->cursor = CursorOf(backend::CursorShape::Arrow);
        k->backgroundSysColor = COLOR_BTNFACE;
        return k;
    }();
    return *c;
}

const char* RegisterClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background,
                          int backgroundSysColor) {
    auto& classes = S().classes;
    auto& slot = classes[name ? name : ""];
    if (!slot) slot = std::make_unique<WndClass>();
    slot->name = name ? name : "";
    slot->style = style;
    slot->cursor = cursor;
    slot->background = background;
    slot->backgroundSysColor = backgroundSysColor;
    return slot->name.c_str();
}

const WndClass* FindClass(const char* name) {
    if (!name) return &DefaultClass();
    auto it = S().classes.find(name);
    return it == S().classes.end() ? nullptr : it->second.get();
}

// ------------------------------------------------------ 2. lookup and tree helpers

HWND Check(HWND h) { return h && S().live.count(h) ? h : nullptr; }

std::vector<HWND> TopLevels() { return S().topLevels; }

HWND TopLevelOf(HWND h) {
    if (!Check(h)) return nullptr;
    while (h->parent) h = h->parent;
    return h;
}

bool IsDescendant(HWND h, HWND ancestor) {
    for (; h; h = h->parent)
        if (h == ancestor) return true;
    return false;
}

bool IsShown(HWND h) {
    if (!Check(h)) return false;
    for (; h; h = h->parent)
        if (!(h->style & WS_VISIBLE)) return false;
    return true;
}

bool AcceptsInput(HWND h) {
    if (!Check(h)) return false;
    for (; h; h = h->parent)
        if (h->style & WS_DISABLED) return false;
    return true;
}

// ---------------------------------------------------------------- 3. geometry

RECT NcInsets(HWND h) {
    RECT r{};
    if (!h) return r;
    if (h->IsTopLevel()) {
        if ((h->style & WS_CAPTION) == WS_CAPTION) {
            r = {kFrameWidth, kFrameWidth + kCaptionHeight, kFrameWidth, kFrameWidth};
        } else if ((h->style & (WS_BORDER | WS_DLGFRAME)) || (h->exStyle & WS_EX_DLGMODALFRAME)) {
            r = {1, 1, 1, 1};
        }
        return r;
    }
    int e = 0;
    if (h->style & WS_BORDER) e += 1;
    if (h->exStyle & WS_EX_CLIENTEDGE) e += 2;
    if (h->exStyle & WS_EX_STATICEDGE) e += 1;
    return RECT{e, e, e, e};
}

RECT WindowInSurface(HWND h) {
    if (!h) return RECT{};
    if (h->IsTopLevel()) return RECT{0, 0, h->rect.right - h->rect.left, h->rect.bottom - h->rect.top};
    RECT pc = ClientInSurface(h->parent);
    RECT r = h->rect;
    OffsetRect(&r, pc.left, pc.top);
    return r;
}

RECT ClientInSurface(HWND h) {
    RECT w = WindowInSurface(h);
    RECT in = NcInsets(h);
    RECT c{w.left + in.left, w.top + in.top, w.right - in.right, w.bottom - in.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

POINT ClientOriginOnScreen(HWND h) {
    HWND top = TopLevelOf(h);
    if (!top) return POINT{};
    RECT c = ClientInSurface(h);
    return POINT{top->rect.left + c.left, top->rect.top + c.top};
}

RECT VisibleClientInSurface(HWND h) {
    RECT r = ClientInSurface(h);
    for (HWND p = h ? h->parent : nullptr; p; p = p->parent) {
        RECT pc = ClientInSurface(p);
        if (!IntersectRect(&r, &r, &pc)) return RECT{};
    }
    HWND top = TopLevelOf(h);
    if (top && top->surface) {
        RECT all{0, 0, top->surface->width, top->surface->height};
        if (!IntersectRect(&r, &r, &all)) return RECT{};
    }
    return r;
}

RECT CaptionRect(HWND h) {
    if (!h || !h->IsTopLevel() || (h->style & WS_CAPTION) != WS_CAPTION) return RECT{};
    int w = h->rect.right - h->rect.left;
    return RECT{kFrameWidth, kFrameWidth, w - kFrameWidth, kFrameWidth + kCaptionHeight};
}

RECT CaptionIconRect(HWND h) {
    RECT c = CaptionRect(h);
    if (IsRectEmpty(&c)) return c;
    // A square the height of the caption around the 16-pixel icon.
    return RECT{c.left, c.top, c.left + kCaptionHeight + 2, c.bottom};
}

RECT CloseBoxRect(HWND h) {
    RECT c = CaptionRect(h);
    if (IsRectEmpty(&c) || !(h->style & WS_SYSMENU)) return RECT{};
    return RECT{c.right - kCloseBoxWidth, c.top, c.right, c.bottom};
}

namespace {

HWND ChildAt(HWND w, POINT sp) {
    RECT c = ClientInSurface(w);
    if (!PtInRect(&c, sp)) return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND ch = *it;
        if (!(ch->style & WS_VISIBLE) || (ch->style & WS_DISABLED) || ch->mouseTransparent) continue;
        RECT r = WindowInSurface(ch);
        if (PtInRect(&r, sp)) return ChildAt(ch, sp);
    }
    return w;
}

}  // namespace

// Top-level windows made while a ModalCreation lives are modal dialogs.
int g_modalCreations = 0;

ModalCreation::ModalCreation() { ++g_modalCreations; }
ModalCreation::~ModalCreation() { --g_modalCreations; }

// What the window manager is told of a new top-level window:
//
//   window                          kind         owner          modal
//   popup without a caption         popup menu   its owner      no
//   with an owner                   dialog       its owner      made by DoModal or a message box
//   without an owner                main         -              no
backend::WindowRole RoleOf(HWND top) {
    backend::WindowRole role;
    role.owner = top->owner ? top->owner->backendId : 0;
    if ((top->style & WS_POPUP) && (top->style & WS_CAPTION) != WS_CAPTION) {
        role.kind = backend::WindowKind::PopupMenu;
    } else if (top->owner) {
        role.kind = backend::WindowKind::Dialog;
        role.modal = g_modalCreations > 0;
    }
    return role;
}

HWND WindowFromScreenPoint(POINT screen) {
    auto& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND t = *it;
        if (!(t->style & WS_VISIBLE) || !PtInRect(&t->rect, screen)) continue;
        if (t->style & WS_DISABLED) return nullptr;
        return ChildAt(t, POINT{screen.x - t->rect.left, screen.y - t->rect.top});
    }
    return nullptr;
}

}  // namespace win

namespace win::detail {

HWND TopLevelByBackendId(int id) {
    for (HWND t : S().topLevels)
        if (t->backendId == id) return t;
    return nullptr;
}

void RaiseToTop(HWND top) {
    auto& tops = S().topLevels;
    auto it = std::find(tops.begin(), tops.end(), top);
    if (it == tops.end()) return;
    tops.erase(it);
    tops.push_back(top);
    if (top->backendId && (top->style & WS_VISIBLE)) B().RaiseWindow(top->backendId);
}

// Moves or resizes a window. Children are in their parent's client
// coordinates, top-levels on the screen.
void SetWindowRect(HWND h, RECT r, bool repaint) {
    if (!Check(h)) return;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    RECT old = h->rect;
    if (old.left == r.left && old.top == r.top && old.right == r.right && old.bottom == r.bottom) return;
    bool moved = old.left != r.left || old.top != r.top;
    bool sized = (old.right - old.left) != (r.right - r.left) || (old.bottom - old.top) != (r.bottom - r.top);
    if (!h->IsTopLevel() && repaint) InvalidateInParent(h);
    h->rect = r;
    if (h->IsTopLevel()) {
        if (sized) ResizeSurface(h);
        if (h->backendId) B().MoveWindow(h->backendId, h->rect, h->surface.get());
    }
    if (sized || (!h->IsTopLevel() && repaint)) InvalidateWhole(h);
    if (moved) {
        POINT o = win::ClientOriginOnScreen(h);
        if (!h->IsTopLevel()) {
            RECT c = win::ClientInSurface(h), pc = win::ClientInSurface(h->parent);
            o = POINT{c.left - pc.left, c.top - pc.top};
        }
        Call(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if (sized && Check(h)) {
        RECT c = win::ClientInSurface(h);
        Call(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    }
}

void Show(HWND h, bool show, bool activate) {
    if (!Check(h)) return;
    bool was = (h->style & WS_VISIBLE) != 0;
    if (show == was) {
        if (show && activate && h->IsTopLevel() && (h->style & WS_CAPTION) == WS_CAPTION) win::Activate(h);
        return;
    }
    Call(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!Check(h)) return;
    if (!show) {
        if (!h->IsTopLevel() && win::IsShown(h->parent)) InvalidateInParent(h);
        h->style &= ~WS_VISIBLE;
        ForgetPaint(h);
        ForgetInput(h);
        if (h->IsTopLevel()) {
            if (h->backendId) B().ShowWindow(h->backendId, false);
            if (S().active == h) ActivateNext(h);
        }
        return;
    }
    h->style |= WS_VISIBLE;
    InvalidateWhole(h);
    if (h->IsTopLevel()) {
        auto& tops = S().topLevels;
        tops.erase(std::find(tops.begin(), tops.end(), h));
        tops.push_back(h);
        if (h->backendId) {
            B().ShowWindow(h->backendId, true);
            B().RaiseWindow(h->backendId);
        }
        // Only windows with a caption take the activation (not menus).
        if (activate && (h->style & WS_CAPTION) == WS_CAPTION) win::Activate(h);
    }
}

// ------------------------------------------------------ 4. creation and destruction

namespace {

void SendDestroy(HWND h) {
    if (!Check(h)) return;
    Call(h, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = Check(h) ? h->children : std::vector<HWND>{};
    for (HWND c : kids) {
        if (!Check(c) || c->destroying) continue;
        c->destroying = true;
        SendDestroy(c);
    }
}

void Unlink(HWND h) {
    auto& s = S();
    if (h->parent) {
        auto& sib = h->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    } else {
        s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), h), s.topLevels.end());
    }
    for (HWND t : s.topLevels)
        if (t->owner == h) t->owner = nullptr;
    for (HWND t : s.topLevels)
        if (t->lastFocus && IsDescendant(t->lastFocus, h)) t->lastFocus = nullptr;
    s.live.erase(h);
}

void FinalDestroy(HWND h) {
    if (!Check(h)) return;
    std::vector<HWND> kids = h->children;
    for (HWND c : kids) FinalDestroy(c);
    if (!Check(h)) return;
    Call(h, WM_NCDESTROY, 0, 0);
    if (!Check(h)) return;
    for (HWND c : std::vector<HWND>(h->children)) FinalDestroy(c);  // made during WM_NCDESTROY
    CWnd* w = h->wnd;
    h->wnd = nullptr;
    if (w) w->m_hWnd = nullptr;
    Unlink(h);
    if (h->IsTopLevel() && h->backendId) B().DestroyWindow(h->backendId);
    delete h;
    if (w) w->PostNcDestroy();
}

}  // namespace

bool Destroy(HWND h) {
    if (!Check(h) || h->destroying) return false;
    auto& s = S();
    // Owned top-level windows go first.
    for (HWND t : std::vector<HWND>(s.topLevels))
        if (Check(t) && t->owner == h && !t->destroying) Destroy(t);
    if (!Check(h) || h->destroying) return false;
    h->destroying = true;
    // The main window going away ends the application's loop.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd == h) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    bool wasActive = s.active && IsDescendant(s.active, h);
    HWND owner = h->owner;
    if (h->style & WS_VISIBLE) {
        if (!h->IsTopLevel() && win::IsShown(h->parent)) InvalidateInParent(h);
        if (h->IsTopLevel() && h->backendId) B().ShowWindow(h->backendId, false);
    }
    ForgetInput(h);
    if (wasActive) s.active = nullptr;
    SendDestroy(h);
    // Timers and posted messages of the whole subtree end with it.
    std::vector<HWND> subtree;
    std::vector<HWND> todo{h};
    while (!todo.empty()) {
        HWND x = todo.back();
        todo.pop_back();
        if (!Check(x)) continue;
        subtree.push_back(x);
        for (HWND c : x->children) todo.push_back(c);
    }
    for (HWND x : subtree) {
        KillTimersOf(x);
        ForgetPaint(x);
    }
    auto& q = s.posted;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) {
                               return std::find(subtree.begin(), subtree.end(), m.hwnd) != subtree.end();
                           }),
            q.end());
    ForgetInput(h);  // handlers of WM_DESTROY may have taken focus or capture
    FinalDestroy(h);
    if (wasActive) ActivateNext(owner);
    return true;
}

}  // namespace win::detail

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        if (!Destroy(h)) {
            // Deleted while its window is going down: unbind so that the
            // rest of the destruction no longer reaches this object.
            if (win::Check(h) && h->wnd == this) h->wnd = nullptr;
        }
        m_hWnd = nullptr;
    }
}

CWnd* CWnd::FromHandle(HWND h) { return win::Check(h) ? h->wnd : nullptr; }

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, UINT_PTR idOrMenu,
                    void* param) {
    if (m_hWnd) return FALSE;
    auto& s = S();
    const win::WndClass* cls = win::FindClass(className);
    if (!cls) {
        // An unknown name gets the default class's behaviour under that name.
        const win::WndClass& d = win::DefaultClass();
        win::RegisterClass(className, d.style, d.cursor, d.background, d.backgroundSysColor);
        cls = win::FindClass(className);
    }
    HWND parentWnd = win::Check(parent);
    bool child = (style & WS_CHILD) != 0;
    if (child && !parentWnd) return FALSE;

    auto* h = new HWND__;
    h->wnd = this;
    h->cls = cls;
    h->style = style & ~WS_VISIBLE;
    h->exStyle = exStyle;
    if (style & DS_MODALFRAME && !child) h->exStyle |= WS_EX_DLGMODALFRAME;
    h->text = windowName ? windowName : "";
    h->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    h->iconBig = cls->icon;
    h->iconSmall = cls->icon;
    s.live.insert(h);
    m_hWnd = h;
    if (child) {
        h->parent = parentWnd;
        h->id = static_cast<int>(idOrMenu);
        parentWnd->children.push_back(h);
    } else {
        h->owner = parentWnd ? win::TopLevelOf(parentWnd) : nullptr;
        h->surface = std::make_unique<gdi::BitmapObject>();
        ResizeSurface(h);
        s.topLevels.push_back(h);
        h->backendId = B().CreateWindow(h->text.c_str(), h->rect, h->surface.get(), win::RoleOf(h));
    }

    // lParam of WM_CREATE is the creation parameter.
    if (Call(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        Destroy(h);
        return FALSE;
    }
    if (!win::Check(h)) return FALSE;
    RECT c = win::ClientInSurface(h);
    Call(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if (!win::Check(h)) return FALSE;
    POINT o = child ? POINT{h->rect.left + win::NcInsets(h).left, h->rect.top + win::NcInsets(h).top}
                    : win::ClientOriginOnScreen(h);
    Call(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    if (!win::Check(h)) return FALSE;
    if (style & WS_VISIBLE) Show(h, true, true);
    return win::Check(h) ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::DestroyWindow() { return Destroy(m_hWnd) ? TRUE : FALSE; }

// ------------------------------------------------ 5. CWnd: geometry, tree and state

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
    SetWindowRect(win::Check(m_hWnd), RECT{x, y, x + width, y + height}, repaint != FALSE);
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
        SetWindowRect(h, RECT{(area.right - w) / 2, (area.bottom - ht) / 2, 0, 0}, true);
        return;
    }
    SIZE scr = B().ScreenSize();
    RECT screen{0, 0, scr.cx, scr.cy};
    area = screen;
    HWND over = alternateOwner ? win::TopLevelOf(alternateOwner->m_hWnd) : h->owner;
    if (over && (over->style & WS_VISIBLE)) area = over->rect;
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - ht) / 2;
    x = std::max(0, std::min(x, static_cast<int>(screen.right) - w));
    y = std::max(0, std::min(y, static_cast<int>(screen.bottom) - ht));
    SetWindowRect(h, RECT{x, y, x + w, y + ht}, true);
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
        case SW_HIDE: Show(h, false, false); break;
        case SW_MINIMIZE: break;  // not supported: windows stay as they are
        default: Show(h, true, true); break;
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
        auto& s = S();
        if (s.capture && win::IsDescendant(s.capture, h)) SetCaptureTo(nullptr);
        if (s.focus == h) SetFocusTo(nullptr);
    }
    Call(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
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
    if (redraw) InvalidateWhole(h);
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

// ------------------------------------------------------------ 6. free functions

BOOL IsWindow(HWND h) { return win::Check(h) ? TRUE : FALSE; }

HCURSOR LoadCursor(void*, const char* name) {
    switch (reinterpret_cast<std::uintptr_t>(name)) {
        case 32512: return CursorOf(backend::CursorShape::Arrow);
        case 32513: return CursorOf(backend::CursorShape::IBeam);
        case 32514: return CursorOf(backend::CursorShape::Wait);
        case 32515: return CursorOf(backend::CursorShape::Cross);
        case 32646: return CursorOf(backend::CursorShape::SizeAll);
        case 32649: return CursorOf(backend::CursorShape::Hand);
        default: return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = S();
    HCURSOR prev = s.cursor;
    s.cursor = cursor;
    if (cursor) B().SetCursorShape(cursor->shape);
    return prev;
}

BOOL GetCursorPos(LPPOINT p) {
    *p = B().CursorPos();
    win::detail::RefreshPlaces();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    B().SetCursorPos(POINT{x, y});
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return B().ScreenSize().cx;
        case SM_CYSCREEN: return B().ScreenSize().cy;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return win::kCaptionIconSize;
        case SM_CYCAPTION: return win::kCaptionHeight;
        default: return 0;
    }
}

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    if (const win::WndClass* c = win::FindClass(name)) return c->name.c_str();
    const char* n = win::RegisterClass(name, classStyle, cursor, background);
    S().classes[n]->icon = icon;
    return n;
}
