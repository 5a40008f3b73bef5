// State and helpers shared by the window system's own files (window*.cpp,
// message_loop*.cpp). Dialogs and controls use window_impl.h instead.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "window_impl.h"

namespace win::detail {

// A tracked gesture on a caption: pressing the close box or dragging.
// Move: the mode of SC_MOVE (the window follows the pointer until a click,
// arrow keys move it, Enter keeps and Escape undoes).
struct NcTrack {
    enum class Kind { None, CloseBox, Drag, Move } kind = Kind::None;
    HWND window = nullptr;
    POINT startCursor{};
    RECT startRect{};
    bool* done = nullptr;  // set when the gesture ends (the move mode's loop)
};

struct State {
    std::set<HWND> live;
    std::vector<HWND> topLevels;   // z-order, bottom to top
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND keyboardGrab = nullptr;
    HCURSOR cursor = nullptr;
    NcTrack nc;

    std::deque<MSG> posted;
    std::vector<MSG> dispatching;  // innermost last

    bool quit = false;
    int quitCode = 0;
    backend::Backend* session = nullptr;  // the backend the quit flag belongs to

    // Input state seen so far.
    UINT buttons = 0;              // MK_LBUTTON | MK_RBUTTON
    UINT modifiers = 0;            // MK_SHIFT | MK_CONTROL | kAltModifier
    std::set<UINT> keysDown;
    POINT cursorPos{};

    std::map<std::string, std::unique_ptr<WndClass>> classes;
};

State& S();
backend::Backend& B();

// Calls the window's procedure with the message, catching exceptions raised
// out of handlers (they are shown in a message box and the caller goes on).
LRESULT Call(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// The platform's default handling of a message (CWnd::DefWindowProc).
LRESULT DefaultProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// PreTranslateMessage from the message's window up to its top-level.
bool PreTranslate(MSG& msg);

// One turn of the loop: a posted message, an input event, a paint or a timer.
// Returns false when there was nothing to do and `block` is false.
bool Step(bool block);

// Windows.
bool Destroy(HWND h);
void SetWindowRect(HWND h, RECT r, bool repaint);
void Show(HWND h, bool show, bool activate);
HWND TopLevelByBackendId(int id);
void RaiseToTop(HWND topLevel);

// Painting.
void InvalidateClient(HWND h, const RECT* r, bool erase);  // null: client area
void InvalidateWhole(HWND h);                               // edges included
void InvalidateNonClient(HWND h);
void InvalidateInParent(HWND h);  // the parent's area under a child
void ForgetPaint(HWND h);         // drop pending paints of a hidden subtree
bool PaintOne();
bool PaintPending();
void ResizeSurface(HWND h);

// Input.
void HandleEvent(const backend::Event& ev);
HWND SetFocusTo(HWND h);
void SetCaptureTo(HWND h);
void ForgetInput(HWND h);   // a subtree goes away: focus, capture, grab
void ActivateNext(HWND closing);
void TrackMove(HWND topLevel);
void AdoptPlace(HWND topLevel, POINT topLeft);  // the window manager moved it
void RefreshPlaces();                           // asks where shown windows are now
void RefreshPlacesForTick();                    // the same, at most once a frame

// Timers.
UINT_PTR SetTimerOn(HWND h, UINT_PTR id, UINT elapse);
bool KillTimerOn(HWND h, UINT_PTR id);
void KillTimersOf(HWND h);
bool FireDueTimer();
double NextTimerDue();  // negative: no timer

// The name shown in message boxes the platform makes itself.
const char* AppTitle();

}  // namespace win::detail
