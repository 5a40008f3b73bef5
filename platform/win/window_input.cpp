// Input: backend events become window messages. Mouse input goes to the
// capturing window or to the deepest window under the pointer; keys and
// text go to the focus window. Also focus, activation, capture, and the
// gestures on captions (close box, dragging, the move mode of SC_MOVE).
//
// Sections:
//   1. focus, activation, capture
//   2. caption gestures and the move mode
//   3. mouse
//   4. keyboard and text
//   5. events
//   6. CWnd and free functions
#include <algorithm>

#include "window_private.h"

using namespace win::detail;

// ------------------------------------------------- 1. focus, activation, capture

namespace {

bool Captioned(HWND h) { return h && (h->style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

namespace win::detail {

HWND SetFocusTo(HWND h) {
    auto& s = S();
    h = win::Check(h);
    const HWND before = s.focus;
    if (before == h) return before;
    if (h) {
        HWND top = win::TopLevelOf(h);
        if (top != s.active && Captioned(top) && (top->style & WS_VISIBLE)) {
            top->lastFocus = h;  // activation restores exactly this one
            win::Activate(top);
            // Unless a handler of the activation put the focus elsewhere.
            if (s.focus == h || !win::Check(h)) return before;
        }
    }
    HWND old = s.focus;
    if (old == h) return before;
    if (old) Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    h = win::Check(h);
    s.focus = h;
    if (h) {
        win::TopLevelOf(h)->lastFocus = h;
        if (!old) B().StartTextInput();
        Call(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(win::Check(old)), 0);
    } else if (old) {
        B().StopTextInput();
    }
    return before;
}

void SetCaptureTo(HWND h) {
    auto& s = S();
    h = win::Check(h);
    if (s.capture == h) return;
    HWND old = s.capture;
    s.capture = h;
    if (s.nc.kind == NcTrack::Kind::None) B().CaptureMouse(h != nullptr);
    if (win::Check(old)) Call(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
}

void ForgetInput(HWND h) {
    auto& s = S();
    if (s.capture && IsDescendant(s.capture, h)) SetCaptureTo(nullptr);
    if (s.focus && IsDescendant(s.focus, h)) {
        s.focus = nullptr;
        B().StopTextInput();
    }
    if (s.keyboardGrab && IsDescendant(s.keyboardGrab, h)) s.keyboardGrab = nullptr;
    if (s.nc.window && IsDescendant(s.nc.window, h)) {
        if (s.nc.done) *s.nc.done = true;
        s.nc = NcTrack{};
        B().CaptureMouse(s.capture != nullptr);
    }
}

// After `closing` lost the activation: its owner if it can take it, else the
// top-most window that can.
void ActivateNext(HWND owner) {
    auto ok = [](HWND t) {
        return win::Check(t) && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && Captioned(t) &&
               !t->destroying;
    };
    if (ok(owner)) {
        win::Activate(owner);
        return;
    }
    auto& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (ok(*it)) {
            win::Activate(*it);
            return;
        }
    }
    S().active = nullptr;
}

}  // namespace win::detail

namespace win {

HWND Focus() { return S().focus; }
HWND ActiveWindow() { return S().active; }
HWND Capture() { return S().capture; }
HWND KeyboardGrab() { return S().keyboardGrab; }
void SetKeyboardGrab(HWND h) { S().keyboardGrab = Check(h); }

void Activate(HWND top) {
    auto& s = S();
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

}  // namespace win

// ------------------------------------------------ 2. caption gestures, move mode

namespace {

RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

void EndNcTrack() {
    auto& s = S();
    if (s.nc.done) *s.nc.done = true;
    s.nc = NcTrack{};
    B().CaptureMouse(s.capture != nullptr);
}

void StartNcTrack(NcTrack::Kind kind, HWND top, POINT cursor, bool* done) {
    auto& s = S();
    s.nc.kind = kind;
    s.nc.window = top;
    s.nc.startCursor = cursor;
    s.nc.startRect = top->rect;
    s.nc.done = done;
    B().CaptureMouse(true);
}

// Follows the pointer: the window keeps its offset to the cursor.
void FollowCursor(POINT p) {
    auto& s = S();
    RECT r = Offset(s.nc.startRect, p.x - s.nc.startCursor.x, p.y - s.nc.startCursor.y);
    SetWindowRect(s.nc.window, r, false);
}

bool NcTrackMouse(const backend::Event& ev) {
    auto& s = S();
    HWND h = s.nc.window;
    switch (s.nc.kind) {
        case NcTrack::Kind::None: return false;
        case NcTrack::Kind::CloseBox: {
            RECT box = win::CloseBoxRect(h);
            POINT local{ev.screen.x - h->rect.left, ev.screen.y - h->rect.top};
            int pressed = PtInRect(&box, local) ? 1 : 0;
            if (pressed != h->captionPressed) {
                h->captionPressed = pressed;
                InvalidateNonClient(h);
            }
            if (ev.type == backend::Event::Type::MouseUp && ev.button == 1) {
                h->captionPressed = 0;
                InvalidateNonClient(h);
                EndNcTrack();
                if (pressed && win::AcceptsInput(h)) Call(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return true;
        }
        case NcTrack::Kind::Drag:
            // The release counts too: the last motion may not have come.
            FollowCursor(ev.screen);
            if (ev.type == backend::Event::Type::MouseUp && ev.button == 1) EndNcTrack();
            return true;
        case NcTrack::Kind::Move:
            if (ev.type == backend::Event::Type::MouseMove) FollowCursor(ev.screen);
            if (ev.type == backend::Event::Type::MouseDown) EndNcTrack();
            return true;
    }
    return false;
}

bool NcTrackKey(const backend::Event& ev) {
    auto& s = S();
    if (s.nc.kind != NcTrack::Kind::Move) return s.nc.kind != NcTrack::Kind::None;
    if (ev.type != backend::Event::Type::KeyDown) return true;
    HWND h = s.nc.window;
    int dx = 0, dy = 0;
    switch (ev.vkey) {
        case VK_LEFT: dx = -8; break;
        case VK_RIGHT: dx = 8; break;
        case VK_UP: dy = -8; break;
        case VK_DOWN: dy = 8; break;
        case VK_RETURN: EndNcTrack(); return true;
        case VK_ESCAPE: {
            RECT back = s.nc.startRect;
            EndNcTrack();
            SetWindowRect(h, back, false);
            return true;
        }
        default: return true;
    }
    SetWindowRect(h, Offset(h->rect, dx, dy), false);
    return true;
}

// A press on the frame or caption of a top-level.
void NcMouseDown(HWND top, const backend::Event& ev) {
    POINT local{ev.screen.x - top->rect.left, ev.screen.y - top->rect.top};
    RECT close = win::CloseBoxRect(top), icon = win::CaptionIconRect(top), cap = win::CaptionRect(top);
    if (ev.button == 3 && PtInRect(&cap, local) && (top->style & WS_SYSMENU)) {
        Call(top, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(ev.screen.x, ev.screen.y));
        return;
    }
    if (ev.button != 1) return;
    if (PtInRect(&close, local)) {
        top->captionPressed = 1;
        InvalidateNonClient(top);
        StartNcTrack(NcTrack::Kind::CloseBox, top, ev.screen, nullptr);
    } else if (PtInRect(&icon, local) && (top->style & WS_SYSMENU)) {
        Call(top, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(ev.screen.x, ev.screen.y));
    } else if (PtInRect(&cap, local)) {
        StartNcTrack(NcTrack::Kind::Drag, top, ev.screen, nullptr);
    }
}

}  // namespace

void win::detail::TrackMove(HWND top) {
    top = win::Check(top);
    if (!top || !(top->style & WS_VISIBLE) || S().nc.kind != NcTrack::Kind::None) return;
    bool done = false;
    // The pointer jumps to the caption's middle, as the window is picked up there.
    RECT cap = win::CaptionRect(top);
    POINT pick{top->rect.left + (cap.left + cap.right) / 2, top->rect.top + (cap.top + cap.bottom) / 2};
    B().SetCursorPos(pick);
    StartNcTrack(NcTrack::Kind::Move, top, pick, &done);
    HCURSOR keep = SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
    win::RunModalLoop(done);
    if (S().nc.done == &done) EndNcTrack();
    SetCursor(keep ? keep : LoadCursor(nullptr, IDC_ARROW));
}

// -------------------------------------------------------------------- 3. mouse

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

UINT ButtonBit(int button) { return button == 1 ? MK_LBUTTON : button == 3 ? MK_RBUTTON : 0; }

HWND TopLevelUnder(const backend::Event& ev) {
    if (ev.window) {
        HWND t = TopLevelByBackendId(ev.window);
        if (t && (t->style & WS_VISIBLE) && PtInRect(&t->rect, ev.screen)) return t;
        if (t) return nullptr;
    }
    auto& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (((*it)->style & WS_VISIBLE) && PtInRect(&(*it)->rect, ev.screen)) return *it;
    return nullptr;
}

// A press on a window that a modal window disables brings that one forward.
void ActivateModalOf(HWND top) {
    auto& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND t = *it;
        if (t == top || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED) || !Captioned(t)) continue;
        for (HWND o = t->owner; o; o = o->owner) {
            if (o == top) {
                win::Activate(t);
                return;
            }
        }
    }
}

void Mouse(const backend::Event& ev) {
    using T = backend::Event::Type;
    auto& s = S();
    if (ev.type == T::MouseDown) s.buttons |= ButtonBit(ev.button);
    if (ev.type == T::MouseUp) s.buttons &= ~ButtonBit(ev.button);
    if (NcTrackMouse(ev)) return;

    HWND target = win::Check(s.capture);
    if (!target) {
        HWND top = TopLevelUnder(ev);
        if (!top) return;
        if (top->style & WS_DISABLED) {
            if (ev.type == T::MouseDown) ActivateModalOf(top);
            if (ev.type == T::MouseMove) SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return;
        }
        RECT client = win::ClientInSurface(top);
        POINT local{ev.screen.x - top->rect.left, ev.screen.y - top->rect.top};
        if (ev.type == T::MouseDown && Captioned(top) && s.active != top) win::Activate(top);
        if (!win::Check(top)) return;
        if (!PtInRect(&client, local)) {
            if (ev.type == T::MouseMove) SetCursor(LoadCursor(nullptr, IDC_ARROW));
            if (ev.type == T::MouseDown) NcMouseDown(top, ev);
            return;
        }
        target = win::WindowFromScreenPoint(ev.screen);
        if (!target) return;
    }
    if (!win::AcceptsInput(target)) return;
    UINT message = MouseMessage(ev, target);
    if (!message) return;
    POINT o = win::ClientOriginOnScreen(target);
    WPARAM flags = s.buttons;
    if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    MSG m{target, message, flags, MAKELPARAM(ev.screen.x - o.x, ev.screen.y - o.y),
          static_cast<DWORD>(ev.timeMs), ev.screen};
    // The class cursor first (unless captured), so that a SetCursor made by
    // the handler of the mouse message lasts until the next move.
    if (!s.capture) Call(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, message));
    if (!win::Check(target)) return;
    if (PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

// ------------------------------------------------------------ 4. keyboard and text

void Key(const backend::Event& ev) {
    using T = backend::Event::Type;
    auto& s = S();
    bool down = ev.type == T::KeyDown;
    // A modifier reported down again while it is held is no new press: the
    // desktop repeats the held keys to a window that gains the focus (a popup
    // menu opened with Alt+Space would take it for Alt and close).
    const bool modifier = ev.vkey == VK_MENU || ev.vkey == VK_SHIFT || ev.vkey == VK_CONTROL;
    if (down && modifier && s.keysDown.count(ev.vkey)) return;
    if (down)
        s.keysDown.insert(ev.vkey);
    else
        s.keysDown.erase(ev.vkey);
    if (NcTrackKey(ev)) return;
    bool alt = (ev.modifiers & backend::kAltModifier) != 0;
    HWND grab = win::Check(s.keyboardGrab);
    HWND target = grab ? grab : s.focus ? s.focus : s.active;
    target = win::Check(target);
    if (!target) return;
    if (!grab && !win::AcceptsInput(target)) return;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    MSG m{target, message, ev.vkey, 1, static_cast<DWORD>(ev.timeMs), s.cursorPos};
    if (!grab && PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

// One code point per WM_CHAR; invalid bytes are skipped.
std::vector<UINT> CodePoints(const std::string& utf8) {
    std::vector<UINT> out;
    size_t i = 0, n = utf8.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            ++i;
            continue;
        }
        UINT cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) out.push_back(cp);
        i += ok ? len : 1;
    }
    return out;
}

void Text(const backend::Event& ev) {
    auto& s = S();
    if (s.keyboardGrab || s.nc.kind != NcTrack::Kind::None) return;
    // Alt with a key is a command (menus, Alt+F4), never typed text.
    if (GetKeyState(VK_MENU) < 0) return;
    for (UINT cp : CodePoints(ev.text)) {
        HWND target = win::Check(s.focus);
        if (!target || !win::AcceptsInput(target)) return;
        MSG m{target, WM_CHAR, cp, 1, static_cast<DWORD>(ev.timeMs), s.cursorPos};
        if (PreTranslate(m)) continue;
        Call(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

}  // namespace

// ------------------------------------------------------------------- 5. events

// The window manager or the user put a top-level window elsewhere: the
// window takes that place as its own (it is never moved back), and what is
// measured against it from now on follows.
void win::detail::AdoptPlace(HWND top, POINT topLeft) {
    if (top->rect.left == topLeft.x && top->rect.top == topLeft.y) return;
    OffsetRect(&top->rect, topLeft.x - top->rect.left, topLeft.y - top->rect.top);
    // A caption drag or the move mode goes on from the new place.
    auto& nc = S().nc;
    if (nc.window == top && nc.kind != NcTrack::Kind::None) {
        nc.startRect = top->rect;
        nc.startCursor = S().cursorPos;
    }
    POINT o = win::ClientOriginOnScreen(top);
    Call(top, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
}

// Window managers may tell of a move only once it ends (openbox: when the
// button of an Alt+drag comes up). A reading of the pointer asks where the
// shown windows are now, so that the pointer and the places it is measured
// against belong to the same moment; so does a timer's tick, at most once a
// display frame, so that what a timer hands on (the client origin a
// recording measures against) follows a move while it happens.
void win::detail::RefreshPlacesForTick() {
    static double last = -1e9;
    const double now = win::Now();
    if (now >= last && now - last < 1000.0 / B().FrameRateHz()) return;
    last = now;
    RefreshPlaces();
}

void win::detail::RefreshPlaces() {
    const std::vector<HWND> tops = S().topLevels;
    for (HWND t : tops) {
        POINT p;
        if (win::Check(t) && t->backendId && (t->style & WS_VISIBLE) && B().PollPlace(t->backendId, p))
            AdoptPlace(t, p);
    }
}

void win::detail::HandleEvent(const backend::Event& ev) {
    using T = backend::Event::Type;
    auto& s = S();
    if (ev.type == T::MouseMove || ev.type == T::MouseDown || ev.type == T::MouseUp) s.cursorPos = ev.screen;
    if (ev.type != T::None && ev.type != T::Quit && ev.type != T::Expose && ev.type != T::Moved)
        s.modifiers = ev.modifiers;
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
            if (t && win::AcceptsInput(t)) Call(t, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        case T::Expose: {
            HWND t = TopLevelByBackendId(ev.window);
            if (t && t->surface) t->surface->dirty = RECT{0, 0, t->surface->width, t->surface->height};
            break;
        }
        case T::Moved:
            if (HWND t = TopLevelByBackendId(ev.window)) AdoptPlace(t, ev.screen);
            break;
    }
}

// ----------------------------------------------------- 6. CWnd and free functions

CWnd* CWnd::SetCapture() {
    HWND old = S().capture;
    SetCaptureTo(m_hWnd);
    return FromHandle(old);
}

CWnd* CWnd::GetCapture() { return FromHandle(S().capture); }

BOOL ReleaseCapture() {
    SetCaptureTo(nullptr);
    return TRUE;
}

HWND GetCapture() { return S().capture; }

CWnd* CWnd::SetFocus() { return FromHandle(SetFocusTo(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(S().focus); }

CWnd* CWnd::SetActiveWindow() {
    HWND old = S().active;
    win::Activate(m_hWnd);
    return FromHandle(old);
}

CWnd* CWnd::GetActiveWindow() { return FromHandle(S().active); }

short GetKeyState(int vkey) {
    auto& s = S();
    // A modifier counts as held when the last event says so or its own key
    // went down and has not come up yet.
    bool down = s.keysDown.count(static_cast<UINT>(vkey)) != 0;
    switch (vkey) {
        case VK_SHIFT: down = down || (s.modifiers & MK_SHIFT); break;
        case VK_CONTROL: down = down || (s.modifiers & MK_CONTROL); break;
        case VK_MENU: down = down || (s.modifiers & backend::kAltModifier); break;
        default: break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}
