// The input seen so far: where the pointer was last reported, which buttons
// and keys are held. Read by GetKeyState and by the messages made from input.
#pragma once

#include "../../backend/backend.h"

namespace win {

// Takes in what an event says about the pointer, the buttons, the modifiers
// and the keys. False for a key event that is no new press: a modifier
// reported down again while it is held (the desktop repeats the held keys to
// a window that gains the focus; a popup menu opened with Alt+Space would
// take it for Alt and close).
bool NoteInput(const backend::Event& ev);
POINT LastCursorPos();
POINT LastCursorDevicePos();  // the same in device pixels of the screen
UINT ButtonsHeld();  // MK_LBUTTON | MK_RBUTTON

}  // namespace win
