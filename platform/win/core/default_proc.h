// The default window procedure: what a message does when no handler takes
// it (CWnd::DefWindowProc). It closes, erases, sets texts and icons, picks
// the cursor, and turns system commands into the system menu, the move mode
// and closing.
#pragma once

#include "window_record.h"

namespace win {

LRESULT DefaultProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win
