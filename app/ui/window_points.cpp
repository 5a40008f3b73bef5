#include "app/ui/window_points.h"

#include "app/common/grid_units.h"
#include "platform/win/display.h"

namespace qp {

WindowPlace PlaceOf(const CWnd& window) {
    WindowPlace place;
    place.clientOrigin = win::ClientOriginInDevicePixels(window);
    place.windowOrigin = win::WindowOriginInDevicePixels(window);
    place.screen = win::DeviceScreenSize();
    place.scale = win::DisplayScale();
    return place;
}

POINT DevicePoint(const CWnd& window, CPoint point) {
    const int s = win::DisplayScale();
    const POINT device = win::MessagePointInDevicePixels(window);
    if (LogicalPixel(device.x, s) == point.x && LogicalPixel(device.y, s) == point.y) return device;
    return POINT{point.x * s, point.y * s};
}

POINT PointerInClient(const CWnd& window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    window.ScreenToClient(&cursor);
    return cursor;
}

}  // namespace qp
