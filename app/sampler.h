// The sampler: a thread of its own that, while recording, takes the pointer
// at absolute deadlines and writes one sample line per deadline, whatever
// the interface thread is doing (painting, a menu, a modal box, a drag).
//
// Deadlines are anchor + k * period (the anchor is the moment the period was
// applied). A recording's first line is the first deadline after its start,
// its last the last deadline at or before its stop. Each line is
// "%f\t%f\n" of the pointer in grid units, mapped with the client origin that
// holds when the pointer is taken: the followed window's place as the
// pointer reading gives it, plus the client area's offset in that window,
// when the source follows a window; otherwise the origin the interface
// thread publishes.
//
// Lateness (now - deadline when the tick is taken):
//   under 1 s    every deadline passed so far gets its line at once, all with
//                the position taken now: the file keeps one line per period.
//                Lines whose next deadline had already come are a late run.
//   over 1 s     (a suspended machine) the deadlines passed are dropped but
//                the last; one line is written now and the skip is recorded.
//
// The interface thread takes the written values from a queue at its own
// pace (Take), in order, exactly the values written. The queue keeps at most
// `queueLimit` values; older ones are dropped first and counted, so memory
// stays bounded however long the interface is away (the chart keeps no more
// than that of its history either).
//
// A failed write or a lost display ends the thread; the interface learns it
// from Ended() and the record, never from an exception across threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend/sampling_source.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Lines whose ticks came late, counted from 1 within the recording.
struct LateRun {
    std::uint64_t firstLine = 0;
    std::uint64_t count = 0;
    double maxLateMs = 0;  // the largest lateness of its lines
};

// Ticks dropped after a gap of more than a second.
struct SkippedTicks {
    std::uint64_t afterLine = 0;  // the line before the gap (0: none yet)
    std::uint64_t count = 0;
};

// LineLimit: the number of lines set with LimitLines has been written.
enum class SamplingEnd { Running, Stopped, WriteFailed, DisplayLost, LineLimit };

// What a recording was: for the sidecar and for the interface.
struct SamplingRecord {
    double periodMs = 0;          // the period in force
    double startDeadlineMs = 0;   // the first line's deadline, backend clock
    double startUtcMs = 0;        // the same moment in ms since 1970 UTC
    std::uint64_t lines = 0;
    std::vector<LateRun> lateRuns;
    std::vector<SkippedTicks> skips;
    SamplingEnd end = SamplingEnd::Running;
    int error = 0;                // the sink's error when a write failed
};

struct SampleValues {
    double x = 0, y = 0;
    bool operator==(const SampleValues&) const = default;
};

class Sampler {
public:
    // Writes one line; returns 0, or an error value that ends the recording.
    using LineSink = std::function<int(const CString& line)>;

    // The source outlives the sampler.
    explicit Sampler(backend::SamplingSource& source);
    ~Sampler();  // stops at the source's present moment
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Any thread: the client area's top-left corner in screen pixels, and
    // the top-left of the window that holds it (the window the source follows).
    void PublishClientOrigin(POINT origin, POINT windowOrigin);

    // Starts a recording: lines at anchorMs + k * periodMs, the first one the
    // first deadline after startAfterMs. Stops a recording still running.
    void Start(LineSink sink, double anchorMs, double periodMs, double startAfterMs, size_t queueLimit);
    // Ends the recording after the last deadline at or before stopAtMs, waits
    // for the thread and gives the record. Also after the thread ended by
    // itself; then stopAtMs does not matter.
    SamplingRecord Stop(double stopAtMs);

    // The recordings started after this end by themselves once they have
    // written `lines` lines (0: no limit), as a recording of fixed length.
    void LimitLines(std::uint64_t lines) { m_lineLimit = lines; }

    bool Running() const { return m_thread.joinable(); }
    // True once the thread ended by itself (failed write, lost display).
    bool Ended() const { return m_ended.load(); }
    // The record so far (the sidecar's view while recording).
    SamplingRecord Snapshot() const;

    // Interface thread: appends the values written since the last call, in
    // order, to `out`; returns how many older ones were dropped meanwhile
    // because the queue was full.
    std::uint64_t Take(std::vector<SampleValues>& out);

private:
    void Run(std::int64_t firstK);
    double Deadline(std::int64_t k) const { return m_anchor + static_cast<double>(k) * m_period; }
    // Writes `count` lines of one position; false when a write failed.
    bool WriteLines(SampleValues v, std::int64_t count);
    void NoteLate(std::uint64_t firstLine, std::uint64_t count, double lateMs);
    void Finish(SamplingEnd end, int error);

    backend::SamplingSource& m_source;
    std::atomic<std::uint64_t> m_origin{0};  // x in the high, y in the low 32 bits
    std::atomic<std::uint64_t> m_offset{0};  // client origin - window origin, packed alike

    // Set by Start before the thread runs; read-only for the thread.
    LineSink m_sink;
    double m_anchor = 0, m_period = 1;
    size_t m_queueLimit = 1;
    std::uint64_t m_lineLimit = 0;  // set before Start; read by the thread
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    int m_lastError = 0;  // the thread's own

    mutable std::mutex m_mutex;  // guards what follows; never held for I/O
    bool m_stop = false;
    double m_stopAt = 0;
    SamplingRecord m_record;
    std::deque<SampleValues> m_queue;
    std::uint64_t m_dropped = 0;
};
