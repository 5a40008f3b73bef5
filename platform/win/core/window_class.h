// Window classes (cursor, background, double clicks) and the cursors of the
// system.
#pragma once

#include "window_record.h"

namespace win {

// The class used when CreateEx gets no class name: arrow cursor, COLOR_BTNFACE
// background. Dialogs and controls use it (or a class of their own).
const WndClass& DefaultClass();
// Registers (or replaces) a class by name and returns the name, valid for the
// life of the process.
const char* RegisterClass(const char* name, UINT style, HCURSOR cursor,
                          HBRUSH background, int backgroundSysColor = -1);
// Null when no class has this name; the default class for a null name.
const WndClass* FindClass(const char* name);
// The class for CreateEx: a name nobody registered gets a copy of the
// default class under that name.
const WndClass* ClassForCreate(const char* name);

HCURSOR CursorOf(backend::CursorShape shape);

}  // namespace win
