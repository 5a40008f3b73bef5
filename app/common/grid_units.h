// The grid picture's units, both ways: client pixels of the dialog to grid
// units (the samples, the markers in the sidecar) and back (the replay).
//
// The grid picture covers client pixels (683, 11) to (1183, 511); its centre,
// client pixel (933, 261), is grid (0, 0); 250 pixels make a unit; Y grows
// upward. Pixels outside the picture map beyond -1..1, unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace qp {

inline constexpr int kGridOriginX = 933;
inline constexpr int kGridOriginY = 261;
inline constexpr int kGridPixelsPerUnit = 250;
// The picture's client rectangle: left, top, width, height.
inline constexpr std::array<int, 4> kGridPictureRect{kGridOriginX - kGridPixelsPerUnit,
                                                     kGridOriginY - kGridPixelsPerUnit, 2 * kGridPixelsPerUnit,
                                                     2 * kGridPixelsPerUnit};

// A point in grid units, as a sample line holds it.
struct SamplePoint {
    double x = 0.0;
    double y = 0.0;
};

// Client pixel -> grid units. On a display of `scale` device pixels per
// logical pixel, x and y are device pixels of the client area, divided down
// to (fractional) logical pixels first, so a logical point has the same
// value at every scale and the finer device pixels show:
//   X = (x / scale - 933) / 250      Y = (y / scale - 261) / -250
// At scale 1 it is (x - 933) / 250 as computed on the integers, bit for bit
// (the centre row's Y is -0.0, "-0.000000" in a sample line, at every scale).
inline double GridX(int x, int scale = 1) {
    return (static_cast<double>(x) / scale - kGridOriginX) / kGridPixelsPerUnit;
}
inline double GridY(int y, int scale = 1) {
    return (static_cast<double>(y) / scale - kGridOriginY) / -kGridPixelsPerUnit;
}
// A device pixel's logical pixel: divided by the scale, rounded down.
inline int LogicalPixel(int device, int scale) { return device / scale - (device % scale != 0 && device < 0); }

// Grid units -> client pixel, rounded to the nearest pixel. Values far off
// the window are held at +-1e6 units first, and NaN goes to the origin (clamp
// would keep it), so every point has a pixel well inside int.
struct ClientPixel {
    int x = 0;
    int y = 0;
    bool operator==(const ClientPixel&) const = default;
};
inline ClientPixel GridToClient(const SamplePoint& p) {
    constexpr double kFar = 1e6;  // far beyond any screen, well inside int
    if (std::isnan(p.x) || std::isnan(p.y)) return ClientPixel{kGridOriginX, kGridOriginY};
    const double x = std::clamp(p.x, -kFar, kFar), y = std::clamp(p.y, -kFar, kFar);
    return ClientPixel{int(std::lround(kGridOriginX + double(kGridPixelsPerUnit) * x)),
                       int(std::lround(kGridOriginY - double(kGridPixelsPerUnit) * y))};
}

}  // namespace qp
