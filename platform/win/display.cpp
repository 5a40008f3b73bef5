#include "display.h"

#include "../backend/backend.h"
#include "core/input_state.h"
#include "core/window_tree.h"
#include "window.h"

namespace win {

int DisplayScale() { return gdi::ClampScale(backend::Current().Scale()); }

SIZE DeviceScreenSize() { return backend::Current().DeviceScreenSize(); }

POINT WindowOriginInDevicePixels(const CWnd& wnd) {
    const HWND top = TopLevelOf(Check(wnd.GetSafeHwnd()));
    if (!top) return POINT{};
    const int s = DisplayScale();
    return top->backendId ? backend::Current().DeviceOrigin(top->backendId)
                          : POINT{top->rect.left * s, top->rect.top * s};
}

POINT ClientOriginInDevicePixels(const CWnd& wnd) {
    const HWND h = Check(wnd.GetSafeHwnd());
    if (!TopLevelOf(h)) return POINT{};
    const int s = DisplayScale();
    const POINT device = WindowOriginInDevicePixels(wnd);
    const RECT client = ClientInSurface(h);
    return POINT{device.x + client.left * s, device.y + client.top * s};
}

POINT MessagePointInDevicePixels(const CWnd& wnd) {
    const POINT origin = ClientOriginInDevicePixels(wnd);
    const POINT p = LastCursorDevicePos();
    return POINT{p.x - origin.x, p.y - origin.y};
}

}  // namespace win
