// A sidecar recording entry by its first members, in their order, the rest
// left as a new entry has them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/sidecar/sidecar_document.h"

namespace qp::test {

inline RecordingEntry Entry(std::string start, int periodMs, int64_t firstLine, int64_t lineCount,
                            std::string stopReason, std::vector<LateRun> lateRuns = {},
                            std::vector<SkippedTicks> skips = {}, std::array<int, 2> screenSize = {},
                            std::array<int, 2> clientOrigin = {}) {
    RecordingEntry e;
    e.startDateTime = std::move(start);
    e.samplingPeriodMs = periodMs;
    e.firstLine = firstLine;
    e.lineCount = lineCount;
    e.stopReason = std::move(stopReason);
    e.lateRuns = std::move(lateRuns);
    e.skippedTicks = std::move(skips);
    e.screenSize = screenSize;
    e.clientOrigin = clientOrigin;
    return e;
}

}  // namespace qp::test
