// The system menu of a top-level window (menu.cpp), for the window core's
// default procedure and the caption gestures.
#pragma once

#include "core/window_record.h"

namespace win {

enum class MenuOpenedBy { Keyboard, Mouse };

// Opens the system menu of a top-level window under its caption icon and
// tracks it until an item is chosen or it is dismissed (a nested loop). A
// chosen item is sent as WM_SYSCOMMAND to the window.
void TrackSystemMenu(HWND topLevel, MenuOpenedBy openedBy);

}  // namespace win
