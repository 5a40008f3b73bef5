// The grid under the recording area (bitmap 129): 500 x 500 pixels, 250 a
// unit, the origin at pixel 250, with the axis labels. Drawn by code so that
// it can be made at any scale of the display with its lines exactly the
// scale-1 ones enlarged and its labels rasterised at that scale;
// res/grid129.bmp is this drawing at scale 1 (tools/make_resources).
#pragma once

#include "platform/draw/gdi.h"

namespace res {

constexpr int kGridPictureSize = 500;

// Draws the whole picture with its top-left corner at (0, 0) of `dc`, in
// logical pixels; every pixel of the 500 x 500 square is painted.
void DrawGridPicture(CDC& dc);

}  // namespace res
