// The one message loop: the queue of posted messages, turns of the loop,
// nested modal runs of it, and the quit request that ends them.
#pragma once

#include <vector>

#include "window_record.h"

namespace win {

// One turn of the loop: a posted message, an input event, a paint or a timer.
// Returns false when there was nothing to do and `block` is false.
bool Step(bool block);

// A nested run of the one message loop; it returns once `done` is true or a
// quit was requested. It keeps delivering every window's timers and paints.
void RunModalLoop(const bool& done);
// Set by PostQuitMessage, by the main window going away and by the backend's
// Quit event (a signal, a lost display, the end of a headless script); from
// then on every modal loop returns at once. A newly installed backend starts
// without it.
bool QuitRequested();
int QuitCode();
// For tests that run a second main window on the same backend: forget the
// quit that ended the first.
void ResetQuit();
// Milliseconds of the backend clock.
double Now();
// Posted messages of these windows are dropped (they are going away).
void ForgetPostedTo(const std::vector<HWND>& windows);

}  // namespace win
