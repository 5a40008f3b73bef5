// Reading requests and writing replies of the control channel.
//
//   1. the commands and their fields
//   2. field readers: each checks kind and range before it converts
//   3. ParseRequest
//   4. replies and notifications
#include "app/control/control_protocol.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/common/json_nesting.h"
#include "app/common/period.h"
#include "app/sidecar/sidecar_journal.h"

namespace qp::control {

namespace {

// ----------------------------------------------- 1. the commands and their fields

struct CommandInfo {
    Command command;
    const char* name;
    std::initializer_list<const char*> fields;  // besides "cmd" and "id"
};

const CommandInfo kCommands[] = {
    {Command::Status, "status", {}},
    {Command::Period, "period", {"ms"}},
    {Command::Target, "target", {"path"}},
    {Command::Start, "start", {"label", "lines"}},
    {Command::Stop, "stop", {}},
    {Command::Event, "event", {"label"}},
    {Command::Marker, "marker", {"colour", "grid"}},
    {Command::Quit, "quit", {}},
};

std::string CommandList() {
    std::string list;
    for (const CommandInfo& c : kCommands) list += std::string(list.empty() ? "" : ", ") + c.name;
    return list;
}

const char* KindOf(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a number";
    }
}

// --------------------------------------------------------------- 2. field readers

// A whole number from lo to hi, written as an integer or as a number with
// no fraction; nullopt for anything else.
std::optional<std::int64_t> Whole(const Json& j, std::int64_t lo, std::int64_t hi) {
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) return std::nullopt;
        const auto s = static_cast<std::int64_t>(v);
        return s >= lo ? std::optional(s) : std::nullopt;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        return v >= lo && v <= hi ? std::optional(v) : std::nullopt;
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (!std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<double> FiniteNumber(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    const double v = j.get<double>();
    return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

struct Refusal {
    std::string message;
};

// The field's value, or null when the request has none.
const Json* Field(const Json& request, const char* name) {
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
}

void ReadPeriod(const Json& r, Request& out) {
    const Json* ms = Field(r, "ms");
    if (!ms) throw Refusal{"period needs \"ms\": the sampling period in milliseconds"};
    const auto v = Whole(*ms, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    const auto period = v ? PeriodMs(*v) : std::nullopt;
    if (!period)
        throw Refusal{"\"ms\" must be a whole number from 1 to " + std::to_string(kMaxPeriodMs) + ", not " + ms->dump()};
    out.periodMs = static_cast<std::uint32_t>(*period);
}

void ReadTarget(const Json& r, Request& out) {
    const Json* path = Field(r, "path");
    if (!path) throw Refusal{"target needs \"path\": the sample file's name"};
    if (!path->is_string() || path->get_ref<const std::string&>().empty())
        throw Refusal{std::string("\"path\" must be a file name (a non-empty string), not ") +
                      (path->is_string() ? "an empty one" : KindOf(*path))};
    if (path->get_ref<const std::string&>().find('\0') != std::string::npos)
        throw Refusal{"\"path\" must not hold a NUL character"};
    out.path = path->get<std::string>();
}

void ReadLabel(const Json& r, Request& out) {
    const Json* label = Field(r, "label");
    if (!label || label->is_null()) return;
    if (!label->is_string()) throw Refusal{std::string("\"label\" must be a string or null, not ") + KindOf(*label)};
    const std::string& text = label->get_ref<const std::string&>();
    if (text.size() > kMaxLabelBytes)
        throw Refusal{"\"label\" must be at most " + std::to_string(kMaxLabelBytes) + " bytes of UTF-8, not " +
                      std::to_string(text.size())};
    // The text is UTF-8 by now (the parser refuses anything else): C0 and
    // C1 controls, and DEL, are the bytes 0x00-0x1F and 0x7F, and 0xC2
    // followed by 0x80-0x9F.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1)
            throw Refusal{"\"label\" must not hold control characters (a line break, a tab, ...)"};
    }
    out.label = text;
}

void ReadLines(const Json& r, Request& out) {
    const Json* lines = Field(r, "lines");
    if (!lines || lines->is_null()) return;
    const auto v = Whole(*lines, 1, kMaxLines);
    if (!v) throw Refusal{"\"lines\" must be a whole number from 1 to 9007199254740992, not " + lines->dump()};
    out.lines = v;
}

void ReadMarker(const Json& r, Request& out) {
    if (const Json* colour = Field(r, "colour"); colour && !colour->is_null()) {
        for (MarkerColour c : {MarkerColour::Red, MarkerColour::Green, MarkerColour::Blue, MarkerColour::White})
            if (colour->is_string() && colour->get_ref<const std::string&>() == MarkerColourName(c)) out.markerColour = c;
        if (!out.markerColour) throw Refusal{"\"colour\" must be \"red\", \"green\", \"blue\" or \"white\", not " + colour->dump()};
    }
    const Json* grid = Field(r, "grid");
    if (!grid) throw Refusal{"marker needs \"grid\": [x, y], the point in grid units"};
    std::optional<double> x, y;
    if (grid->is_array() && grid->size() == 2) {
        x = FiniteNumber((*grid)[0]);
        y = FiniteNumber((*grid)[1]);
    }
    if (!x || !y) throw Refusal{"\"grid\" must be [x, y], two numbers in grid units, not " + grid->dump()};
    if (std::fabs(*x) > kMaxGridUnits || std::fabs(*y) > kMaxGridUnits)
        throw Refusal{"\"grid\" " + grid->dump() + " lies far outside the window"};
    out.gridX = *x;
    out.gridY = *y;
}

// Shortens the JSON library's parse error to what a person needs.
std::string ParseErrorText(const nlohmann::json::exception& e) {
    std::string text = e.what();
    const std::size_t at = text.find("] ");
    if (text.rfind("[json.exception.", 0) == 0 && at != std::string::npos) text.erase(0, at + 2);
    return text;
}

}  // namespace

const char* CommandName(Command command) {
    for (const CommandInfo& c : kCommands)
        if (c.command == command) return c.name;
    return "?";
}

// ------------------------------------------------------------- 3. ParseRequest

// A member given twice would be read as its last value: a request says
// each once or is refused, as the sidecar's reader does.
std::variant<Request, RequestError> ParseRequest(std::string_view line) {
    if (NestsDeeperThan(line))
        return RequestError{std::nullopt, "nested deeper than " + std::to_string(kMaxJsonNesting) +
                                              " arrays and objects: not read"};
    Json r;
    std::vector<std::set<std::string>> members;  // of each object being read
    std::optional<std::string> repeated;
    const auto note = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) members.emplace_back();
        else if (event == Json::parse_event_t::object_end && !members.empty()) members.pop_back();
        else if (event == Json::parse_event_t::key && !members.empty() && !repeated &&
                 !members.back().insert(parsed.get<std::string>()).second)
            repeated = parsed.get<std::string>();
        return true;
    };
    try {
        r = Json::parse(line.begin(), line.end(), note);
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond what a double holds.
        return RequestError{std::nullopt, "not JSON: " + ParseErrorText(e)};
    }
    if (!r.is_object())
        return RequestError{std::nullopt, std::string("a request is a JSON object, not ") + KindOf(r)};
    Request out;
    if (repeated != "id")
        if (const Json* id = Field(r, "id")) out.id = *id;
    if (repeated)
        return RequestError{out.id, "member " + Json(*repeated).dump() + " given twice: each is given once"};
    try {
        const Json* cmd = Field(r, "cmd");
        if (!cmd) throw Refusal{"no \"cmd\": a request names its command, one of " + CommandList()};
        if (!cmd->is_string())
            throw Refusal{std::string("\"cmd\" must be a string, one of ") + CommandList() + ", not " + KindOf(*cmd)};
        const std::string& name = cmd->get_ref<const std::string&>();
        const CommandInfo* info = nullptr;
        for (const CommandInfo& c : kCommands)
            if (name == c.name) info = &c;
        if (!info) throw Refusal{"unknown cmd " + cmd->dump() + "; the commands are " + CommandList()};
        out.command = info->command;
        for (const auto& [key, value] : r.items()) {
            if (key == "cmd" || key == "id") continue;
            bool known = false;
            for (const char* f : info->fields) known = known || key == f;
            if (known) continue;
            std::string fields;
            for (const char* f : info->fields) fields += std::string(fields.empty() ? "" : ", ") + f;
            throw Refusal{"unknown field " + Json(key).dump() + " for " + name +
                          (fields.empty() ? std::string(", which takes none besides \"id\"")
                                          : "; its fields are " + fields + " (and \"id\")")};
        }
        switch (out.command) {
        case Command::Period: ReadPeriod(r, out); break;
        case Command::Target: ReadTarget(r, out); break;
        case Command::Start:
            ReadLabel(r, out);
            ReadLines(r, out);
            break;
        case Command::Event: ReadLabel(r, out); break;
        case Command::Marker: ReadMarker(r, out); break;
        default: break;
        }
    } catch (const Refusal& refusal) {
        return RequestError{out.id, refusal.message};
    }
    return out;
}

// ---------------------------------------------------- 4. replies and notifications

namespace {

std::string Line(const Json& j) {
    // Text the tool did not check (paths from the file system) may hold
    // bytes that are not UTF-8: replaced, never an exception.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string OkReply(const std::optional<Json>& id, const Json& fields) {
    Json j = Json::object();
    j["ok"] = true;
    for (const auto& [key, value] : fields.items()) j[key] = value;
    if (id) j["id"] = *id;
    return Line(j);
}

std::string ErrorReply(const std::optional<Json>& id, std::string_view message) {
    Json j = Json::object();
    j["ok"] = false;
    j["error"] = std::string(message);
    if (id) j["id"] = *id;
    return Line(j);
}

std::string TooLongReply(std::size_t limitBytes) {
    return ErrorReply(std::nullopt, "line longer than " + std::to_string(limitBytes) +
                                        " bytes: not read; the connection is closed");
}

std::string RecordingEndedNotice(std::int64_t recording, std::string_view reason, std::int64_t lineCount) {
    Json j = Json::object();
    j["event"] = "recording ended";
    j["recording"] = recording;
    j["reason"] = std::string(reason);
    j["lineCount"] = lineCount;
    return Line(j);
}

std::string ButtonNotice(std::int64_t recording, std::int64_t line, std::string_view button, bool down) {
    Json j = Json::object();
    j["event"] = "button";
    j["recording"] = recording;
    j["line"] = line;
    j["button"] = std::string(button);
    j["down"] = down;
    return Line(j);
}

}  // namespace qp::control
