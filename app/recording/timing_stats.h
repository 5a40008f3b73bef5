// Timing figures of a recording, gathered line by line in fixed memory
// whatever its length: the sampling thread notes every pointer reading and
// every line; the sidecar's "Timing" object is made from them at any moment.
//
// Definitions (docs/sidecar.md gives them to readers of the sidecar):
//   ReadingsPerSecond  distinct pointer readings / ((last line's deadline -
//                      first line's deadline + period) / 1000 ms); skipped
//                      ticks lie inside that span
//   OnTimeShare        share of lines whose reading was taken less than half
//                      a period after the line's own deadline (a catch-up
//                      line of a late tick counts with its own deadline)
//   LateMs...          how long after its own deadline each line's reading
//                      was taken: P50, P99 and the largest
//   QueryMsP99         the pointer query's round trip, per reading
// Percentiles are by nearest rank over a histogram: 0.01 ms bins below
// 10 ms, 1 ms bins from 10 ms to 1 s, one bin above; a figure is the upper
// edge of the bin holding it (the bin above 1 s reports the largest value's
// 1 ms bin). The counts of lines, readings, late runs and skips are exact.
#pragma once

#include <array>
#include <cstdint>

namespace qp {

// Durations in milliseconds, counted in bins; about 16 KB.
class DurationHistogram {
public:
    static constexpr int kFineBins = 1000;    // [0, 10) ms by 0.01 ms
    static constexpr int kCoarseBins = 990;   // [10, 1000) ms by 1 ms
    static constexpr int kBins = kFineBins + kCoarseBins + 1;  // and one above

    // Adds `count` durations of `ms` (below 0 taken as 0).
    void Add(double ms, std::uint64_t count = 1);
    std::uint64_t Count() const { return m_count; }
    // The upper edge of the bin that holds the value of nearest rank
    // ceil(share * Count()) (share in (0, 1]); 0 when empty.
    double Percentile(double share) const;
    double MaxMs() const { return Percentile(1.0); }

    bool operator==(const DurationHistogram&) const = default;

private:
    static int BinOf(double ms);
    double UpperEdge(int bin) const;

    std::array<std::uint64_t, kBins> m_bins{};
    std::uint64_t m_count = 0;
    double m_max = 0;  // exact, for the bin above 1 s
};

// The figures of the sidecar's "Timing" object.
struct TimingFigures {
    std::uint64_t lines = 0;
    std::uint64_t readings = 0;
    double readingsPerSecond = 0;  // 3 decimals
    double onTimeShare = 0;        // 0..1, 4 decimals
    double lateMsP50 = 0, lateMsP99 = 0, lateMsMax = 0;
    double queryMsP99 = 0;
    std::uint64_t lateRuns = 0, lateLines = 0;      // every late run, listed or not
    std::uint64_t skips = 0, skippedTicks = 0;      // every skip, listed or not
    bool operator==(const TimingFigures&) const = default;
};

class TimingStats {
public:
    TimingStats() = default;
    explicit TimingStats(double periodMs) : m_periodMs(periodMs > 0 ? periodMs : 1.0) {}

    // A pointer reading whose query took queryMs.
    void NoteReading(double queryMs);
    // A line for the deadline deadlineMs whose reading was taken at readMs
    // (both on the backend's clock; lines come in deadline order).
    void NoteLine(double deadlineMs, double readMs);
    // A late run begun (lines already noted) and late lines; a skip of
    // `ticks` ticks.
    void NoteLateRun() { ++m_lateRuns; }
    void NoteLateLines(std::uint64_t lines) { m_lateLines += lines; }
    void NoteSkip(std::uint64_t ticks) {
        ++m_skips;
        m_skippedTicks += ticks;
    }

    TimingFigures Figures() const;
    std::uint64_t Lines() const { return m_lines; }
    bool operator==(const TimingStats&) const = default;

private:
    double m_periodMs = 1.0;
    double m_firstDeadline = 0, m_lastDeadline = 0;
    std::uint64_t m_lines = 0, m_readings = 0, m_onTime = 0;
    std::uint64_t m_lateRuns = 0, m_lateLines = 0, m_skips = 0, m_skippedTicks = 0;
    DurationHistogram m_late, m_query;
};

}  // namespace qp
