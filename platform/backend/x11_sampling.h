// The SDL backend's sampling source (x11_sampling.cpp), private to
// platform/backend: the backend makes it, a test may make one on a clock of
// its choosing.
#pragma once

#include <memory>

#include "clock.h"
#include "sampling_source.h"

namespace backend::detail {

// A source on `clock` with a connection to the X server of its own.
// `followWindow` is the X window whose place each pointer reading also gives
// (0: none). Without a display the source still keeps time, and its first
// pointer query fails as for a lost display. Null, with a line on stderr,
// when the process has no file descriptors left for its wait.
std::unique_ptr<SamplingSource> CreateX11SamplingSource(const Clock& clock, unsigned long followWindow);
// True once a sampling connection found the display gone.
bool SamplingDisplayLost();

}  // namespace backend::detail
