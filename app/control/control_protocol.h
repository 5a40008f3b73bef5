// The control channel's protocol: one JSON object a line each way. This
// file reads requests and writes replies; it knows no socket and no
// recorder (control_channel.h joins them).
//
// Requests, by "cmd" (any other field is refused, so a misspelt one is not
// silently ignored; "id", any JSON value, is echoed in the reply):
//
//   cmd      fields                                   replies with
//   status   -                                        state, target, periodMs,
//                                                     fileLines, recording
//   period   ms: whole number 0..4294967295           periodMs
//   target   path: non-empty string                   target, fileLines
//   start    label: string or null; lines: 1..2^53    recording, firstLine,
//                                                     startDateTime
//   stop     -                                        recording, lineCount,
//                                                     lastLine
//   event    label: string or null                    dateTime, recording, line
//   marker   colour: red, green, blue or white;       dateTime, colour,
//            grid: [x, y] in grid units               clientPixel, grid
//   quit     -                                        -
//
// A whole number may be written 5 or 5.0. Every reply has "ok"; a refused
// request has "ok": false and "error", a sentence naming the problem.
// Notifications (not replies) have "event" instead of "ok".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/common/marker_colour.h"

namespace qp::control {

using Json = nlohmann::ordered_json;

enum class Command { Status, Period, Target, Start, Stop, Event, Marker, Quit };
const char* CommandName(Command command);

// The largest number of lines a start may ask for: every count up to it is
// exact as a double too.
inline constexpr std::int64_t kMaxLines = std::int64_t{1} << 53;
// Marker points beyond this many grid units are refused before they are
// turned into pixels.
inline constexpr double kMaxGridUnits = 1000.0;

struct Request {
    Command command = Command::Status;
    std::optional<Json> id;                // echoed as given
    std::uint32_t periodMs = 0;            // period: as the edit takes it (0 is applied as 1)
    std::string path;                      // target
    std::optional<std::string> label;      // start, event (null: none)
    std::optional<std::int64_t> lines;     // start
    std::optional<MarkerColour> markerColour;  // marker; none: the window's choice
    double gridX = 0, gridY = 0;           // marker
};

struct RequestError {
    std::optional<Json> id;  // when the line was an object with one
    std::string message;
};

// Reads one line (valid UTF-8, without its line end).
std::variant<Request, RequestError> ParseRequest(std::string_view line);

// {"ok": true, fields..., "id": ...} as one line.
std::string OkReply(const std::optional<Json>& id, const Json& fields = Json::object());
// {"ok": false, "error": message, "id": ...} as one line.
std::string ErrorReply(const std::optional<Json>& id, std::string_view message);
// The reply to a line longer than the channel takes.
std::string TooLongReply(std::size_t limitBytes);
// {"event": "recording ended", "recording": N, "reason": ..., "lineCount": N}
std::string RecordingEndedNotice(std::int64_t recording, std::string_view reason, std::int64_t lineCount);
// A button went down or up while recording, at `line` of the sample file.
std::string ButtonNotice(std::int64_t recording, std::int64_t line, std::string_view button, bool down);

}  // namespace qp::control
