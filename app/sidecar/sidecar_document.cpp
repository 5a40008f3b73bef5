// The sidecar's document: stop reasons as text, the sidecar's name, the JSON
// form of the document, and loading with the test of whose file it is.
//
// Sections: names / JSON form / load.
#include "app/sidecar/sidecar_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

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

// A duration in milliseconds to the microsecond: the clock's figures carry
// binary noise past that (149.4299800000008) and nothing of meaning.
double ToMicrosecond(double ms) { return std::isfinite(ms) ? std::round(ms * 1000.0) / 1000.0 : ms; }

// The lists of late runs, skips, buttons and window moves are left null here: Write puts them in
// from the model.
Json ToJson(const RecordingEntry& r) {
    Json j;
    j["StartDateTime"] = r.startDateTime;
    j["SamplingPeriodMs"] = r.samplingPeriodMs;
    j["SamplingFrequency"] = r.SamplingFrequency();
    j["FirstLine"] = r.firstLine;
    j["LineCount"] = r.lineCount;
    j["StopReason"] = r.stopReason;
    j["Label"] = r.label ? Json(*r.label) : Json(nullptr);
    if (r.timing) {
        const TimingEntry& t = *r.timing;
        j["Timing"] = {{"ReadingsPerSecond", t.readingsPerSecond}, {"OnTimeShare", t.onTimeShare},
                       {"LateMsP50", ToMicrosecond(t.lateMsP50)},  {"LateMsP99", ToMicrosecond(t.lateMsP99)},
                       {"LateMsMax", ToMicrosecond(t.lateMsMax)},  {"QueryMsP99", ToMicrosecond(t.queryMsP99)},
                       {"Readings", t.readings},    {"LateRuns", t.lateRuns},
                       {"LateLines", t.lateLines},  {"Skips", t.skips},
                       {"SkippedTicks", t.skippedTicks}};
        if (r.buttonsAtStart) j["Timing"]["ButtonChanges"] = t.buttonChanges;
    }
    if (r.scheduling) {
        const SchedulingEntry& s = *r.scheduling;
        j["Scheduling"] = s.mode;
        if (!s.policy.empty()) j["SchedulingPolicy"] = s.policy;
        if (s.priority > 0) j["SchedulingPriority"] = s.priority;
        if (!s.via.empty()) j["SchedulingVia"] = s.via;
        if (!s.reason.empty()) j["SchedulingReason"] = s.reason;
    }
    if (r.lateRunsListed) j["LateRunsListed"] = *r.lateRunsListed;
    j["LateRuns"] = nullptr;
    if (r.skipsListed) j["SkipsListed"] = *r.skipsListed;
    j["SkippedTicks"] = nullptr;
    if (r.buttonsAtStart) {
        j["ButtonsAtStart"] = *r.buttonsAtStart;
        if (r.buttonsListed) j["ButtonsListed"] = *r.buttonsListed;
        j["Buttons"] = nullptr;
    }
    j["ScreenSize"] = r.screenSize;
    // An entry read without one keeps none: [0, 0] would put its lines on
    // the screen where they never were.
    if (r.clientOriginKnown) j["ClientOrigin"] = r.clientOrigin;
    if (r.windowMovesListed) j["WindowMovesListed"] = *r.windowMovesListed;
    j["WindowMoves"] = nullptr;
    j["Scale"] = r.scale;
    if (r.lsl)
        j["Lsl"] = {{"SourceId", r.lsl->sourceId},
                    {"FirstDeadlineLslTime", r.lsl->firstDeadlineLslTime},
                    {"DroppedSamples", r.lsl->droppedSamples}};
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

// ---- Writing: the library's indented form, but one line per late run and
// skip, written from the model without a tree (a long recording lists
// hundreds of thousands; the periodic save must stay short).

// A value as the library writes it; text that is not valid UTF-8 (a path)
// gets replacement characters instead of failing.
void Scalar(std::string& out, const Json& v) { out += v.dump(-1, ' ', false, Json::error_handler_t::replace); }

void Newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<size_t>(indent), ' ');
}

void Whole(std::string& out, int64_t v) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The shortest text that reads back as the same double, with ".0" on a
// whole one, as the library writes it.
void Decimal(std::string& out, double v) {
    char text[32];
    const std::string_view s(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, v).ptr - text));
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

template <class Item, class One>
void WriteList(std::string& out, const std::vector<Item>& list, int indent, One one) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        Newline(out, indent + 2);
        one(list[i]);
    }
    Newline(out, indent);
    out += ']';
}

// `entry`: the recording whose object this is (its lists come from it);
// `recordings`: at the root, the entries of "Recordings".
void Write(std::string& out, const Json& v, int indent, const RecordingEntry* entry,
           const std::vector<RecordingEntry>* recordings) {
    if (v.is_object() && !v.empty()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            Newline(out, indent + 2);
            Scalar(out, Json(it.key()));
            out += ": ";
            if (entry && it.key() == "LateRuns") {
                WriteList(out, entry->lateRuns, indent + 2, [&out](const LateRun& l) {
                    out += "{\"FirstLine\": ";
                    Whole(out, l.firstLine);
                    out += ", \"Count\": ";
                    Whole(out, l.count);
                    out += ", \"MaxLateMs\": ";
                    Decimal(out, ToMicrosecond(l.maxLateMs));
                    out += '}';
                });
            } else if (entry && it.key() == "SkippedTicks") {
                WriteList(out, entry->skippedTicks, indent + 2, [&out](const SkippedTicks& s) {
                    out += "{\"AfterLine\": ";
                    Whole(out, s.afterLine);
                    out += ", \"Count\": ";
                    Whole(out, s.count);
                    if (s.lslTime) {
                        out += ", \"LslTime\": ";
                        Decimal(out, *s.lslTime);
                    }
                    out += '}';
                });
            } else if (entry && it.key() == "Buttons") {
                WriteList(out, entry->buttons, indent + 2, [&out](const ButtonChange& b) {
                    out += "{\"Line\": ";
                    Whole(out, b.line);
                    out += ", \"Button\": \"";
                    out += ButtonName(b.button);
                    out += b.down ? "\", \"Down\": true}" : "\", \"Down\": false}";
                });
            } else if (entry && it.key() == "WindowMoves") {
                WriteList(out, entry->windowMoves, indent + 2, [&out](const WindowMove& m) {
                    out += "{\"Line\": ";
                    Whole(out, m.line);
                    out += ", \"ClientOrigin\": [";
                    Whole(out, m.clientOrigin[0]);
                    out += ", ";
                    Whole(out, m.clientOrigin[1]);
                    out += "]}";
                });
            } else if (recordings && it.key() == "Recordings") {
                WriteList(out, *recordings, indent + 2, [&](const RecordingEntry& r) {
                    Write(out, it.value()[static_cast<size_t>(&r - recordings->data())], indent + 4, &r, nullptr);
                });
            } else {
                Write(out, it.value(), indent + 2, nullptr, nullptr);
            }
        }
        Newline(out, indent);
        out += '}';
    } else if (v.is_array() && !v.empty()) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ',';
            Newline(out, indent + 2);
            Write(out, v[i], indent + 2, nullptr, nullptr);
        }
        Newline(out, indent);
        out += ']';
    } else {
        Scalar(out, v);
    }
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
    std::string out;
    size_t listed = 0;
    for (const auto& r : doc.recordings) listed += r.lateRuns.size() + r.skippedTicks.size() + r.buttons.size() + r.windowMoves.size();
    out.reserve(4096 + 64 * listed);
    Write(out, j, 0, nullptr, &doc.recordings);
    out += '\n';
    return out;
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
