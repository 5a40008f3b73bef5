// The publisher: the queue, its thread, and what each queued item becomes.
#include "app/lsl/publisher.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>

#include "app/common/buttons.h"
#include "app/common/grid_units.h"
#include "app/common/marker_colour.h"
#include "app/lsl/stream_setup.h"
#include "platform/lsl/clock.h"

namespace qp {

namespace {

// How long lines gather before they are sent: a sample reaches an inlet at
// most this much later, for a fraction of the wake-ups (docs/timing.md).
constexpr std::chrono::microseconds kGatherTime{3000};

}  // namespace

std::unique_ptr<LslPublisher> LslPublisher::Create(int periodMs, const std::string& sourceId, std::string& error,
                                                   const lsl::Config& config) {
    std::unique_ptr<LslPublisher> p(new LslPublisher(sourceId, config, periodMs));
    std::string why;
    p->m_trajectory = lsl::Outlet::Create(TrajectoryStream(periodMs, sourceId), why, {}, config);
    if (!p->m_trajectory) {
        error = "the trajectory stream cannot be offered: " + why;
        return nullptr;
    }
    p->m_events = lsl::Outlet::Create(EventsStream(EventsSourceId(sourceId)), why, {}, config);
    if (!p->m_events) {
        error = "the events stream cannot be offered: " + why;
        return nullptr;
    }
    p->m_thread = std::thread([raw = p.get()] { raw->Run(); });
    return p;
}

LslPublisher::LslPublisher(std::string sourceId, lsl::Config config, int periodMs)
    : m_sourceId(std::move(sourceId)), m_config(std::move(config)), m_periodMs(periodMs), m_wantedPeriodMs(periodMs) {}

LslPublisher::~LslPublisher() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_end = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
}

double LslPublisher::ClockSeconds() const { return lsl::LocalClock(); }

std::uint64_t LslPublisher::Dropped() const {
    std::lock_guard<std::mutex> lock(m_outletMutex);
    return m_droppedBefore + (m_trajectory ? m_trajectory->Dropped() : 0);
}

std::optional<lsl::StreamEndpoint> LslPublisher::TrajectoryEndpoint() const {
    std::lock_guard<std::mutex> lock(m_outletMutex);
    if (!m_trajectory) return std::nullopt;
    return m_trajectory->Endpoint();
}

lsl::StreamEndpoint LslPublisher::EventsEndpoint() const { return m_events->Endpoint(); }

// ------------------------------------------------------------- what comes in

void LslPublisher::Begin(const StreamBegin& begin) { Queue(begin); }

void LslPublisher::Line(const StreamedLine& line) { Queue(line); }

void LslPublisher::OnRecordingStopped(const RecordingRecord& record) {
    Queue(Text{StopEventText(record.entry, StopReasonText(record.reason), static_cast<std::int64_t>(record.sampling.lines)),
               ClockSeconds()});
}

void LslPublisher::OnPeriodApplied(int periodMs) { Queue(Rate{periodMs}); }

void LslPublisher::OnEventNoted(const EventNote& note, const std::optional<std::string>& label) {
    Queue(Text{NotedEventText(label, note.entry, note.line), ClockSeconds()});
}

// In grid units, as the marker's sidecar entry has it.
void LslPublisher::OnMarkerPlaced(MarkerColour colour, POINT clientPixel, int scale) {
    scale = std::clamp(scale, 1, 4);
    Queue(Text{MarkerEventText(MarkerColourName(colour), GridX(clientPixel.x, scale), GridY(clientPixel.y, scale)),
               ClockSeconds()});
}

// The sampling thread passes here once a line: the notify only when the
// publisher's thread sleeps.
void LslPublisher::Queue(Item item) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(item));
        ++m_queued;
        wake = m_waiting;
        m_waiting = false;
    }
    if (wake) m_wake.notify_one();
}

void LslPublisher::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t until = m_queued;
    m_done.wait(lock, [&] { return m_pushed >= until || !m_thread.joinable(); });
}

// ------------------------------------------------------------------ the thread

void LslPublisher::Run() {
    pthread_setname_np(pthread_self(), "lsl publisher");
    std::vector<Item> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_pushed += batch.size();
            batch.clear();
            m_done.notify_all();
            m_waiting = m_queue.empty();
            m_wake.wait(lock, [&] { return !m_queue.empty() || m_end; });
            m_waiting = false;
            if (m_queue.empty()) return;  // the end, with everything sent
            batch.swap(m_queue);
        }
        for (const Item& item : batch) Handle(item);
        PushChunk();
        // Periods applied one after another (the default, then the command
        // line's) make the outlet again once.
        if (m_wantedPeriodMs != m_periodMs) MakeTrajectory(m_wantedPeriodMs);
        // What comes meanwhile goes out together: at a period of 1 ms this
        // thread wakes, and sends, every three lines or so, not at each.
        std::this_thread::sleep_for(kGatherTime);
    }
}

void LslPublisher::Handle(const Item& item) {
    if (const auto* line = std::get_if<StreamedLine>(&item)) {
        PushLine(*line);
    } else if (const auto* begin = std::get_if<StreamBegin>(&item)) {
        m_wantedPeriodMs = begin->periodMs;
        if (m_wantedPeriodMs != m_periodMs) MakeTrajectory(m_wantedPeriodMs);
        m_starting = *begin;
        m_current = *begin;
        m_linesSent = 0;
    } else if (const auto* text = std::get_if<Text>(&item)) {
        PushText(text->text, text->time);
    } else if (const auto* rate = std::get_if<Rate>(&item)) {
        m_wantedPeriodMs = rate->periodMs;
    }
}

void LslPublisher::PushLine(const StreamedLine& line) {
    const std::int64_t fileLine = m_current.firstLine + m_linesSent;
    if (m_starting) {
        PushText(StartEventText(m_starting->recording, m_starting->label, m_starting->firstLine), line.time);
        m_starting.reset();
    } else if (const unsigned changed = (line.buttons ^ m_buttons) & kButtonsMask) {
        for (int bit = 0; bit < kButtonCount; ++bit)
            if (changed & (1u << bit))
                PushText(ButtonEventText(m_current.recording, fileLine, ButtonName(bit), (line.buttons >> bit) & 1u),
                         line.time);
    }
    m_buttons = line.buttons;
    ++m_linesSent;
    m_chunkValues.insert(m_chunkValues.end(), {line.x, line.y, static_cast<double>(line.buttons)});
    m_chunkTimes.push_back(line.time);
}

// The lines gathered so far, to the outlet in one go.
void LslPublisher::PushChunk() {
    if (m_chunkTimes.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_outletMutex);
        if (m_trajectory) m_trajectory->PushChunk(m_chunkValues, m_chunkTimes);
    }
    m_chunkValues.clear();
    m_chunkTimes.clear();
}

void LslPublisher::PushText(const std::string& text, double time) {
    m_events->PushSample(std::span<const std::string>(&text, 1), time);
}

// The old outlet goes first: its ports and its place in discovery are free
// for the new one with the same source id, which inlets then find again.
void LslPublisher::MakeTrajectory(int periodMs) {
    PushChunk();  // the lines before the change, at the old rate
    m_periodMs = periodMs;
    {
        std::lock_guard<std::mutex> lock(m_outletMutex);
        if (m_trajectory) m_droppedBefore += m_trajectory->Dropped();
        m_trajectory.reset();
    }
    std::string why;
    std::unique_ptr<lsl::Outlet> outlet = lsl::Outlet::Create(TrajectoryStream(periodMs, m_sourceId), why, {}, m_config);
    if (!outlet && !m_toldLost) {
        m_toldLost = true;
        std::fprintf(stderr, "%s: the trajectory stream at the new period cannot be offered: %s\n",
                     program_invocation_short_name, why.c_str());
    }
    if (outlet) m_toldLost = false;
    std::lock_guard<std::mutex> lock(m_outletMutex);
    m_trajectory = std::move(outlet);
}

}  // namespace qp
