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

// Client pixel -> grid units: the difference is taken on the integers, then
// divided as a double.
inline double GridX(int x) { return static_cast<double>(x - kGridOriginX) / kGridPixelsPerUnit; }
inline double GridY(int y) { return static_cast<double>(y - kGridOriginY) / -kGridPixelsPerUnit; }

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

// The window side (the dialog, the sampler) lives outside the namespace.
using qp::GridX;
using qp::GridY;
