// Message boxes: a text, an icon and a row of buttons in a small modal
// window (MB_* types in messages.h).
#pragma once

#include "window.h"

// Modal, owned by the active window (or the main window), centred over it.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int MessageBoxOwned(CWnd* owner, const char* text, const char* caption, UINT type);
