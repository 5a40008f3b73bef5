// What the tool's two lab streaming layer streams are: their names, types,
// channels and descriptions, the source ids that find them again after a
// restart, and the events stream's JSON texts.
//
//   stream        name                   type     channels             rate
//   trajectory    quillPath1_v1          Mouse    X, Y, Buttons double64  1000 / period
//   events        quillPath1_v1 events   Markers  1 string             irregular
//
// The events' texts use the control channel's names:
//   {"event":"start","recording":N,"label":L|null,"firstLine":n}
//   {"event":"stop","recording":N,"reason":R,"lineCount":n}
//   {"event":"event","label":L|null,"recording":N|null,"line":n|null}
//   {"event":"marker","colour":C,"grid":[x,y]}
//   {"event":"button","recording":N,"line":n,"button":B,"down":D}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lsl/stream_info.h"

namespace qp {

// A source id stable for a user, a machine and a key (the control socket's
// path, else the output file's, else empty): an inlet that follows it finds
// the stream again after the tool restarts, and two copies of the tool with
// different sockets or files differ. Only characters that need no quoting
// in a discovery query.
std::string TrajectorySourceId(unsigned userId, std::string_view hostname, std::string_view key);
std::string EventsSourceId(const std::string& trajectorySourceId);

lsl::StreamDescription TrajectoryStream(int periodMs, const std::string& sourceId);
lsl::StreamDescription EventsStream(const std::string& sourceId);

std::string StartEventText(int recording, const std::optional<std::string>& label, std::int64_t firstLine);
std::string StopEventText(int recording, std::string_view reason, std::int64_t lineCount);
std::string NotedEventText(const std::optional<std::string>& label, std::optional<int> recording,
                           std::optional<std::int64_t> line);
std::string MarkerEventText(std::string_view colour, double gridX, double gridY);
std::string ButtonEventText(int recording, std::int64_t line, std::string_view button, bool down);

}  // namespace qp
