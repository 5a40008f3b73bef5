// The sampler thread: deadlines, catch-up and skips, the hand-over queue.
#include "app/recording/sampler.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <future>
#include <optional>
#include <string_view>

#include "app/common/grid_units.h"
#include "platform/base/cstring.h"

namespace qp {

namespace {

// A tick later than this is a gap (a suspended machine), not a late tick.
constexpr double kGapMs = 1000.0;

std::uint64_t Pack(POINT p) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
           static_cast<std::uint32_t>(p.y);
}

POINT Unpack(std::uint64_t v) {
    return POINT{static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32)),
                 static_cast<std::int32_t>(static_cast<std::uint32_t>(v))};
}

}  // namespace

Sampler::Sampler(backend::SamplingSource& source) : m_source(source) {}

Sampler::~Sampler() {
    if (Running()) Stop(m_source.NowMs());
}

void Sampler::PublishClientOrigin(POINT origin, POINT windowOrigin) {
    m_origin.store(Pack(origin));
    m_offset.store(Pack(POINT{origin.x - windowOrigin.x, origin.y - windowOrigin.y}));
}

// --------------------------------------------------------------- start, stop

void Sampler::Start(LineSink sink, const SamplingPlan& plan) {
    const double startAfterMs = plan.startAfterMs;
    if (Running()) Stop(startAfterMs);
    m_sink = std::move(sink);
    m_anchor = plan.anchorMs;
    m_period = plan.periodMs > 0 ? plan.periodMs : 1.0;
    m_queueLimit = plan.queueLimit > 0 ? plan.queueLimit : 1;
    m_firstLine = plan.firstLine;
    m_lineLimit = plan.lineLimit;
    m_maxListed = plan.maxListed;
    m_scale = std::clamp(plan.scale, 1, 4);
    m_stream = plan.stream;
    m_ended = false;

    // The first deadline strictly after the start.
    std::int64_t k = static_cast<std::int64_t>(std::floor((startAfterMs - m_anchor) / m_period)) + 1;
    if (k < 1) k = 1;
    while (k > 1 && Deadline(k - 1) > startAfterMs) --k;
    while (Deadline(k) <= startAfterMs) ++k;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_record = SamplingRecord{};
        m_record.periodMs = m_period;
        m_record.timing = TimingStats(m_period);
        m_record.firstLine = m_firstLine;
        m_lateRunEnd = -1;
        m_lateRunListed = false;
        m_buttons.store(0, std::memory_order_relaxed);
        m_lastOrigin = Unpack(m_origin.load());
        m_record.startDeadlineMs = Deadline(k);
        m_record.startUtcMs = m_source.UtcMs(Deadline(k));
        if (m_stream) {
            m_streamOffset = StreamOffset();
            m_record.firstStreamTime = Deadline(k) / 1000.0 - m_streamOffset;
        }
    }

    // The quit signals go to the interface thread, whose wait they end; the
    // sampling thread never sees them, nor any other signal sent to the
    // process, so none interrupts its reads (a source may read its display's
    // connection blocking). Nor SIGPIPE: a write to a display that has gone
    // fails with EPIPE there, which ends the recording in order. Faults of
    // the thread's own still reach it.
    sigset_t quit, old;
    sigfillset(&quit);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&quit, sig);
    pthread_sigmask(SIG_BLOCK, &quit, &old);
    m_source.Attach();
    std::promise<pid_t> id;
    std::future<pid_t> told = id.get_future();
    m_thread = std::thread([this, k, id = std::move(id)]() mutable {
        id.set_value(backend::ThisThreadId());
        Run(k);
    });
    m_threadId = told.get();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

SamplingRecord Sampler::Stop(double stopAtMs) {
    if (Running()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_stopAt = stopAtMs;
        }
        m_source.Wake();
        m_thread.join();
    }
    m_ended = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

SamplingRecord Sampler::Snapshot(size_t lateFrom, size_t skipFrom, size_t buttonFrom, size_t moveFrom) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    SamplingRecord r;
    r.periodMs = m_record.periodMs;
    r.startDeadlineMs = m_record.startDeadlineMs;
    r.startUtcMs = m_record.startUtcMs;
    r.firstLine = m_record.firstLine;
    r.lines = m_record.lines;
    const auto& late = m_record.lateRuns;
    const auto& skips = m_record.skips;
    r.lateRuns.assign(late.begin() + static_cast<std::ptrdiff_t>(std::min(lateFrom, late.size())), late.end());
    r.skips.assign(skips.begin() + static_cast<std::ptrdiff_t>(std::min(skipFrom, skips.size())), skips.end());
    const auto& changes = m_record.buttonChanges;
    r.buttonChanges.assign(changes.begin() + static_cast<std::ptrdiff_t>(std::min(buttonFrom, changes.size())),
                           changes.end());
    r.buttonsAtStart = m_record.buttonsAtStart;
    r.buttonChangeCount = m_record.buttonChangeCount;
    const auto& moves = m_record.windowMoves;
    r.windowMoves.assign(moves.begin() + static_cast<std::ptrdiff_t>(std::min(moveFrom, moves.size())), moves.end());
    r.windowMoveCount = m_record.windowMoveCount;
    r.timing = m_record.timing;
    r.end = m_record.end;
    r.error = m_record.error;
    r.firstStreamTime = m_record.firstStreamTime;
    return r;
}

std::vector<ButtonChange> Sampler::ButtonChangesFrom(size_t from) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& changes = m_record.buttonChanges;
    if (from >= changes.size()) return {};
    return std::vector<ButtonChange>(changes.begin() + static_cast<std::ptrdiff_t>(from), changes.end());
}

std::uint64_t Sampler::Take(std::vector<SampleValues>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    out.insert(out.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
    const std::uint64_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

// ------------------------------------------------------------------ the thread

void Sampler::Run(std::int64_t k) {
    SamplingEnd end = SamplingEnd::Stopped;
    SampleWriter::Error error;
    m_source.ExpectPeriod(m_anchor, m_period);
    for (;;) {
        const double deadline = Deadline(k);
        bool stopping;
        double stopAt;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stop;
            stopAt = m_stopAt;
        }
        if (stopping && deadline > stopAt) break;
        // When stopping, the deadlines up to the stop have come already.
        if (!stopping && !m_source.WaitUntil(deadline)) continue;  // woken: look again

        // The reading's moment: right before the query, as a reader of the
        // pointer from outside would time it.
        const double readMs = m_source.NowMs();
        double now = readMs;
        if (stopping && now > stopAt) now = stopAt;
        if (now < deadline) now = deadline;  // a stop at the deadline itself
        // The deadlines passed by now: k .. last.
        std::int64_t last = k + static_cast<std::int64_t>(std::floor((now - deadline) / m_period));
        while (last > k && Deadline(last) > now) --last;
        while (Deadline(last + 1) <= now) ++last;

        POINT screen;
        std::optional<POINT> window;
        unsigned buttons = 0;
        if (!m_source.QueryPointer(screen, window, buttons)) {
            end = SamplingEnd::DisplayLost;
            break;
        }
        const double queryMs = m_source.NowMs() - readMs;
        POINT origin = Unpack(m_origin.load());
        if (window) {
            const POINT offset = Unpack(m_offset.load());
            origin = POINT{window->x + offset.x, window->y + offset.y};
        }
        buttons &= kButtonsMask;
        const SampleValues v{GridX(screen.x - origin.x, m_scale), GridY(screen.y - origin.y, m_scale), readMs,
                             buttons};

        const double late = now - deadline;
        std::int64_t count = last - k + 1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_record.timing.NoteReading(queryMs);
        }
        if (late > kGapMs) {
            // The machine was suspended: the stream's clock stood still meanwhile.
            std::optional<double> streamTime;
            if (m_stream) {
                m_streamOffset = StreamOffset();
                streamTime = Deadline(last) / 1000.0 - m_streamOffset;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_record.skips.size() < m_maxListed)
                m_record.skips.push_back(
                    SkippedTicks{m_firstLine - 1 + static_cast<std::int64_t>(m_record.lines), count - 1, streamTime});
            m_record.timing.NoteSkip(static_cast<std::uint64_t>(count - 1));
            k = last;  // the one line left is the last deadline's
            count = 1;
        } else if (count > 1) {
            NoteLate(static_cast<std::uint64_t>(count - 1), late);
        }
        std::uint64_t written;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            written = m_record.lines;
        }
        if (m_lineLimit > 0)
            count = std::min<std::int64_t>(count, static_cast<std::int64_t>(m_lineLimit - written));
        if (!WriteLines(v, k, count)) {
            end = SamplingEnd::WriteFailed;
            error = std::move(m_lastError);
            break;
        }
        // Once its lines are in the file (a sidecar saved meanwhile never
        // lists a change past its line count), at the first of them.
        NoteButtons(buttons, m_firstLine + static_cast<std::int64_t>(written));
        NoteOrigin(origin, m_firstLine + static_cast<std::int64_t>(written));
        if (m_lineLimit > 0 && written + static_cast<std::uint64_t>(count) >= m_lineLimit) {
            end = SamplingEnd::LineLimit;
            break;
        }
        k = last + 1;
    }
    Finish(end, error);
}

// A late tick's catch-up lines go out with its own in one write.
bool Sampler::WriteLines(SampleValues v, std::int64_t k, std::int64_t count) {
    if (count <= 0) return true;
    CString line;
    line.Format("%f\t%f", v.x, v.y);
    const std::string_view text(line.GetString(), static_cast<size_t>(line.GetLength()));
    StreamedLine streamed;
    if (m_stream) {
        // The numbers as the file has them.
        char* tab = nullptr;
        streamed.x = std::strtod(line.GetString(), &tab);
        streamed.y = std::strtod(tab, nullptr);
        streamed.buttons = v.buttons;
    }
    if (SampleWriter::Error e = m_sink(text, count)) {
        m_lastError = std::move(e);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::int64_t i = 0; i < count; ++i) {
            ++m_record.lines;
            m_record.timing.NoteLine(Deadline(k + i), v.readMs);
            if (m_queue.size() >= m_queueLimit) {
                m_queue.pop_front();
                ++m_dropped;
            }
            m_queue.push_back(v);
        }
    }
    // Outside the lock: the stream's queue has a lock of its own.
    if (m_stream) {
        for (std::int64_t i = 0; i < count; ++i) {
            streamed.time = Deadline(k + i) / 1000.0 - m_streamOffset;
            m_stream->Line(streamed);
        }
    }
    return true;
}

// `count` lines from the next one on are late, by lateMs at most; a run that
// continues the previous one is merged with it.
void Sampler::NoteLate(std::uint64_t count, double lateMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t first = m_firstLine + static_cast<std::int64_t>(m_record.lines);
    const auto n = static_cast<std::int64_t>(count);
    auto& runs = m_record.lateRuns;
    m_record.timing.NoteLateLines(count);
    if (m_lateRunEnd == first) {  // continues the last run, listed or not
        m_lateRunEnd += n;
        if (m_lateRunListed) {
            runs.back().count += n;
            runs.back().maxLateMs = std::max(runs.back().maxLateMs, lateMs);
        }
        return;
    }
    m_record.timing.NoteLateRun();
    m_lateRunEnd = first + n;
    m_lateRunListed = runs.size() < m_maxListed;
    if (m_lateRunListed) runs.push_back(LateRun{first, n, lateMs});
}

// A reading's buttons: the first is the state at the start; later ones list
// each button that changed at `line`.
void Sampler::NoteButtons(unsigned buttons, std::int64_t line) {
    const unsigned before = m_buttons.exchange(buttons, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_record.buttonsAtStart) {
        m_record.buttonsAtStart = buttons;
        return;
    }
    const unsigned changed = before ^ buttons;
    if (changed == 0) return;
    for (int bit = 0; bit < kButtonCount; ++bit) {
        if (!(changed & (1u << bit))) continue;
        ++m_record.buttonChangeCount;
        if (m_record.buttonChanges.size() < m_maxListed)
            m_record.buttonChanges.push_back(ButtonChange{line, bit, (buttons & (1u << bit)) != 0});
    }
}

double Sampler::StreamOffset() const {
    // The sampling clock read on both sides of the stream's: its middle
    // stands for the moment the stream's clock was read.
    const double before = m_source.NowMs();
    const double stream = m_stream->ClockSeconds();
    const double after = m_source.NowMs();
    return (before + after) / 2000.0 - stream;
}

// The origin a reading was mapped with: a new one is a window move from
// `line` on.
void Sampler::NoteOrigin(POINT origin, std::int64_t line) {
    if (origin.x == m_lastOrigin.x && origin.y == m_lastOrigin.y) return;
    m_lastOrigin = origin;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_record.windowMoveCount;
    if (m_record.windowMoves.size() < m_maxListed)
        m_record.windowMoves.push_back(WindowMove{line, {int(origin.x), int(origin.y)}});
}

void Sampler::Finish(SamplingEnd end, SampleWriter::Error error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_record.end = end;
        m_record.error = std::move(error);
    }
    if (end != SamplingEnd::Stopped) m_ended = true;
    m_source.Detach();
}

}  // namespace qp
