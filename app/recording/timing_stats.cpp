// Timing figures in fixed memory: the histogram and the figures made of it.
#include "app/recording/timing_stats.h"

#include <algorithm>
#include <cmath>

namespace qp {

namespace {

double Round(double v, double scale) { return std::round(v * scale) / scale; }

}  // namespace

// ------------------------------------------------------------- histogram
//
//   bins                 width     holds         upper edge reported
//   0 .. 999             0.01 ms   [0, 10)       (bin + 1) / 100
//   1000 .. 1989         1 ms      [10, 1000)    bin - 989
//   1990                 -         1000 and up   the largest value's 1 ms bin

int DurationHistogram::BinOf(double ms) {
    // A hair above the edge: 0.29 (stored as 0.28999...) is in [0.29, 0.30).
    if (ms < 10.0) return static_cast<int>(std::floor(ms * 100.0 + 1e-9));
    if (ms < 1000.0) return kFineBins + static_cast<int>(std::floor(ms - 10.0 + 1e-9));
    return kBins - 1;
}

double DurationHistogram::UpperEdge(int bin) const {
    if (bin < kFineBins) return (bin + 1) / 100.0;
    if (bin < kBins - 1) return 10.0 + (bin - kFineBins + 1);
    return std::floor(m_max) + 1.0;
}

void DurationHistogram::Add(double ms, std::uint64_t count) {
    if (count == 0) return;
    if (!(ms > 0)) ms = 0;  // NaN too
    m_bins[static_cast<size_t>(BinOf(ms))] += count;
    m_count += count;
    m_max = std::max(m_max, ms);
}

double DurationHistogram::Percentile(double share) const {
    if (m_count == 0) return 0;
    const double want = std::ceil(std::clamp(share, 0.0, 1.0) * static_cast<double>(m_count));
    const std::uint64_t rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(want));
    std::uint64_t seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += m_bins[static_cast<size_t>(bin)];
        if (seen >= rank) return UpperEdge(bin);
    }
    return UpperEdge(kBins - 1);
}

// ----------------------------------------------------------------- stats

void TimingStats::NoteReading(double queryMs) {
    ++m_readings;
    m_query.Add(queryMs);
}

void TimingStats::NoteLine(double deadlineMs, double readMs) {
    if (m_lines == 0) m_firstDeadline = deadlineMs;
    m_lastDeadline = deadlineMs;
    ++m_lines;
    const double late = readMs - deadlineMs;
    if (late < m_periodMs / 2) ++m_onTime;
    m_late.Add(late);
}

TimingFigures TimingStats::Figures() const {
    TimingFigures f;
    f.lines = m_lines;
    f.readings = m_readings;
    if (m_lines > 0) {
        const double spanMs = m_lastDeadline - m_firstDeadline + m_periodMs;
        f.readingsPerSecond = Round(static_cast<double>(m_readings) * 1000.0 / spanMs, 1e3);
        f.onTimeShare = Round(static_cast<double>(m_onTime) / static_cast<double>(m_lines), 1e4);
    }
    f.lateMsP50 = m_late.Percentile(0.50);
    f.lateMsP99 = m_late.Percentile(0.99);
    f.lateMsMax = m_late.MaxMs();
    f.queryMsP99 = m_query.Percentile(0.99);
    f.lateRuns = m_lateRuns;
    f.lateLines = m_lateLines;
    f.skips = m_skips;
    f.skippedTicks = m_skippedTicks;
    return f;
}

}  // namespace qp
