// How the main dialog tells a message: in a box over its window, or as one
// line on stderr when nobody is there to close a box.
#pragma once

#include "platform/win/window.h"

namespace qp {

// The program's name, `prefix`, then the message, its line breaks made spaces.
void TellOnStderr(const char* prefix, const CString& text);

// A message box over `window` (caption: the program's name when null). A
// capture the window holds (a right press) is released first: it would keep
// the mouse from the box.
void TellInBox(CWnd& window, const CString& text, const char* caption, UINT icon);

}  // namespace qp
