// Icons: one picture in several sizes. Image pixels are COLORREF values with
// a coverage byte on top (0 transparent, 255 opaque); DrawIcon blends them.
#pragma once

#include <memory>
#include <vector>

#include "gdi.h"

struct ICONOBJ {
    std::vector<std::unique_ptr<gdi::BitmapObject>> images;  // any order of sizes
};

namespace gdi {
// The image closest in size (the smallest one not smaller, else the largest).
const BitmapObject* IconImage(HICON icon, int size);
}  // namespace gdi
