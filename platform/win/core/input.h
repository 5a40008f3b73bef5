// Input: backend events become window messages. Mouse input goes to the
// capturing window or to the deepest window under the pointer; keys and
// text go to the keyboard grab, the focus window or the active window.
// Owns the focus, the activation, the capture, the backend's pointer grab,
// the keyboard grab and the cursor shape.
#pragma once

#include "../../backend/backend.h"
#include "window_record.h"

namespace win {

// Turns one backend event into messages.
void HandleEvent(const backend::Event& ev);

HWND Focus();
HWND ActiveWindow();
HWND Capture();
// Windows that should keep getting keyboard input while they track (the
// popup menu); null when none.
HWND KeyboardGrab();
void SetKeyboardGrab(HWND h);

// Moves the focus (WM_KILLFOCUS, WM_SETFOCUS), activating its top-level
// first. Returns the window that had it.
HWND SetFocusTo(HWND h);
void SetCaptureTo(HWND h);
// The backend's pointer grab, owned here: held while a window has the
// capture or a caption gesture runs. Caption gestures call this when one
// starts or ends.
void UpdatePointerGrab();
// Activates a top-level window: WM_ACTIVATE to the old and new one, captions
// redrawn, the backend window raised, focus restored into it.
void Activate(HWND topLevel);
// After `closing` lost the activation: its owner if it can take it, else the
// top-most window that can; else nothing is active.
void ActivateNext(HWND owner);
// Nothing is active any more (the active window is being destroyed).
void ForgetActivation();
// A subtree goes away or hides: its focus, capture, grab and gesture end.
void ForgetInput(HWND h);

// The window manager or the user put a top-level window at topLeft: the
// window takes that place as its own (it is never moved back).
void AdoptPlace(HWND topLevel, POINT topLeft);
// Asks the backend where the shown top-level windows are now.
void RefreshPlaces();

}  // namespace win
