// A stream that carries every line of a recording elsewhere as it is
// written (the lab streaming layer's trajectory stream, app/lsl), stamped on
// a clock of its own.
//
// The stream's clock does not count suspended time, the sampling clock
// does: the sampler reads both at the recording's start and again right
// after each skip (a suspend), and stamps each line with its deadline less
// the offset last read. Consecutive lines are then one period apart on the
// stream's clock, to the rounding of a double, except across a skip.
//
// Threads: Begin on the recorder's thread before the recording's sampler
// starts; Line on the sampling thread, so it must not wait (the stream
// queues it and sends it from a thread of its own); ClockSeconds from
// either; SourceId and Dropped from the recorder's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qp {

// A recording about to start, as its stream announces it.
struct StreamBegin {
    int recording = 0;                 // its entry (1-based index in its sidecar)
    std::optional<std::string> label;
    std::int64_t firstLine = 1;        // the file line its first line becomes
    int periodMs = 1;                  // the period in force
};

// One line as written: the values on the line (the text read back, so a
// reader of the stream gets exactly the file's numbers), the buttons of the
// reading it came from, and its deadline on the stream's clock.
struct StreamedLine {
    double x = 0, y = 0;
    unsigned buttons = 0;
    double time = 0;  // seconds
};

class LineStream {
public:
    virtual ~LineStream() = default;
    // The stream's clock now, in seconds.
    virtual double ClockSeconds() const = 0;
    virtual void Begin(const StreamBegin& begin) = 0;
    virtual void Line(const StreamedLine& line) = 0;
    // What a recording's sidecar entry names the stream by.
    virtual std::string SourceId() const = 0;
    // Samples dropped so far for inlets that did not keep up (all time).
    virtual std::uint64_t Dropped() const = 0;
};

}  // namespace qp
