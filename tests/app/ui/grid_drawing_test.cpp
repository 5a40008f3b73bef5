// Markers and trails at any int coordinates a file may hold: drawn without
// an overflow (the sanitizer build checks every sum), off-surface parts
// leaving the surface untouched.
#include "app/ui/grid_drawing.h"

#include <gtest/gtest.h>

#include <climits>

#include "draw/pixels.h"

namespace {

using namespace qp;

TEST(GridDrawing, MarkersAtTheEndsOfIntAreOffTheSurface) {
    PixelBox box(40, 30);
    const std::vector<COLORREF> before = box.Snapshot();
    for (POINT far : {POINT{INT_MAX, INT_MAX}, POINT{INT_MIN, INT_MIN}, POINT{INT_MAX, INT_MIN},
                      POINT{INT_MIN, 15}, POINT{20, INT_MAX}})
        for (MarkerColour colour : {MarkerColour::White, MarkerColour::Red, MarkerColour::Green, MarkerColour::Blue})
            DrawMarker(box.dc, colour, far);
    EXPECT_EQ(box.Snapshot(), before);
    DrawMarker(box.dc, MarkerColour::Red, POINT{20, 15});
    EXPECT_EQ(box.At(20, 15), RGB(255, 0, 0)) << "a marker on the surface is still drawn";
}

TEST(GridDrawing, TrailsToTheEndsOfIntKeepTheirPartOnTheSurface) {
    PixelBox box(40, 30);
    // Rightward along row 5 to the far right, then back from far corners to
    // the middle: each piece on the surface is where the straight line runs.
    const POINT trail[] = {{5, 5}, {INT_MAX, 5}, {INT_MIN, INT_MAX}, {INT_MIN, 20}, {20, 20}};
    DrawTrail(box.dc, trail, std::size(trail));
    for (int x = 5; x < 40; ++x) EXPECT_EQ(box.At(x, 5), kTrailColour) << "row 5, x " << x;
    for (int x = 0; x < 20; ++x) EXPECT_EQ(box.At(x, 20), kTrailColour) << "row 20, x " << x;
    PixelBox alone(40, 30);
    DrawTrailSegment(alone.dc, POINT{INT_MIN, 20}, POINT{20, 20});
    for (int x = 0; x < 20; ++x) EXPECT_EQ(alone.At(x, 20), kTrailColour) << "one segment, x " << x;
}

}  // namespace
