// The display in device pixels. The window system works in logical pixels
// (window places, sizes, client coordinates, mouse messages); on a scaled
// display (a desktop at 200 %) each of them is scale x scale device pixels.
// These tell the few callers that need the finer device pixels (measuring
// the pointer at the display's own resolution) what they are.
#pragma once

#include "../base/types.h"

class CWnd;

namespace win {

// Device pixels per logical pixel, 1 to 4, for the whole run.
int DisplayScale();
// The screen's size in device pixels.
SIZE DeviceScreenSize();
// The top-left corner of the window's top-level window (its frame included)
// in device pixels of the screen, where the window system has it.
POINT WindowOriginInDevicePixels(const CWnd& wnd);
// The top-left corner of the window's client area in device pixels of the
// screen (where the window really is, also when a window manager put it at
// a device pixel between two logical ones).
POINT ClientOriginInDevicePixels(const CWnd& wnd);
// The pointer of the mouse message being handled (or of the last one) in
// device pixels relative to the window's client area. The message's own
// point is the same rounded down to logical pixels.
POINT MessagePointInDevicePixels(const CWnd& wnd);

}  // namespace win
