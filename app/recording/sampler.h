// The sampler: a thread of its own that, while recording, takes the pointer
// at absolute deadlines and writes one sample line per deadline, whatever
// the interface thread is doing (painting, a menu, a modal box, a drag).
//
// Deadlines are anchor + k * period (the anchor is the moment the period was
// applied). A recording's first line is the first deadline after its start,
// its last the last deadline at or before its stop. Each line is "%f\t%f"
// (the writer ends it) of the pointer in grid units (its device pixels
// divided by the plan's scale, grid_units.h), mapped with the client origin that
// holds when the pointer is taken: the followed window's place as the
// pointer reading gives it, plus the client area's offset in that window,
// when the source follows a window; otherwise the origin the interface
// thread publishes.
//
// Lateness (now - deadline when the tick is taken):
//   under 1 s    every deadline passed so far gets its line at once, all with
//                the position taken now: the file keeps one line per period.
//                Lines whose next deadline had already come are a late run.
//   Late runs and skips are numbered in lines of the file once, here: a
//   recording knows the file line its first line becomes.
//   over 1 s     (a suspended machine) the deadlines passed are dropped but
//                the last; one line is written now and the skip is recorded.
//
// A tick's reading is taken at the moment read just before the pointer query
// (the line's reading time), and the query's round trip is timed; every line
// and reading goes into the record's timing figures (timing_stats.h), which
// keep fixed memory. Late runs and skips are listed up to a plan's maxListed
// each; beyond that only the figures count them.
//
// Buttons: the first reading's mask is the recording's state at its start;
// every later reading that finds a button changed lists the change at the
// first line written from it (after a late tick, the first of its catch-up
// lines; after a skip, the one line written). A press and a release both
// between two readings are not seen. Listed up to maxListed too; the count
// of all changes stands in the record.
//
// Window moves: each reading's client origin is compared with the one the
// last line was mapped with (at the start, the origin published before it);
// a change is listed at the first line written from the reading that used
// the new place, up to maxListed, and counted in the record.
//
// The interface thread takes the written values from a queue at its own
// pace (Take), in order, exactly the values written, each with the moment
// its pointer reading was taken. The queue keeps at most
// `queueLimit` values; older ones are dropped first and counted, so memory
// stays bounded however long the interface is away (the chart keeps no more
// than that of its history either).
//
// A line stream (line_stream.h), when the plan has one, gets every line
// right after it was written, stamped with its deadline on the stream's
// clock: the two clocks' offset is read at the start and after each skip.
// The record keeps the first deadline's and each listed skip's stamp.
//
// A failed write or a lost display ends the thread; the interface learns it
// from Ended() and the record (the writer's own error), never from an
// exception across threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <string_view>

#include "app/common/buttons.h"
#include "app/common/late_ticks.h"
#include "app/common/window_move.h"
#include "app/common/sample_values.h"
#include "app/recording/line_stream.h"
#include "app/recording/timing_stats.h"
#include "platform/backend/sampling_source.h"
#include "platform/base/types.h"
#include "platform/file/sample_writer.h"

namespace qp {

// LineLimit: the plan's number of lines has been written.
enum class SamplingEnd { Running, Stopped, WriteFailed, DisplayLost, LineLimit };

// What a recording was: for the sidecar and for the interface.
struct SamplingRecord {
    double periodMs = 0;          // the period in force
    double startDeadlineMs = 0;   // the first line's deadline, backend clock
    double startUtcMs = 0;        // the same moment in ms since 1970 UTC
    std::int64_t firstLine = 1;   // the file line of the recording's first line
    std::uint64_t lines = 0;
    std::vector<LateRun> lateRuns;    // in file lines
    std::vector<SkippedTicks> skips;  // in file lines (afterLine firstLine - 1: before the first)
    TimingStats timing;       // every line and reading, the late runs and skips not listed too
    std::optional<unsigned> buttonsAtStart;    // the first reading's buttons, once taken
    std::vector<ButtonChange> buttonChanges;   // from the second reading on, in file lines
    std::uint64_t buttonChangeCount = 0;       // all of them, listed or not
    std::vector<WindowMove> windowMoves;       // the client area's moves, in file lines
    std::uint64_t windowMoveCount = 0;         // all of them, listed or not
    SamplingEnd end = SamplingEnd::Running;
    SampleWriter::Error error;    // the writer's error when a write failed
    std::optional<double> firstStreamTime;  // with a line stream: the first deadline on its clock, s
};

// Late runs and skips listed per recording, each: at 20 late runs a second
// (a quiet machine at 1 ms), the first 83 minutes. The sidecar then says how
// many it lists, and the timing figures count them all; the cap keeps its
// periodic save short (bench/sidecar_save_bench.cpp).
constexpr size_t kMaxListedTicks = 100000;

// How a recording runs: deadlines at anchorMs + k * periodMs, the first one
// the first deadline after startAfterMs.
struct SamplingPlan {
    double anchorMs = 0;
    double periodMs = 1;
    double startAfterMs = 0;
    size_t queueLimit = 1;         // values kept for Take at most
    std::int64_t firstLine = 1;    // the file line the first line becomes
    std::uint64_t lineLimit = 0;   // ends by itself after this many lines (0: never)
    size_t maxListed = kMaxListedTicks;  // late runs and skips listed, each
    int scale = 1;                 // device pixels per logical pixel of the readings, 1..4
    LineStream* stream = nullptr;  // gets every line too; outlives the recording
};

class Sampler {
public:
    // Writes `copies` lines of `line` (given without its line end) at once:
    // all of them or, on an error, none. An error ends the recording.
    using LineSink = std::function<SampleWriter::Error(std::string_view line, std::int64_t copies)>;

    // The source outlives the sampler.
    explicit Sampler(backend::SamplingSource& source);
    ~Sampler();  // stops at the source's present moment
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Any thread: the client area's top-left corner in device pixels of the
    // screen, as the source's readings are, and the top-left of the window
    // that holds it (the window the source follows).
    void PublishClientOrigin(POINT origin, POINT windowOrigin);

    // Starts a recording as the plan says. Stops a recording still running.
    void Start(LineSink sink, const SamplingPlan& plan);
    // Ends the recording after the last deadline at or before stopAtMs, waits
    // for the thread and gives the record. Also after the thread ended by
    // itself; then stopAtMs does not matter.
    SamplingRecord Stop(double stopAtMs);

    bool Running() const { return m_thread.joinable(); }
    // The running sampling thread's id (for its scheduling); 0 when none runs.
    pid_t ThreadId() const { return Running() ? m_threadId : 0; }
    // True once the thread ended by itself (failed write, lost display, the
    // line limit reached).
    bool Ended() const { return m_ended.load(); }
    // The record so far (the sidecar's view while recording). Its lists
    // hold the late runs from index `lateFrom` on and the skips from
    // `skipFrom` on (the earlier ones were taken before: the last one taken
    // may have grown since, so take it again), so a long recording's lists
    // are not copied whole every time.
    // Button changes likewise from index `buttonFrom` on, window moves from
    // `moveFrom` on.
    SamplingRecord Snapshot(size_t lateFrom = 0, size_t skipFrom = 0, size_t buttonFrom = 0,
                            size_t moveFrom = 0) const;
    // The listed button changes from index `from` on.
    std::vector<ButtonChange> ButtonChangesFrom(size_t from) const;
    // The buttons of the last reading (0 before the first).
    unsigned Buttons() const { return m_buttons.load(std::memory_order_relaxed); }

    // Interface thread: appends the values written since the last call, in
    // order, to `out`; returns how many older ones were dropped meanwhile
    // because the queue was full.
    std::uint64_t Take(std::vector<SampleValues>& out);

private:
    void Run(std::int64_t firstK);
    double Deadline(std::int64_t k) const { return m_anchor + static_cast<double>(k) * m_period; }
    // Writes `count` lines of one position for the deadlines from k on;
    // false when a write failed.
    bool WriteLines(SampleValues v, std::int64_t k, std::int64_t count);
    void NoteLate(std::uint64_t count, double lateMs);
    void NoteButtons(unsigned buttons, std::int64_t line);
    void NoteOrigin(POINT origin, std::int64_t line);
    void Finish(SamplingEnd end, SampleWriter::Error error);
    // The sampling clock less the stream's, in seconds, read now.
    double StreamOffset() const;

    backend::SamplingSource& m_source;
    std::atomic<std::uint64_t> m_origin{0};  // x in the high, y in the low 32 bits
    std::atomic<std::uint64_t> m_offset{0};  // client origin - window origin, packed alike

    // Set by Start before the thread runs; read-only for the thread.
    LineSink m_sink;
    double m_anchor = 0, m_period = 1;
    size_t m_queueLimit = 1;
    std::int64_t m_firstLine = 1;
    std::uint64_t m_lineLimit = 0;
    size_t m_maxListed = kMaxListedTicks;
    int m_scale = 1;
    LineStream* m_stream = nullptr;
    double m_streamOffset = 0;  // the sampling thread's own once it runs
    std::thread m_thread;
    pid_t m_threadId = 0;  // set by Start once the thread has said it
    std::atomic<bool> m_ended{false};
    std::atomic<unsigned> m_buttons{0};  // the last reading's
    POINT m_lastOrigin{};  // the thread's: the origin the last line was mapped with
    SampleWriter::Error m_lastError;  // the thread's own

    mutable std::mutex m_mutex;  // guards what follows; never held for I/O
    bool m_stop = false;
    double m_stopAt = 0;
    SamplingRecord m_record;
    std::int64_t m_lateRunEnd = -1;  // the file line after the last late run
    bool m_lateRunListed = false;    // that run is in m_record.lateRuns
    std::deque<SampleValues> m_queue;
    std::uint64_t m_dropped = 0;
};

}  // namespace qp
