// Input: focus, activation, capture, and backend events turned into mouse,
// key and character messages. Gestures on captions are in
// caption_tracking.cpp; what was seen of the keys and buttons in
// input_state.cpp.
//
// Sections:
//   1. focus, activation, capture
//   2. mouse
//   3. keyboard and text
//   4. events
//   5. CWnd and free functions
#include "input.h"

#include "../../base/utf8.h"
#include "../../draw/dc.h"
#include "../wake.h"
#include "../window.h"
#include "caption_tracking.h"
#include "dispatch.h"
#include "input_state.h"
#include "message_loop.h"
#include "paint.h"
#include "window_lifecycle.h"
#include "window_tree.h"

namespace win {

namespace {

struct Input {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND keyboardGrab = nullptr;
    HCURSOR cursor = nullptr;
};

Input& TheInput() {
    static auto* input = new Input;
    return *input;
}

}  // namespace

// ------------------------------------------------- 1. focus, activation, capture

HWND SetFocusTo(HWND h) {
    auto& s = TheInput();
    h = Check(h);
    const HWND before = s.focus;
    if (before == h) return before;
    if (h) {
        HWND top = TopLevelOf(h);
        if (top != s.active && HasCaption(top) && (top->style & WS_VISIBLE)) {
            top->lastFocus = h;  // activation restores exactly this one
            Activate(top);
            // Unless a handler of the activation put the focus elsewhere.
            if (s.focus == h || !Check(h)) return before;
        }
    }
    HWND old = s.focus;
    if (old == h) return before;
    if (old) Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    h = Check(h);
    s.focus = h;
    if (h) {
        TopLevelOf(h)->lastFocus = h;
        if (!old) backend::Current().StartTextInput();
        Call(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(Check(old)), 0);
    } else if (old) {
        backend::Current().StopTextInput();
    }
    return before;
}

void SetCaptureTo(HWND h) {
    auto& s = TheInput();
    h = Check(h);
    if (s.capture == h) return;
    HWND old = s.capture;
    s.capture = h;
    UpdatePointerGrab();
    if (Check(old)) Call(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
}

void UpdatePointerGrab() {
    backend::Current().CaptureMouse(TheInput().capture != nullptr || CaptionGestureRunning());
}

void ForgetInput(HWND h) {
    auto& s = TheInput();
    if (s.capture && IsDescendant(s.capture, h)) SetCaptureTo(nullptr);
    if (s.focus && IsDescendant(s.focus, h)) {
        s.focus = nullptr;
        backend::Current().StopTextInput();
    }
    if (s.keyboardGrab && IsDescendant(s.keyboardGrab, h)) s.keyboardGrab = nullptr;
    ForgetCaptionGestureOf(h);
}

void ActivateNext(HWND owner) {
    auto ok = [](HWND t) {
        return Check(t) && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && HasCaption(t) &&
               !t->destroying;
    };
    if (ok(owner)) {
        Activate(owner);
        return;
    }
    const auto& tops = TopLevelOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (ok(*it)) {
            Activate(*it);
            return;
        }
    }
    TheInput().active = nullptr;
}

HWND Focus() { return TheInput().focus; }
HWND ActiveWindow() { return TheInput().active; }
HWND Capture() { return TheInput().capture; }
HWND KeyboardGrab() { return TheInput().keyboardGrab; }
void SetKeyboardGrab(HWND h) { TheInput().keyboardGrab = Check(h); }
void ForgetActivation() { TheInput().active = nullptr; }

void Activate(HWND top) {
    auto& s = TheInput();
    top = TopLevelOf(top);
    if (s.active == top) return;
    if (top && (top->style & WS_DISABLED)) return;  // a modal window is over it
    HWND old = s.active;
    s.active = top;
    if (Check(old)) {
        InvalidateNonClient(old);
        Call(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    }
    if (!Check(top) || s.active != top) return;
    RaiseToTop(top);
    InvalidateNonClient(top);
    Call(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(Check(old)));
    if (!Check(top) || s.active != top) return;
    if (!s.focus || TopLevelOf(s.focus) != top) {
        HWND want = top->lastFocus && Check(top->lastFocus) && IsDescendant(top->lastFocus, top)
                        ? top->lastFocus
                        : top;
        SetFocusTo(want);
    }
}

// -------------------------------------------------------------------- 2. mouse

namespace {

UINT MouseMessage(const backend::Event& ev, HWND target) {
    using T = backend::Event::Type;
    bool dbl = ev.clicks >= 2 && target->cls && (target->cls->style & CS_DBLCLKS);
    switch (ev.type) {
        case T::MouseMove: return WM_MOUSEMOVE;
        case T::MouseDown:
            if (ev.button == 1) return dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            if (ev.button == 3) return dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
            return 0;
        case T::MouseUp:
            if (ev.button == 1) return WM_LBUTTONUP;
            if (ev.button == 3) return WM_RBUTTONUP;
            return 0;
        default: return 0;
    }
}

HWND TopLevelUnder(const backend::Event& ev) {
    if (ev.window) {
        HWND t = TopLevelByBackendId(ev.window);
        if (t && (t->style & WS_VISIBLE) && PtInRect(&t->rect, ev.screen)) return t;
        if (t) return nullptr;
    }
    const auto& tops = TopLevelOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (((*it)->style & WS_VISIBLE) && PtInRect(&(*it)->rect, ev.screen)) return *it;
    return nullptr;
}

// A press on a window that a modal window disables brings that one forward.
void ActivateModalOf(HWND top) {
    const auto& tops = TopLevelOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND t = *it;
        if (t == top || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED) || !HasCaption(t)) continue;
        for (HWND o = t->owner; o; o = o->owner) {
            if (o == top) {
                Activate(t);
                return;
            }
        }
    }
}

void Mouse(const backend::Event& ev) {
    using T = backend::Event::Type;
    auto& s = TheInput();
    if (TrackCaptionMouse(ev)) return;

    HWND target = Check(s.capture);
    if (!target) {
        HWND top = TopLevelUnder(ev);
        if (!top) return;
        if (top->style & WS_DISABLED) {
            if (ev.type == T::MouseDown) ActivateModalOf(top);
            if (ev.type == T::MouseMove) SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return;
        }
        RECT client = ClientInSurface(top);
        POINT local{ev.screen.x - top->rect.left, ev.screen.y - top->rect.top};
        if (ev.type == T::MouseDown && HasCaption(top) && s.active != top) Activate(top);
        if (!Check(top)) return;
        if (!PtInRect(&client, local)) {
            if (ev.type == T::MouseMove) SetCursor(LoadCursor(nullptr, IDC_ARROW));
            if (ev.type == T::MouseDown) PressNonClient(top, ev);
            return;
        }
        target = WindowFromScreenPoint(ev.screen);
        if (!target) return;
    }
    if (!AcceptsInput(target)) return;
    UINT message = MouseMessage(ev, target);
    if (!message) return;
    POINT o = ClientOriginOnScreen(target);
    WPARAM flags = ButtonsHeld();
    if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    MSG m{target, message, flags, MAKELPARAM(ev.screen.x - o.x, ev.screen.y - o.y),
          static_cast<DWORD>(ev.timeMs), ev.screen};
    // The class cursor first (unless captured), so that a SetCursor made by
    // the handler of the mouse message lasts until the next move.
    if (!s.capture) Call(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, message));
    if (!Check(target)) return;
    if (PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

// ------------------------------------------------------------ 3. keyboard and text

void Key(const backend::Event& ev) {
    using T = backend::Event::Type;
    auto& s = TheInput();
    const bool down = ev.type == T::KeyDown;
    if (TrackCaptionKey(ev)) return;
    bool alt = (ev.modifiers & backend::kAltModifier) != 0;
    HWND grab = Check(s.keyboardGrab);
    HWND target = grab ? grab : s.focus ? s.focus : s.active;
    target = Check(target);
    if (!target) return;
    if (!grab && !AcceptsInput(target)) return;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    MSG m{target, message, ev.vkey, 1, static_cast<DWORD>(ev.timeMs), LastCursorPos()};
    if (!grab && PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

void Text(const backend::Event& ev) {
    auto& s = TheInput();
    if (s.keyboardGrab || CaptionGestureRunning()) return;
    // Alt with a key is a command (menus, Alt+F4), never typed text.
    if (GetKeyState(VK_MENU) < 0) return;
    // One WM_CHAR per code point; malformed bytes are dropped.
    for (char32_t cp : DecodeUtf8(ev.text, MalformedBytes::Skip)) {
        HWND target = Check(s.focus);
        if (!target || !AcceptsInput(target)) return;
        MSG m{target, WM_CHAR, cp, 1, static_cast<DWORD>(ev.timeMs), LastCursorPos()};
        if (PreTranslate(m)) continue;
        Call(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

}  // namespace

// ------------------------------------------------------------------- 4. events

// The window manager or the user put a top-level window elsewhere: the
// window takes that place as its own (it is never moved back), and what is
// measured against it from now on follows.
void AdoptPlace(HWND top, POINT topLeft) {
    if (top->rect.left == topLeft.x && top->rect.top == topLeft.y) return;
    OffsetRect(&top->rect, topLeft.x - top->rect.left, topLeft.y - top->rect.top);
    // A caption drag or the move mode goes on from the new place.
    RebaseCaptionGesture(top, LastCursorPos());
    POINT o = ClientOriginOnScreen(top);
    Call(top, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
}

// Window managers may tell of a move only once it ends (openbox: when the
// button of an Alt+drag comes up). A reading of the pointer asks where the
// shown windows are now, so that the pointer and the places it is measured
// against belong to the same moment. (A sampling thread learns its window's
// place with each of its own pointer readings: platform/win/sampling.h.)

void RefreshPlaces() {
    for (HWND t : TopLevels()) {
        POINT p;
        if (Check(t) && t->backendId && (t->style & WS_VISIBLE) && backend::Current().PollPlace(t->backendId, p))
            AdoptPlace(t, p);
    }
}

void HandleEvent(const backend::Event& ev) {
    using T = backend::Event::Type;
    if (!NoteInput(ev)) return;
    switch (ev.type) {
        case T::None: break;
        case T::Quit: PostQuitMessage(0); break;
        case T::MouseMove:
        case T::MouseDown:
        case T::MouseUp: Mouse(ev); break;
        case T::KeyDown:
        case T::KeyUp: Key(ev); break;
        case T::Text: Text(ev); break;
        case T::CloseRequest: {
            HWND t = TopLevelByBackendId(ev.window);
            if (t && AcceptsInput(t)) Call(t, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        case T::Expose: {
            HWND t = TopLevelByBackendId(ev.window);
            if (t && t->surface) gdi::MarkDirty(t->surface.get(), RECT{0, 0, t->surface->width, t->surface->height});
            break;
        }
        case T::Moved:
            if (HWND t = TopLevelByBackendId(ev.window)) AdoptPlace(t, ev.screen);
            break;
        case T::Wake: RunWakeHandlers(); break;
    }
}

}  // namespace win

// ----------------------------------------------------- 5. CWnd and free functions

CWnd* CWnd::SetCapture() {
    HWND old = win::TheInput().capture;
    win::SetCaptureTo(m_hWnd);
    return FromHandle(old);
}

CWnd* CWnd::GetCapture() { return FromHandle(win::TheInput().capture); }

BOOL ReleaseCapture() {
    win::SetCaptureTo(nullptr);
    return TRUE;
}

HWND GetCapture() { return win::TheInput().capture; }

CWnd* CWnd::SetFocus() { return FromHandle(win::SetFocusTo(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(win::TheInput().focus); }

CWnd* CWnd::SetActiveWindow() {
    HWND old = win::TheInput().active;
    win::Activate(m_hWnd);
    return FromHandle(old);
}

CWnd* CWnd::GetActiveWindow() { return FromHandle(win::TheInput().active); }

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = win::TheInput();
    HCURSOR prev = s.cursor;
    s.cursor = cursor;
    if (cursor) backend::Current().SetCursorShape(cursor->shape);
    return prev;
}

BOOL GetCursorPos(LPPOINT p) {
    *p = backend::Current().CursorPos();
    win::RefreshPlaces();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    backend::Current().SetCursorPos(POINT{x, y});
    return TRUE;
}
