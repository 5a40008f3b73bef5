// Ticks that did not come on time, numbered in lines of the sample file
// (1-based, counting every line the file holds, those from before included).
// The sampler finds them, the recorder hands them to the sidecar as they are.
#pragma once

#include <cstdint>
#include <optional>

namespace qp {

// Consecutive late ticks: lines FirstLine .. FirstLine + Count - 1 were taken
// late, the worst by MaxLateMs.
struct LateRun {
    int64_t firstLine = 0;
    int64_t count = 0;
    double maxLateMs = 0.0;
    bool operator==(const LateRun&) const = default;
};

// Count ticks were skipped after line AfterLine: the lines after it are
// Count periods later than their place in the file says. With a lab
// streaming layer stream, lslTime is the deadline of the line after it on
// that stream's clock (seconds), read anew after the skip.
struct SkippedTicks {
    int64_t afterLine = 0;
    int64_t count = 0;
    std::optional<double> lslTime = std::nullopt;
    bool operator==(const SkippedTicks&) const = default;
};

}  // namespace qp
