// The limits of what the reader of recordings accepts. Each is far beyond
// what the tool writes, and small enough that the arithmetic done with the
// values (line numbers, times in milliseconds, pixels) cannot overflow.
#pragma once

#include <cstdint>

namespace qp {

// A sidecar's size: the tool's own stay far below (a day at 1 ms with a
// late run every second is about 10 MiB).
inline constexpr int64_t kMaxSidecarBytes = int64_t{64} << 20;

// Line numbers and line counts of the sidecar: 10^12 lines (some 20 TB of
// samples). Sums of two stay far inside 64 bits.
inline constexpr int64_t kMaxLineNumber = 1'000'000'000'000;

// Ticks one skipped-ticks entry may count.
inline constexpr int64_t kMaxSkippedTicks = 1'000'000'000'000;

// Milliseconds: a late tick's lateness, and a recording's length (its lines
// and its skipped ticks times its period): 10^15 ms, some 31,000 years, is
// exact in a double and leaves room to add a date in milliseconds.
inline constexpr double kMaxMilliseconds = 1e15;
inline constexpr int64_t kMaxRecordingMs = 1'000'000'000'000'000;

// A sample value, and a marker's grid position: a finite decimal of this
// magnitude at most (a million grid units, 250 million pixels).
inline constexpr double kMaxSampleMagnitude = 1e6;

// The largest time on the lab streaming layer's clock (seconds since the
// machine started, some 31,000 years).
inline constexpr double kMaxLslSeconds = 1e12;

}  // namespace qp
