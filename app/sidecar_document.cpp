// The sidecar's document: stop reasons as text, the sidecar's name, the JSON
// form of the document, and loading with the test of whose file it is.
//
// Sections: names / JSON form / load.
#include "app/sidecar_document.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace qp {

using Json = nlohmann::ordered_json;  // keeps the keys in the order written

const char* StopReasonText(StopReason reason) {
    switch (reason) {
    case StopReason::Recording: return "recording";
    case StopReason::RightButton: return "right button";
    case StopReason::Closed: return "closed";
    case StopReason::Signal: return "signal";
    case StopReason::DisplayLost: return "display lost";
    case StopReason::WriteFailed: return "write failed";
    case StopReason::TargetChanged: return "target changed";
    case StopReason::PeriodChanged: return "period changed";
    case StopReason::Duration: return "duration";
    case StopReason::Interrupted: return "interrupted";
    case StopReason::Command: return "command";
    }
    return "interrupted";
}

// ---- Names ------------------------------------------------------------------

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SidecarPathFor(const std::string& targetPath) {
    const size_t nameStart = targetPath.find_last_of('/') + 1;  // npos + 1 == 0
    const size_t dot = targetPath.find_last_of('.');
    // An extension is a dot inside the name that does not start it
    // (".profile" has none).
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    std::string path = hasExtension ? targetPath.substr(0, dot) + ".json" : targetPath + ".json";
    if (path == targetPath) path = targetPath + ".json";
    return path;
}

std::string ToValidUtf8(const std::string& bytes) {
    // The JSON library's own repair, so that names compare equal with what
    // it writes.
    const std::string quoted = Json(bytes).dump(-1, ' ', false, Json::error_handler_t::replace);
    return Json::parse(quoted).get<std::string>();
}
// ---- JSON form ----------------------------------------------------------------

namespace {

Json ToJson(const RecordingEntry& r) {
    Json late = Json::array(), skipped = Json::array();
    for (const auto& l : r.lateRuns)
        late.push_back({{"FirstLine", l.firstLine}, {"Count", l.count}, {"MaxLateMs", l.maxLateMs}});
    for (const auto& s : r.skippedTicks)
        skipped.push_back({{"AfterLine", s.afterLine}, {"Count", s.count}});
    Json j;
    j["StartDateTime"] = r.startDateTime;
    j["SamplingPeriodMs"] = r.samplingPeriodMs;
    j["SamplingFrequency"] = r.SamplingFrequency();
    j["FirstLine"] = r.firstLine;
    j["LineCount"] = r.lineCount;
    j["StopReason"] = r.stopReason;
    j["Label"] = r.label ? Json(*r.label) : Json(nullptr);
    j["LateRuns"] = std::move(late);
    j["SkippedTicks"] = std::move(skipped);
    j["ScreenSize"] = r.screenSize;
    j["ClientOrigin"] = r.clientOrigin;
    return j;
}

Json ToJson(const MarkerEntry& m) {
    Json j;
    j["DateTime"] = m.dateTime;
    j["Colour"] = m.colour;
    j["ClientPixel"] = m.clientPixel;
    j["Grid"] = m.grid;
    return j;
}

Json ToJson(const EventEntry& e) {
    Json j;
    j["DateTime"] = e.dateTime;
    j["Recording"] = e.recording ? Json(*e.recording) : Json(nullptr);
    j["Line"] = e.line ? Json(*e.line) : Json(nullptr);
    j["Label"] = e.label ? Json(*e.label) : Json(nullptr);
    return j;
}

}  // namespace

std::string SidecarToJson(const SidecarDocument& doc) {
    Json j;
    j["SoftwareName"] = doc.softwareName;
    j["SoftwareVersion"] = doc.softwareVersion;
    j["SampleFile"] = doc.sampleFile;
    j["Columns"] = {"X", "Y"};
    j["X"] = {{"Description", "cursor x in grid units"},
              {"Units", "-1 at the grid's left edge, 1 at its right edge"}};
    j["Y"] = {{"Description", "cursor y in grid units"},
              {"Units", "-1 at the grid's bottom edge, 1 at its top edge (upward)"}};
    j["Grid"] = {{"ClientRect", doc.grid.clientRect},
                 {"Origin", doc.grid.origin},
                 {"PixelsPerUnit", doc.grid.pixelsPerUnit}};
    Json recordings = Json::array(), markers = Json::array(), events = Json::array();
    for (const auto& r : doc.recordings) recordings.push_back(ToJson(r));
    for (const auto& m : doc.markers) markers.push_back(ToJson(m));
    for (const auto& e : doc.events) events.push_back(ToJson(e));
    j["Recordings"] = std::move(recordings);
    j["Markers"] = std::move(markers);
    j["Events"] = std::move(events);
    // Text that is not valid UTF-8 (a path) is written with replacement
    // characters instead of failing.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// ---- Load (LoadSidecar is in sidecar_parse.cpp) ---------------------------

bool RepairStaleRecording(SidecarDocument& doc, int64_t fileLines) {
    if (doc.recordings.empty()) return false;
    RecordingEntry& last = doc.recordings.back();
    if (last.stopReason != StopReasonText(StopReason::Recording)) return false;
    last.lineCount = std::max<int64_t>(0, fileLines - last.firstLine + 1);
    last.stopReason = StopReasonText(StopReason::Interrupted);
    return true;
}

}  // namespace qp
