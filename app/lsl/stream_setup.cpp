#include "app/lsl/stream_setup.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/common/grid_units.h"
#include "app/common/version.h"

namespace qp {

namespace {

using Json = nlohmann::ordered_json;  // the members in the order written

// FNV-1a, 64 bits: a short fixed-length name for a path of any length.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Labels, texts and paths may hold any bytes: invalid UTF-8 becomes U+FFFD
// rather than failing.
std::string Text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json OrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

std::string TrajectorySourceId(unsigned userId, std::string_view hostname, std::string_view key) {
    std::string host;
    for (char c : hostname)  // a hostname is letters, digits, '-' and '.'; anything else is left out
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
            host += c;
    char tail[48];
    std::snprintf(tail, sizeof tail, "-%u-%016llx", userId, static_cast<unsigned long long>(Fnv1a(key)));
    return std::string(QP_PROGRAM_NAME) + "@" + host + tail;
}

std::string EventsSourceId(const std::string& trajectorySourceId) { return trajectorySourceId + "-events"; }

lsl::StreamDescription TrajectoryStream(int periodMs, const std::string& sourceId) {
    lsl::StreamDescription d;
    d.name = QP_PROGRAM_NAME;
    d.type = "Mouse";
    d.channelCount = 3;
    d.format = lsl::ChannelFormat::Double64;
    d.nominalSrate = 1000.0 / (periodMs > 0 ? periodMs : 1);
    d.sourceId = sourceId;
    auto& channels = d.desc.AppendChild("channels");
    struct Channel {
        const char* label;
        const char* unit;
        const char* type;
    };
    for (const Channel& c : {Channel{"X", "grid", "PositionX"}, Channel{"Y", "grid", "PositionY"},
                             Channel{"Buttons", "none", "Buttons"}}) {
        auto& channel = channels.AppendChild("channel");
        channel.AppendChildValue("label", c.label);
        channel.AppendChildValue("unit", c.unit);
        channel.AppendChildValue("type", c.type);
    }
    // Grid units to client pixels, as the sidecar's Grid block says:
    // x = Origin.x + X * PixelsPerUnit, y = Origin.y - Y * PixelsPerUnit
    // (logical pixels; each recording's ClientOrigin, ScreenSize and Scale
    // are in its sidecar entry, as the window may move between recordings).
    auto& mapping = d.desc.AppendChild("mapping");
    auto& origin = mapping.AppendChild("origin");
    origin.AppendChildValue("x", std::to_string(kGridOriginX));
    origin.AppendChildValue("y", std::to_string(kGridOriginY));
    mapping.AppendChildValue("pixels_per_unit", std::to_string(kGridPixelsPerUnit));
    mapping.AppendChildValue("y_axis", "up");
    auto& acquisition = d.desc.AppendChild("acquisition");
    acquisition.AppendChildValue("software", QP_PROGRAM_NAME);
    acquisition.AppendChildValue("version", QP_VERSION);
    return d;
}

lsl::StreamDescription EventsStream(const std::string& sourceId) {
    lsl::StreamDescription d;
    d.name = std::string(QP_PROGRAM_NAME) + " events";
    d.type = "Markers";
    d.channelCount = 1;
    d.format = lsl::ChannelFormat::String;
    d.nominalSrate = 0;
    d.sourceId = sourceId;
    auto& channel = d.desc.AppendChild("channels").AppendChild("channel");
    channel.AppendChildValue("label", "Event");
    channel.AppendChildValue("type", "Markers");
    auto& acquisition = d.desc.AppendChild("acquisition");
    acquisition.AppendChildValue("software", QP_PROGRAM_NAME);
    acquisition.AppendChildValue("version", QP_VERSION);
    return d;
}

std::string StartEventText(int recording, const std::optional<std::string>& label, std::int64_t firstLine) {
    return Text(Json{{"event", "start"}, {"recording", recording}, {"label", OrNull(label)}, {"firstLine", firstLine}});
}

std::string StopEventText(int recording, std::string_view reason, std::int64_t lineCount) {
    return Text(Json{{"event", "stop"}, {"recording", recording}, {"reason", reason}, {"lineCount", lineCount}});
}

std::string NotedEventText(const std::optional<std::string>& label, std::optional<int> recording,
                           std::optional<std::int64_t> line) {
    return Text(Json{{"event", "event"},
                     {"label", OrNull(label)},
                     {"recording", recording ? Json(*recording) : Json(nullptr)},
                     {"line", line ? Json(*line) : Json(nullptr)}});
}

std::string MarkerEventText(std::string_view colour, double gridX, double gridY) {
    return Text(Json{{"event", "marker"}, {"colour", colour}, {"grid", {gridX, gridY}}});
}

std::string ButtonEventText(int recording, std::int64_t line, std::string_view button, bool down) {
    return Text(Json{{"event", "button"}, {"recording", recording}, {"line", line}, {"button", button}, {"down", down}});
}

}  // namespace qp
