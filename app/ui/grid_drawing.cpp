#include "app/ui/grid_drawing.h"

#include <algorithm>

namespace qp {

POINT ClampToDrawable(POINT p) {
    return POINT{std::clamp(p.x, -kFarPixel, kFarPixel), std::clamp(p.y, -kFarPixel, kFarPixel)};
}

void DrawMarker(CDC& dc, MarkerColour colour, POINT center) {
    center = ClampToDrawable(center);
    CBrush red(RGB(255, 0, 0));
    CBrush green(RGB(0, 255, 0));
    CBrush blue(RGB(0, 0, 255));

    HBRUSH oldBrush = nullptr;
    switch (colour) {
    case MarkerColour::Red: oldBrush = dc.SelectObject(&red); break;
    case MarkerColour::Green: oldBrush = dc.SelectObject(&green); break;
    case MarkerColour::Blue: oldBrush = dc.SelectObject(&blue); break;
    case MarkerColour::White: break;  // the context's default white brush
    }
    dc.Ellipse(center.x - 10, center.y - 10, center.x + 10, center.y + 10);
    if (oldBrush) dc.SelectObject(oldBrush);
}

void DrawTrailSegment(CDC& dc, POINT from, POINT to) {
    CPen pen(PS_SOLID, kTrailWidth, kTrailColour);
    HPEN oldPen = dc.SelectObject(&pen);
    from = ClampToDrawable(from);
    to = ClampToDrawable(to);
    dc.MoveTo(from);
    dc.LineTo(to);
    dc.SelectObject(oldPen);
}

void DrawTrail(CDC& dc, const POINT* points, size_t count) {
    if (count < 2) return;
    CPen pen(PS_SOLID, kTrailWidth, kTrailColour);
    HPEN oldPen = dc.SelectObject(&pen);
    dc.MoveTo(ClampToDrawable(points[0]));
    for (size_t i = 1; i < count; ++i) {
        const POINT p = ClampToDrawable(points[i]);
        dc.LineTo(p.x, p.y);
    }
    dc.SelectObject(oldPen);
}

}  // namespace qp
