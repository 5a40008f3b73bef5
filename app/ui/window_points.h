// Where the main dialog's window and the pointer are, in the terms the
// recorder and the view use.
#pragma once

#include "app/recording/recorder.h"
#include "platform/win/window.h"

namespace qp {

// The window's place as the sampler maps the pointer with it: the client
// origin of the moment (a move the window manager has not told of yet
// included, from a pointer reading that can tell), the window's origin, the
// screen and its scale, in device pixels.
WindowPlace PlaceOf(const CWnd& window);

// The point of the mouse message being handled in device pixels of the
// client area: the pointer's own device pixel when it lies in the message's
// logical pixel (as it does for real input), else that pixel's top-left.
POINT DevicePoint(const CWnd& window, CPoint point);

// The pointer now, in logical pixels of the window's client area.
POINT PointerInClient(const CWnd& window);

}  // namespace qp
