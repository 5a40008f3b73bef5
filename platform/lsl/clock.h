// The lab streaming layer's clock: seconds on CLOCK_MONOTONIC, which is what
// liblsl's local_clock reads on Linux, so timestamps pushed here and the
// time-correction answers agree with every other LSL program on the machine.
#pragma once

namespace lsl {

double LocalClock();

}  // namespace lsl
