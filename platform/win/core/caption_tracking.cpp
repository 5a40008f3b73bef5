// Gestures on captions: the close box held down, a caption dragged, and the
// move mode of SC_MOVE. One gesture at a time; input.cpp holds the backend's
// pointer grab while it runs.
#include "caption_tracking.h"

#include "../window.h"
#include "dispatch.h"
#include "input.h"
#include "message_loop.h"
#include "paint.h"
#include "window_lifecycle.h"
#include "window_tree.h"

namespace win {

namespace {

// Move: the window follows the pointer until a click, arrow keys move it,
// Enter keeps and Escape undoes.
struct Gesture {
    enum class Kind { None, CloseBox, Drag, Move } kind = Kind::None;
    HWND window = nullptr;
    POINT startCursor{};
    RECT startRect{};
    bool* done = nullptr;  // set when the gesture ends (the move mode's loop)
};

Gesture& TheGesture() {
    static Gesture gesture;
    return gesture;
}

RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

void EndGesture() {
    auto& s = TheGesture();
    if (s.done) *s.done = true;
    s = Gesture{};
    UpdatePointerGrab();
}

void StartGesture(Gesture::Kind kind, HWND top, POINT cursor, bool* done) {
    auto& s = TheGesture();
    s.kind = kind;
    s.window = top;
    s.startCursor = cursor;
    s.startRect = top->rect;
    s.done = done;
    UpdatePointerGrab();
}

// Follows the pointer: the window keeps its offset to the cursor.
void FollowCursor(POINT p) {
    auto& s = TheGesture();
    RECT r = Offset(s.startRect, p.x - s.startCursor.x, p.y - s.startCursor.y);
    SetWindowRect(s.window, r, Repaint::No);
}

}  // namespace

bool TrackCaptionMouse(const backend::Event& ev) {
    auto& s = TheGesture();
    HWND h = s.window;
    switch (s.kind) {
        case Gesture::Kind::None: return false;
        case Gesture::Kind::CloseBox: {
            RECT box = CloseBoxRect(h);
            POINT local{ev.screen.x - h->rect.left, ev.screen.y - h->rect.top};
            const bool pressed = PtInRect(&box, local) != FALSE;
            if (pressed != h->closeBoxPressed) {
                h->closeBoxPressed = pressed;
                InvalidateNonClient(h);
            }
            if (ev.type == backend::Event::Type::MouseUp && ev.button == 1) {
                h->closeBoxPressed = false;
                InvalidateNonClient(h);
                EndGesture();
                if (pressed && AcceptsInput(h)) Call(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return true;
        }
        case Gesture::Kind::Drag:
            // The release counts too: the last motion may not have come.
            FollowCursor(ev.screen);
            if (ev.type == backend::Event::Type::MouseUp && ev.button == 1) EndGesture();
            return true;
        case Gesture::Kind::Move:
            if (ev.type == backend::Event::Type::MouseMove) FollowCursor(ev.screen);
            if (ev.type == backend::Event::Type::MouseDown) EndGesture();
            return true;
    }
    return false;
}

bool TrackCaptionKey(const backend::Event& ev) {
    auto& s = TheGesture();
    if (s.kind != Gesture::Kind::Move) return s.kind != Gesture::Kind::None;
    if (ev.type != backend::Event::Type::KeyDown) return true;
    HWND h = s.window;
    int dx = 0, dy = 0;
    switch (ev.vkey) {
        case VK_LEFT: dx = -8; break;
        case VK_RIGHT: dx = 8; break;
        case VK_UP: dy = -8; break;
        case VK_DOWN: dy = 8; break;
        case VK_RETURN: EndGesture(); return true;
        case VK_ESCAPE: {
            RECT back = s.startRect;
            EndGesture();
            SetWindowRect(h, back, Repaint::No);
            return true;
        }
        default: return true;
    }
    SetWindowRect(h, Offset(h->rect, dx, dy), Repaint::No);
    return true;
}

void PressNonClient(HWND top, const backend::Event& ev) {
    POINT local{ev.screen.x - top->rect.left, ev.screen.y - top->rect.top};
    RECT close = CloseBoxRect(top), icon = CaptionIconRect(top), cap = CaptionRect(top);
    if (ev.button == 3 && PtInRect(&cap, local) && (top->style & WS_SYSMENU)) {
        Call(top, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(ev.screen.x, ev.screen.y));
        return;
    }
    if (ev.button != 1) return;
    if (PtInRect(&close, local)) {
        top->closeBoxPressed = true;
        InvalidateNonClient(top);
        StartGesture(Gesture::Kind::CloseBox, top, ev.screen, nullptr);
    } else if (PtInRect(&icon, local) && (top->style & WS_SYSMENU)) {
        Call(top, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(ev.screen.x, ev.screen.y));
    } else if (PtInRect(&cap, local)) {
        StartGesture(Gesture::Kind::Drag, top, ev.screen, nullptr);
    }
}

void TrackMove(HWND top) {
    top = Check(top);
    if (!top || !(top->style & WS_VISIBLE) || CaptionGestureRunning()) return;
    bool done = false;
    // The pointer jumps to the caption's middle, as the window is picked up there.
    RECT cap = CaptionRect(top);
    POINT pick{top->rect.left + (cap.left + cap.right) / 2, top->rect.top + (cap.top + cap.bottom) / 2};
    backend::Current().SetCursorPos(pick);
    StartGesture(Gesture::Kind::Move, top, pick, &done);
    HCURSOR keep = SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
    RunModalLoop(done);
    if (TheGesture().done == &done) EndGesture();
    SetCursor(keep ? keep : LoadCursor(nullptr, IDC_ARROW));
}

void RebaseCaptionGesture(HWND top, POINT cursor) {
    auto& s = TheGesture();
    if (s.window != top || s.kind == Gesture::Kind::None) return;
    s.startRect = top->rect;
    s.startCursor = cursor;
}

bool CaptionGestureRunning() { return TheGesture().kind != Gesture::Kind::None; }

void ForgetCaptionGestureOf(HWND h) {
    Gesture& s = TheGesture();
    if (s.window && IsDescendant(s.window, h)) {
        if (s.done) *s.done = true;
        s = Gesture{};
        UpdatePointerGrab();
    }
}

}  // namespace win
