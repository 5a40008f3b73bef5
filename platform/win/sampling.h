// A clock and pointer source for a sampling thread of the window's own
// (platform/backend/sampling_source.h) that follows the window's top-level
// window: each pointer reading also tells where that window is at the same
// moment, a move the window manager has not told of yet included. Its
// readings are in device pixels of the screen (DisplayScale() of them per
// logical pixel, display.h), so a recording can keep the display's finer
// resolution; WindowOriginInDevicePixels and ClientOriginInDevicePixels give
// the origins to measure them against.
#pragma once

#include <memory>

#include "../backend/sampling_source.h"

class CWnd;

namespace win {

// Null when the backend has no sampling source.
std::unique_ptr<backend::SamplingSource> CreateSamplingSource(const CWnd& wnd);

}  // namespace win
