// An outlet of the lab streaming layer: a stream that inlets anywhere on the
// network (liblsl 1.16 and the programs on it: recorders, viewers, pylsl
// scripts) find and take samples from. What it promises:
//
//   discovery  from creation to destruction the stream is answered for on
//              the multicast port (see responder.h) and its service port
//   data port  TCP, from [BasePort, BasePort + PortRange) (or any when all
//              are taken); it serves
//                "LSL:fullinfo"         the full info, then closes
//                "LSL:shortinfo"+query  the short info when it matches
//                "LSL:streamfeed/110 <uid>" + headers + an empty line:
//                  "LSL/110 200 OK", UID, Byte-Order, Suppress-Subnormals,
//                  Data-Protocol-Version, an empty line, the two test
//                  patterns (wire.h), then every sample pushed from then on
//              refused: data protocol below 1.10 or of another major version
//              ("LSL/110 505 Version not supported"), another stream's uid
//              ("404 Not found"), unreadable headers ("400 Bad request");
//              requests that are not LSL's, over-long (16 KiB) or cut short
//              are closed without an answer; a request must be complete
//              within 10 s
//   service    UDP, same range: "LSL:timedata" answered with the LSL clock
//   port       readings (time correction), "LSL:shortinfo" as in discovery
//   pushing    PushSample encodes the sample once and sends it at once to
//              every inlet that has been sent everything before (a
//              non-blocking send, so no thread is woken); for the others,
//              and for what a socket does not take, it goes to the inlet's
//              queue, which the outlet's thread sends. It never waits on
//              the network. Each queue holds at most min(inlet's
//              Max-Buffer-Length, the outlet's bound) samples; past that the
//              oldest is dropped and counted. Up to that bound nothing is
//              lost; an inlet that stalls only loses its own oldest samples.
//              An inlet that connects late gets the samples pushed after its
//              feed began.
//   threads    the sockets are served by a thread of the outlet's own (the
//              pusher's thread sends to inlets that keep up); every member
//              may be called from any thread
//   scope      at machine scope the data and service ports are bound to
//              127.0.0.1 only
//
// Timestamps are LSL clock seconds (LocalClock, clock.h): take them when the
// value was measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "config.h"
#include "stream_info.h"

namespace lsl {

struct OutletOptions {
    // The most samples kept for one inlet; 0: 360 s at the nominal rate, or
    // 36000 for an irregular stream (liblsl's default).
    std::size_t maxBuffered = 0;
    // Connections served at once (inlets and requests); more are closed.
    std::size_t maxConnections = 64;
};

class Outlet {
public:
    // Binds the ports, starts serving and answering; null with `error` when
    // the description is unusable or the sockets cannot be had.
    static std::unique_ptr<Outlet> Create(StreamDescription description, std::string& error,
                                          OutletOptions options = {}, const Config& config = ActiveConfig());
    // Stops answering, closes every connection and ends the thread.
    ~Outlet();
    Outlet(const Outlet&) = delete;
    Outlet& operator=(const Outlet&) = delete;

    // One sample of channelCount values for every inlet. False (nothing
    // sent) when the format or the number of values is not the stream's.
    bool PushSample(std::span<const double> values, double timestamp);
    bool PushSample(std::span<const std::string> values, double timestamp);
    // Samples of a double64 stream at once: channelCount values each, in
    // order, and a timestamp each. As many PushSample calls would do, with
    // one send to each inlet (a sender that gathers samples saves the
    // rest). False (nothing sent) when the sizes do not fit.
    bool PushChunk(std::span<const double> values, std::span<const double> timestamps);

    // Samples dropped so far because an inlet's queue was full (all inlets).
    std::uint64_t Dropped() const;
    // Inlets whose feed runs now.
    std::size_t Inlets() const;

    const StreamDescription& Description() const;
    const StreamEndpoint& Endpoint() const;  // uid, ports, session, host
    std::string ShortInfo() const;
    std::string FullInfo() const;

private:
    struct State;
    explicit Outlet(std::unique_ptr<State> state);
    void Deliver(std::string sample);
    void Deliver(std::vector<std::string> samples);

    std::unique_ptr<State> m_state;
};

}  // namespace lsl
