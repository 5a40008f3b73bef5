#include "app/analysis/replay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/sidecar/reader_limits.h"

namespace qp {

// ---- 1. ReplayData ----------------------------------------------------------

std::variant<ReplayData, FileReadError> LoadReplay(const std::string& file,
                                                     std::optional<int> recording,
                                                     std::optional<int> periodMs) {
    ReplayData data;
    data.file = file;
    int count = 0;
    auto read = ForEachRecording(file, periodMs, [&](const SampleRecording& r) {
        count = r.number;
        if (!recording || *recording == r.number) data.recordings.push_back(r);
    });
    if (auto* failure = std::get_if<FileReadError>(&read)) return std::move(*failure);
    if (recording && *recording > count) {
        return FileReadError{2, "recording " + std::to_string(*recording) + " is not in " + ToValidUtf8(file) +
                                      ": it holds " + std::to_string(count) +
                                      (count == 1 ? " recording" : " recordings")};
    }
    data.markers = std::move(std::get<std::vector<MarkerEntry>>(read));
    return data;
}

// ---- 2. ReplayPlayer ---------------------------------------------------------

namespace {
// Times on the clock are sums of quotients; a point due "now" must not wait
// one more tick for a rounding error.
constexpr double kDueSlackMs = 1e-6;
}  // namespace

ReplayPlayer::ReplayPlayer(const std::vector<ReplayRecording>& recordings, double speed)
    : m_speed(speed > 0.0 ? speed : 1.0) {
    double offset = 0.0;  // replay time at which the recording starts
    for (size_t r = 0; r < recordings.size(); ++r) {
        const ReplayRecording& rec = recordings[r];
        const size_t n = std::min(rec.points.size(), rec.timesMs.size());
        for (size_t i = 0; i < n; ++i) m_schedule.push_back({offset + rec.timesMs[i], {r, i}});
        if (n > 0) offset += rec.timesMs[n - 1] + rec.periodMs;
    }
}

void ReplayPlayer::Start(double nowMs) {
    m_started = true;
    m_paused = false;
    m_startMs = nowMs;
    m_next = 0;
}

double ReplayPlayer::ReplayTimeMs(double nowMs) const {
    if (!m_started) return 0.0;
    if (m_paused) return m_pausedAt;
    return (nowMs - m_startMs) * m_speed;
}

std::vector<ReplayStep> ReplayPlayer::Due(double nowMs) {
    std::vector<ReplayStep> due;
    if (!m_started || m_paused) return due;
    const double replay = ReplayTimeMs(nowMs) + kDueSlackMs;
    while (m_next < m_schedule.size() && m_schedule[m_next].replayMs <= replay)
        due.push_back(m_schedule[m_next++].step);
    return due;
}

void ReplayPlayer::Pause(double nowMs) {
    if (!m_started || m_paused || Finished()) return;
    m_pausedAt = ReplayTimeMs(nowMs);
    m_paused = true;
}

void ReplayPlayer::Resume(double nowMs) {
    if (!m_paused) return;
    m_paused = false;
    m_startMs = nowMs - m_pausedAt / m_speed;
}

std::optional<double> ReplayPlayer::NextDueMs() const {
    if (!m_started || m_paused || Finished()) return std::nullopt;
    return m_startMs + m_schedule[m_next].replayMs / m_speed;
}

}  // namespace qp
