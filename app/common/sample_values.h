// One sample line's values as the sampler hands them over: what the chart
// shows, and when the pointer reading behind them was taken.
#pragma once

namespace qp {

// The catch-up lines of a late tick share the reading of that tick.
struct SampleValues {
    double x = 0, y = 0;  // grid units, as written
    double readMs = 0;    // the sampling clock's moment of the pointer reading
    unsigned buttons = 0; // the buttons held at that reading (app/common/buttons.h); not in the file
    bool operator==(const SampleValues&) const = default;
};

}  // namespace qp
