// Shared by the replay's tests: recordings made in memory, and sample files
// with their sidecars in a folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/analysis/replay.h"
#include "app/common/grid_units.h"
#include "app/ui/grid_drawing.h"
#include "analysis/sample_files.h"

namespace replay_test {

using qp::ClientPixel;
using qp::GridToClient;
using qp::ReplayRecording;
using qp::ReplayStep;

constexpr COLORREF kTeal = qp::kTrailColour;  // the live trail's pen

inline ReplayRecording Recording(int number, int periodMs, std::vector<qp::SamplePoint> points) {
    ReplayRecording r;
    r.number = number;
    r.periodMs = periodMs;
    r.points = std::move(points);
    for (size_t i = 0; i < r.points.size(); ++i) r.timesMs.push_back(double(i) * periodMs);
    return r;
}

// Points along a straight line from a to b, `steps` steps, both ends included.
inline std::vector<qp::SamplePoint> Leg(qp::SamplePoint a, qp::SamplePoint b, int steps, bool withStart = true) {
    std::vector<qp::SamplePoint> points;
    for (int i = withStart ? 0 : 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return points;
}

// The test path: (0, 0) up to (0, 0.8), then right to (0.8, 0.8), in steps of 0.01.
inline std::vector<qp::SamplePoint> BentPath() {
    std::vector<qp::SamplePoint> path = Leg({0, 0}, {0, 0.8}, 80);
    for (const auto& p : Leg({0, 0.8}, {0.8, 0.8}, 80, false)) path.push_back(p);
    return path;
}

inline std::string Steps(const std::vector<ReplayStep>& steps) {
    std::string s;
    for (const auto& st : steps) s += "(" + std::to_string(st.recording) + "," + std::to_string(st.point) + ")";
    return s;
}

// A sample file and its sidecar in a folder of the test's own.
class ReplayFile : public SampleFileTest {
protected:
    static qp::MarkerEntry RedMarkerAt(double x, double y) {
        qp::MarkerEntry m;
        m.dateTime = "2026-12-17T09:15:01.000Z";
        m.colour = "red";
        const ClientPixel c = GridToClient({x, y});
        m.clientPixel = {c.x, c.y};
        m.grid = {x, y};
        return m;
    }
};

}  // namespace replay_test
