// The replay of recorded trajectories, without windows: which recordings of a
// file to show, and a player that says which samples are due at a given
// moment of the clock.
//
// Sections:
//   1. ReplayData: the recordings and markers of a file, loaded
//   2. ReplayPlayer: the recorded pace times a speed, with pause and resume
//
// Where a point lies in the dialog's client pixels: GridToClient in
// grid_units.h.
//
// The window side (the main dialog in replay mode, the snapshot) is in
// replay_dialog.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/analysis/sample_reader.h"
#include "app/common/grid_units.h"

namespace qp {

// ---- 1. ReplayData ----------------------------------------------------------

// A recording to play: as the file holds it.
using ReplayRecording = SampleRecording;

struct ReplayData {
    std::string file;                 // the sample file, as shown in the target edit
    std::vector<ReplayRecording> recordings;  // to play, in file order
    std::vector<MarkerEntry> markers;         // from the sidecar, in order
};

// Reads file and its sidecar (periodMs for a file without one, as the
// measures take it) and keeps recording number `recording` (1-based), or
// every recording when none is given. Errors as ReadSampleFile gives them;
// a recording number beyond the file's recordings is exit code 2.
std::variant<ReplayData, FileReadError> LoadReplay(const std::string& file,
                                                     std::optional<int> recording,
                                                     std::optional<int> periodMs);

// ---- 2. ReplayPlayer ---------------------------------------------------------
//
// Plays the recordings one after the other on a wall clock given by the
// caller (milliseconds, any origin). A recording's point i is due its line
// time divided by the speed after the recording starts; the next recording
// starts one of its predecessor's periods after that one's last point.
//
//   state     Due(now) gives                  Pause / Resume
//   idle      nothing (Start not called)      no effect
//   playing   every point due by now, once    Pause freezes the replay time
//   paused    nothing                         Resume goes on where it stopped
//   finished  nothing                         no effect

// One point to show: recordings[recording].points[point].
struct ReplayStep {
    size_t recording = 0;
    size_t point = 0;
    bool operator==(const ReplayStep&) const = default;
};

class ReplayPlayer {
public:
    // speed > 0; recordings must outlive the player.
    ReplayPlayer(const std::vector<ReplayRecording>& recordings, double speed);

    void Start(double nowMs);
    // The points due by nowMs not given before, in playing order.
    std::vector<ReplayStep> Due(double nowMs);
    void Pause(double nowMs);
    void Resume(double nowMs);

    bool Started() const { return m_started; }
    bool Paused() const { return m_paused; }
    bool Finished() const { return m_next >= m_schedule.size(); }
    // The wall-clock time at which the next point is due; nullopt when
    // finished, paused or not started.
    std::optional<double> NextDueMs() const;
    // Replay time (recorded milliseconds) reached at nowMs.
    double ReplayTimeMs(double nowMs) const;

private:
    struct Scheduled {
        double replayMs;  // when it is due, on the recordings' own clock
        ReplayStep step;
    };
    std::vector<Scheduled> m_schedule;
    size_t m_next = 0;
    double m_speed;
    bool m_started = false;
    bool m_paused = false;
    double m_startMs = 0.0;    // wall time at which replay time was 0
    double m_pausedAt = 0.0;   // replay time where a pause froze it
};

}  // namespace qp
