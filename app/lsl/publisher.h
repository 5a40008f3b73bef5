// The tool's lab streaming layer streams while it runs (--lsl): the
// trajectory stream, one sample per file line at the line's deadline, and
// the events stream (stream_setup.h says what they hold).
//
// Lines come from the sampling thread (LineStream::Line) and go into a
// queue that never drops: a thread of the publisher's own takes them out
// every few milliseconds and pushes them into the outlet, which sends them
// to the inlets without waiting on the network (each inlet has its own
// bounded queue there; what an inlet that does not keep up loses is counted
// in Dropped). So the sampling thread only appends to a vector under a lock
// held for nothing else.
//
// The recorder's thread tells the recordings' starts (Begin, before their
// first line) and, as a listener, their ends, the events, the markers and
// the period applied; those go through the same queue, so the publisher's
// thread sees everything in the order it happened:
//   Begin              the trajectory outlet is made again (same source id)
//                      when the period differs from its rate; the start
//                      event waits for the recording's first line and
//                      takes its stamp
//   a line             a button event for each button whose state differs
//                      from the line before (stamped with the line's
//                      deadline), then the sample, gathered with the
//                      batch's other lines into one push
//   stop, event,       stamped when the recorder told them
//   marker
//   period applied     the trajectory outlet is made again at its rate,
//                      once for periods applied one after another
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/recording/line_stream.h"
#include "app/recording/recorder.h"
#include "platform/lsl/config.h"
#include "platform/lsl/outlet.h"

namespace qp {

class LslPublisher : public LineStream, public RecorderListener {
public:
    // Makes both outlets; null with `error` when they cannot be had (no
    // port free, ...). `sourceId`: TrajectorySourceId's.
    static std::unique_ptr<LslPublisher> Create(int periodMs, const std::string& sourceId, std::string& error,
                                                const lsl::Config& config = lsl::ActiveConfig());
    // Sends what is queued, then closes the outlets.
    ~LslPublisher() override;
    LslPublisher(const LslPublisher&) = delete;
    LslPublisher& operator=(const LslPublisher&) = delete;

    // LineStream
    double ClockSeconds() const override;
    void Begin(const StreamBegin& begin) override;
    void Line(const StreamedLine& line) override;
    std::string SourceId() const override { return m_sourceId; }
    std::uint64_t Dropped() const override;

    // RecorderListener
    void OnRecordingStopped(const RecordingRecord& record) override;
    void OnPeriodApplied(int periodMs) override;
    void OnEventNoted(const EventNote& note, const std::optional<std::string>& label) override;
    void OnMarkerPlaced(MarkerColour colour, POINT clientPixel, int scale) override;

    // Waits until everything queued so far has been pushed into the outlets
    // (tests, and the end).
    void Flush();

    // Where the outlets are now (the trajectory's is made again when the
    // period changes; none while making it again failed).
    std::optional<lsl::StreamEndpoint> TrajectoryEndpoint() const;
    lsl::StreamEndpoint EventsEndpoint() const;

private:
    struct Rate {
        int periodMs;
    };
    struct Text {
        std::string text;
        double time;
    };
    using Item = std::variant<StreamBegin, StreamedLine, Rate, Text>;

    LslPublisher(std::string sourceId, lsl::Config config, int periodMs);
    void Queue(Item item);
    void Run();
    void Handle(const Item& item);
    void PushLine(const StreamedLine& line);
    void PushChunk();
    void PushText(const std::string& text, double time);
    void MakeTrajectory(int periodMs);

    const std::string m_sourceId;
    const lsl::Config m_config;

    // The queue: the sampling and recorder threads append, Run takes all.
    std::mutex m_mutex;
    std::condition_variable m_wake;   // Run: something queued, or the end
    std::condition_variable m_done;   // Flush: a batch was pushed
    std::vector<Item> m_queue;
    std::uint64_t m_queued = 0, m_pushed = 0;  // items, for Flush
    bool m_waiting = false;           // Run sleeps: a notify is needed
    bool m_end = false;

    // Run's own, but for the outlet pointers (guarded by m_outletMutex, for
    // Dropped and the tests).
    mutable std::mutex m_outletMutex;
    std::unique_ptr<lsl::Outlet> m_trajectory;
    std::unique_ptr<lsl::Outlet> m_events;
    std::uint64_t m_droppedBefore = 0;  // by trajectory outlets made before this one
    int m_periodMs = 0;                 // the trajectory outlet's
    int m_wantedPeriodMs = 0;           // the period in force
    std::optional<StreamBegin> m_starting;  // its start event waits for the first line
    StreamBegin m_current;                  // the recording whose lines come
    std::int64_t m_linesSent = 0;           // of it
    unsigned m_buttons = 0;                 // its last line's
    std::vector<double> m_chunkValues, m_chunkTimes;  // lines gathered for the outlet
    bool m_toldLost = false;                // a failed re-creation was told

    std::thread m_thread;  // last: started once the rest is made
};

}  // namespace qp
