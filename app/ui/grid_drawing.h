// What the dialog draws straight onto its client area over the grid, shared by
// the live tool and the replay so that both draw alike: the round markers a
// left click places and the trail the cursor leaves while recording.
#pragma once

#include <cstddef>

#include "app/common/marker_colour.h"
#include "platform/draw/gdi.h"

namespace qp {

// The trail: a solid pen 2 pixels wide in dark teal.
constexpr COLORREF kTrailColour = RGB(0, 120, 120);
constexpr int kTrailWidth = 2;

// Points from a file may lie anywhere in int's range. Every function here
// first clamps them to +-kFarPixel (far beyond any surface, with room for
// the offsets added while drawing), so no sum of coordinates overflows.
// Samples never reach it (at most 1e6 grid units, 250 million pixels), so
// no trail changes its direction; a marker beyond it is off the surface
// either way.
constexpr int kFarPixel = 1 << 29;
POINT ClampToDrawable(POINT p);

// A marker: the circle of 20 pixels centred on `center` (its bounding box
// center - 10 .. center + 10, right and bottom edges excluded), outlined with
// the context's pen, filled red, green or blue; white keeps the context's own
// brush (solid white by default). The context's brush is restored before it
// returns.
void DrawMarker(CDC& dc, MarkerColour colour, POINT center);

// One piece of trail from `from` up to, not including, `to`; the context's
// pen is restored before it returns.
void DrawTrailSegment(CDC& dc, POINT from, POINT to);
// A whole trail through `count` points: the same pixels as a segment from
// each point to the next, with one pen for all of them.
void DrawTrail(CDC& dc, const POINT* points, size_t count);

}  // namespace qp
