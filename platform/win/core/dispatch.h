// The one dispatch path: every message, sent or taken from the queue, reaches
// its window's procedure through Call. Errors raised by handlers stop at
// Call and go to the installed error reporter.
#pragma once

#include "../../base/cstring.h"
#include "window_record.h"

namespace win {

// Calls the window's procedure (its CWnd's WindowProc, or the default
// procedure when no object is bound). Null or destroyed windows get nothing.
LRESULT Call(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// PreTranslateMessage from the message's window up to its top-level; true
// when one of them took the message (or it raised an error).
bool PreTranslate(MSG& msg);
// The message being dispatched (innermost), or null.
const MSG* CurrentMessage();
// True while no message is being dispatched.
bool OutsideDispatch();

// Receives the text of an error raised by a handler of a message to `where`
// (CException and std::bad_alloc; CUserException was shown already). The
// application installs one; without one the text goes to stderr.
using ErrorReporter = void (*)(HWND where, const CString& text);
// Returns the reporter installed before.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

}  // namespace win
