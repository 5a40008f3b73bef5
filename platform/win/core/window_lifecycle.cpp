// Creation, showing, moving and destruction of windows.
//
// Sections:
//   1. moving, sizing, showing, raising
//   2. destruction
//   3. CWnd creation and destruction
#include "window_lifecycle.h"

#include <algorithm>

#include "../window.h"
#include "dispatch.h"
#include "input.h"
#include "message_loop.h"
#include "paint.h"
#include "timers.h"
#include "window_class.h"
#include "window_tree.h"

namespace win {

// --------------------------------------------- 1. moving, sizing, showing, raising

void RaiseToTop(HWND top) {
    if (!Check(top) || !top->IsTopLevel()) return;
    MoveToTopOfOrder(top);
    if (top->backendId && (top->style & WS_VISIBLE)) backend::Current().RaiseWindow(top->backendId);
}

void SetWindowRect(HWND h, RECT r, Repaint repaint) {
    if (!Check(h)) return;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    RECT old = h->rect;
    if (old.left == r.left && old.top == r.top && old.right == r.right && old.bottom == r.bottom) return;
    bool moved = old.left != r.left || old.top != r.top;
    bool sized = (old.right - old.left) != (r.right - r.left) || (old.bottom - old.top) != (r.bottom - r.top);
    if (!h->IsTopLevel() && repaint == Repaint::Yes) InvalidateInParent(h);
    h->rect = r;
    if (h->IsTopLevel()) {
        if (sized) ResizeSurface(h);
        if (h->backendId) backend::Current().MoveWindow(h->backendId, h->rect, h->surface.get());
    }
    if (sized || (!h->IsTopLevel() && repaint == Repaint::Yes)) InvalidateWhole(h);
    if (moved) {
        POINT o = ClientOriginOnScreen(h);
        if (!h->IsTopLevel()) {
            RECT c = ClientInSurface(h), pc = ClientInSurface(h->parent);
            o = POINT{c.left - pc.left, c.top - pc.top};
        }
        Call(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if (sized && Check(h)) {
        RECT c = ClientInSurface(h);
        Call(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    }
}

void Show(HWND h, ShowMode mode) {
    if (!Check(h)) return;
    const bool show = mode != ShowMode::Hide;
    const bool activate = mode == ShowMode::ShowAndActivate;
    bool was = (h->style & WS_VISIBLE) != 0;
    if (show == was) {
        if (show && activate && h->IsTopLevel() && HasCaption(h)) Activate(h);
        return;
    }
    Call(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!Check(h)) return;
    if (!show) {
        if (!h->IsTopLevel() && IsShown(h->parent)) InvalidateInParent(h);
        h->style &= ~WS_VISIBLE;
        ForgetPaint(h);
        ForgetInput(h);
        if (h->IsTopLevel()) {
            if (h->backendId) backend::Current().ShowWindow(h->backendId, false);
            if (ActiveWindow() == h) ActivateNext(h);
        }
        return;
    }
    h->style |= WS_VISIBLE;
    InvalidateWhole(h);
    if (h->IsTopLevel()) {
        MoveToTopOfOrder(h);
        if (h->backendId) {
            backend::Current().ShowWindow(h->backendId, true);
            backend::Current().RaiseWindow(h->backendId);
        }
        // Only windows with a caption take the activation (not menus).
        if (activate && HasCaption(h)) Activate(h);
    }
}

// ------------------------------------------------ the role of a new top-level

namespace {

// Top-level windows made while a ModalCreation lives are modal dialogs.
int g_modalCreations = 0;

}  // namespace

ModalCreation::ModalCreation() { ++g_modalCreations; }
ModalCreation::~ModalCreation() { --g_modalCreations; }

namespace {

// What the window manager is told of a new top-level window:
//
//   window                          kind         owner          modal
//   popup without a caption         popup menu   its owner      no
//   with an owner                   dialog       its owner      made by DoModal or a message box
//   without an owner                main         -              no
backend::WindowRole RoleOf(HWND top) {
    backend::WindowRole role;
    role.owner = top->owner ? top->owner->backendId : 0;
    if ((top->style & WS_POPUP) && !HasCaption(top)) {
        role.kind = backend::WindowKind::PopupMenu;
    } else if (top->owner) {
        role.kind = backend::WindowKind::Dialog;
        role.modal = g_modalCreations > 0;
    }
    return role;
}

}  // namespace

// ---------------------------------------------------------------- 2. destruction

namespace {

WindowGoingHook g_windowGoing = nullptr;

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
    RemoveFromTree(h);
    if (h->IsTopLevel() && h->backendId) backend::Current().DestroyWindow(h->backendId);
    delete h;
    if (w) w->PostNcDestroy();
}

}  // namespace

WindowGoingHook SetWindowGoingHook(WindowGoingHook hook) {
    WindowGoingHook before = g_windowGoing;
    g_windowGoing = hook;
    return before;
}

bool Destroy(HWND h) {
    if (!Check(h) || h->destroying) return false;
    // Owned top-level windows go first.
    for (HWND t : TopLevels())
        if (Check(t) && t->owner == h && !t->destroying) Destroy(t);
    if (!Check(h) || h->destroying) return false;
    h->destroying = true;
    if (g_windowGoing) g_windowGoing(h);
    bool wasActive = ActiveWindow() && IsDescendant(ActiveWindow(), h);
    HWND owner = h->owner;
    if (h->style & WS_VISIBLE) {
        if (!h->IsTopLevel() && IsShown(h->parent)) InvalidateInParent(h);
        if (h->IsTopLevel() && h->backendId) backend::Current().ShowWindow(h->backendId, false);
    }
    ForgetInput(h);
    if (wasActive) ForgetActivation();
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
    ForgetPostedTo(subtree);
    ForgetInput(h);  // handlers of WM_DESTROY may have taken focus or capture
    FinalDestroy(h);
    if (wasActive) ActivateNext(owner);
    return true;
}

}  // namespace win

// ------------------------------------------------- 3. CWnd creation and destruction

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        if (!win::Destroy(h)) {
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
    const win::WndClass* cls = win::ClassForCreate(className);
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
    m_hWnd = h;
    if (child) {
        h->parent = parentWnd;
        h->id = static_cast<int>(idOrMenu);
        win::AddToTree(h);
    } else {
        h->owner = parentWnd ? win::TopLevelOf(parentWnd) : nullptr;
        h->surface = std::make_unique<gdi::BitmapObject>();
        win::ResizeSurface(h);
        win::AddToTree(h);
        h->backendId = backend::Current().CreateWindow(h->text.c_str(), h->rect, h->surface.get(), win::RoleOf(h));
    }

    // lParam of WM_CREATE is the creation parameter.
    if (win::Call(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        win::Destroy(h);
        return FALSE;
    }
    if (!win::Check(h)) return FALSE;
    RECT c = win::ClientInSurface(h);
    win::Call(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if (!win::Check(h)) return FALSE;
    POINT o = child ? POINT{h->rect.left + win::NcInsets(h).left, h->rect.top + win::NcInsets(h).top}
                    : win::ClientOriginOnScreen(h);
    win::Call(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    if (!win::Check(h)) return FALSE;
    if (style & WS_VISIBLE) win::Show(h, win::ShowMode::ShowAndActivate);
    return win::Check(h) ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::DestroyWindow() { return win::Destroy(m_hWnd) ? TRUE : FALSE; }

