// The sidecar's document: stop reasons as text, the sidecar's name, the JSON
// form of the document, and loading with the test of whose file it is.
//
// Sections: names / JSON form / load.
#include "app/sidecar_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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

// Readers: a missing key or a value of the wrong type throws the library's
// exception, which LoadSidecar turns into Malformed.
RecordingEntry RecordingFromJson(const Json& j) {
    RecordingEntry r;
    r.startDateTime = j.at("StartDateTime").get<std::string>();
    r.samplingPeriodMs = j.at("SamplingPeriodMs").get<int>();
    r.firstLine = j.at("FirstLine").get<int64_t>();
    r.lineCount = j.at("LineCount").get<int64_t>();
    r.stopReason = j.at("StopReason").get<std::string>();
    if (r.samplingPeriodMs < 1 || r.firstLine < 1 || r.lineCount < 0)
        throw std::out_of_range("SamplingPeriodMs, FirstLine or LineCount out of range");
    if (j.contains("LateRuns"))
        for (const auto& l : j.at("LateRuns"))
            r.lateRuns.push_back({l.at("FirstLine").get<int64_t>(), l.at("Count").get<int64_t>(),
                                  l.at("MaxLateMs").get<double>()});
    if (j.contains("SkippedTicks"))
        for (const auto& s : j.at("SkippedTicks"))
            r.skippedTicks.push_back({s.at("AfterLine").get<int64_t>(), s.at("Count").get<int64_t>()});
    if (j.contains("ScreenSize")) r.screenSize = j.at("ScreenSize").get<std::array<int, 2>>();
    if (j.contains("ClientOrigin")) r.clientOrigin = j.at("ClientOrigin").get<std::array<int, 2>>();
    return r;
}

MarkerEntry MarkerFromJson(const Json& j) {
    MarkerEntry m;
    m.dateTime = j.at("DateTime").get<std::string>();
    m.colour = j.at("Colour").get<std::string>();
    m.clientPixel = j.at("ClientPixel").get<std::array<int, 2>>();
    m.grid = j.at("Grid").get<std::array<double, 2>>();
    return m;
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
    Json recordings = Json::array(), markers = Json::array();
    for (const auto& r : doc.recordings) recordings.push_back(ToJson(r));
    for (const auto& m : doc.markers) markers.push_back(ToJson(m));
    j["Recordings"] = std::move(recordings);
    j["Markers"] = std::move(markers);
    // Text that is not valid UTF-8 (a path) is written with replacement
    // characters instead of failing.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// ---- Load -------------------------------------------------------------------

LoadedSidecar LoadSidecar(const std::string& sidecarPath, const std::string& sampleFileName) {
    LoadedSidecar out;
    struct stat st{};
    if (::stat(sidecarPath.c_str(), &st) != 0) {
        if (errno == ENOENT) return out;  // Missing
        out.state = SidecarState::Unreadable;
        out.detail = sidecarPath + ": " + std::strerror(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.state = SidecarState::Foreign;
        out.detail = sidecarPath + " is not a regular file";
        return out;
    }
    std::ifstream in(sidecarPath, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        // An empty file also ends up here: rdbuf() of nothing sets failbit.
        if (in && st.st_size == 0) {
            out.state = SidecarState::Foreign;
            out.detail = sidecarPath + " is empty, not JSON";
            return out;
        }
        out.state = SidecarState::Unreadable;
        out.detail = sidecarPath + ": cannot be read";
        return out;
    }
    const Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        out.state = SidecarState::Foreign;
        out.detail = sidecarPath + " is not a JSON object";
        return out;
    }
    const auto name = j.find("SoftwareName");
    const auto sample = j.find("SampleFile");
    if (name == j.end() || *name != kSoftwareName) {
        out.state = SidecarState::Foreign;
        out.detail = sidecarPath + " belongs to another program";
        return out;
    }
    if (sample == j.end() || *sample != ToValidUtf8(sampleFileName)) {
        out.state = SidecarState::Foreign;
        out.detail = sidecarPath + " describes another sample file";
        return out;
    }
    try {
        SidecarDocument& doc = out.doc;
        doc.softwareName = kSoftwareName;
        doc.softwareVersion = j.value("SoftwareVersion", std::string());
        doc.sampleFile = sample->get<std::string>();
        if (j.contains("Grid")) {
            const Json& g = j.at("Grid");
            doc.grid.clientRect = g.at("ClientRect").get<std::array<int, 4>>();
            doc.grid.origin = g.at("Origin").get<std::array<int, 2>>();
            doc.grid.pixelsPerUnit = g.at("PixelsPerUnit").get<int>();
        }
        for (const auto& r : j.at("Recordings")) doc.recordings.push_back(RecordingFromJson(r));
        if (j.contains("Markers"))
            for (const auto& m : j.at("Markers")) doc.markers.push_back(MarkerFromJson(m));
        out.state = SidecarState::Ours;
    } catch (const std::exception& e) {
        out.state = SidecarState::Malformed;
        out.doc = SidecarDocument{};
        out.detail = sidecarPath + ": " + e.what();
    }
    return out;
}

bool RepairStaleRecording(SidecarDocument& doc, int64_t fileLines) {
    if (doc.recordings.empty()) return false;
    RecordingEntry& last = doc.recordings.back();
    if (last.stopReason != StopReasonText(StopReason::Recording)) return false;
    last.lineCount = std::max<int64_t>(0, fileLines - last.firstLine + 1);
    last.stopReason = StopReasonText(StopReason::Interrupted);
    return true;
}

}  // namespace qp
