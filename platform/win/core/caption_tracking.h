// Gestures on the caption of a top-level window: holding the close box,
// dragging the caption, and the move mode of SC_MOVE (the window follows the
// pointer until a click; arrow keys move it, Enter keeps, Escape undoes).
// While one runs, it takes the mouse (and in the move mode the keys).
#pragma once

#include "../../backend/backend.h"
#include "window_record.h"

namespace win {

bool CaptionGestureRunning();
// A press on the frame or caption of a top-level: the close box, the icon
// (the system menu), the caption (a drag); the right button on the caption
// opens the system menu too.
void PressNonClient(HWND topLevel, const backend::Event& ev);
// True when a running gesture took the event.
bool TrackCaptionMouse(const backend::Event& ev);
bool TrackCaptionKey(const backend::Event& ev);
// The move mode (SC_MOVE), as a nested loop that ends with the gesture.
void TrackMove(HWND topLevel);
// The window manager put the top-level elsewhere: a drag or the move mode
// running on it goes on from the new place and the given pointer.
void RebaseCaptionGesture(HWND topLevel, POINT cursor);
// A gesture on a window of h's subtree ends (the window goes away or hides).
void ForgetCaptionGestureOf(HWND h);

}  // namespace win
