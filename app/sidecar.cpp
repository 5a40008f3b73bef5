// The JSON sidecar: helpers, the JSON form of the document, loading with the
// test of whose file it is, and the journal fed by the dialog.
//
// Sections: helpers (path, UTF-8, time, line count, atomic write) / JSON form /
// load / journal.
#include "app/sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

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

// ---- Helpers ----------------------------------------------------------------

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

std::string FormatUtc(int64_t utcMs) {
    int64_t seconds = utcMs / 1000, millis = utcMs % 1000;
    if (millis < 0) { millis += 1000; --seconds; }
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(millis));
    return text;
}

std::optional<int64_t> ParseUtc(const std::string& text) {
    // Exactly the form FormatUtc writes: digits where it writes digits, each
    // field within its range, the day within its month.
    static constexpr char kForm[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != sizeof kForm - 1) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (kForm[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != kForm[i]) return std::nullopt;
    auto field = [&](size_t at, size_t digits) {
        int v = 0;
        for (size_t i = at; i < at + digits; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const int h = field(11, 2), mi = field(14, 2), s = field(17, 2), ms = field(20, 3);
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    struct tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return int64_t(timegm(&tm)) * 1000 + ms;
}

int64_t UtcMsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<int64_t> CountLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::optional<int64_t>(0) : std::nullopt;
    std::vector<char> buffer(1 << 20);
    int64_t lines = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ::close(fd); return std::nullopt; }
        if (n == 0) break;
        lines += std::count(buffer.data(), buffer.data() + n, '\n');
    }
    ::close(fd);
    return lines;
}

namespace {

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content,
                         std::string* error) {
    static std::atomic<unsigned> s_serial{0};
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = FileNameOf(path);
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = ErrnoText(what, err);
        return false;
    };

    // A hidden temporary name of our own in the same folder, so that the
    // rename stays on one file system and replaces path in one step.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + name + "." + std::to_string(::getpid()) + "." +
               std::to_string(s_serial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(temp, errno);
    }
    if (fd < 0) return fail(temp, EEXIST);

    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(temp, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(temp, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(path, err);
    }
    // The rename itself reaches the disk only with the folder.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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

// ---- Load (LoadSidecar is in sidecar_parse.cpp) ----------------------------------

bool RepairStaleRecording(SidecarDocument& doc, int64_t fileLines) {
    if (doc.recordings.empty()) return false;
    RecordingEntry& last = doc.recordings.back();
    if (last.stopReason != StopReasonText(StopReason::Recording)) return false;
    last.lineCount = std::max<int64_t>(0, fileLines - last.firstLine + 1);
    last.stopReason = StopReasonText(StopReason::Interrupted);
    return true;
}

// ---- Journal ------------------------------------------------------------------

SidecarJournal::SidecarJournal(std::string softwareVersion) : m_version(std::move(softwareVersion)) {}

void SidecarJournal::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        m_status = JournalStatus::NoTarget;
        m_recording = false;
        m_heldMarkers.clear();
    }
}

void SidecarJournal::SetProblem(JournalStatus status, std::string message) {
    m_status = status;
    if (!m_reported) {
        m_report = std::move(message);
        m_reported = true;
    }
}

RecordingEntry* SidecarJournal::Current() {
    if (m_status == JournalStatus::NoTarget || m_doc.recordings.empty()) return nullptr;
    return &m_doc.recordings.back();
}

int64_t SidecarJournal::CurrentFirstLine() const {
    if (m_status != JournalStatus::NoTarget && !m_doc.recordings.empty())
        return m_doc.recordings.back().firstLine;
    return m_linesBefore + 1;
}

JournalStatus SidecarJournal::Open(const std::string& targetPath,
                                   std::optional<int64_t> existingLines) {
    if (!m_enabled) return JournalStatus::NoTarget;
    if (m_recording) {
        EndRecording(StopReason::TargetChanged, Current() ? Current()->lineCount : 0);
        Save();
    }
    m_status = JournalStatus::NoTarget;
    m_report.reset();
    m_reported = false;
    m_doc = SidecarDocument{};
    m_sidecarPath = SidecarPathFor(targetPath);
    const std::string sampleName = FileNameOf(targetPath);
    const int64_t lines = existingLines ? *existingLines : CountLines(targetPath).value_or(0);
    m_linesBefore = lines;

    LoadedSidecar loaded = LoadSidecar(m_sidecarPath, sampleName);
    switch (loaded.state) {
    case SidecarState::Missing:
        break;
    case SidecarState::Ours:
        // A sidecar of ours beside an empty sample file describes lines that
        // are gone; it starts afresh.
        if (lines > 0) {
            m_doc = std::move(loaded.doc);
            RepairStaleRecording(m_doc, lines);
        }
        break;
    case SidecarState::TooLarge:
        m_heldMarkers.clear();
        SetProblem(JournalStatus::Foreign, "The sidecar " + ToValidUtf8(loaded.detail) +
                                               "; it is left alone and recording goes on without a sidecar.");
        return m_status;
    case SidecarState::Foreign:
    case SidecarState::Malformed:
    case SidecarState::Unreadable:
        m_heldMarkers.clear();
        SetProblem(JournalStatus::Foreign,
                   "The file " + ToValidUtf8(m_sidecarPath) +
                       " is not this tool's description of " + ToValidUtf8(sampleName) +
                       " and is left alone; recording goes on without a sidecar (" +
                       ToValidUtf8(loaded.detail) + ").");
        return m_status;
    }
    m_doc.softwareName = kSoftwareName;
    m_doc.softwareVersion = m_version;
    m_doc.sampleFile = ToValidUtf8(sampleName);
    m_status = JournalStatus::Ok;
    for (auto& m : m_heldMarkers) m_doc.markers.push_back(std::move(m));
    m_heldMarkers.clear();
    return Save();
}

void SidecarJournal::Close() {
    if (m_recording) {
        EndRecording(StopReason::Closed, Current() ? Current()->lineCount : 0);
        Save();
    }
    m_status = JournalStatus::NoTarget;
    m_doc = SidecarDocument{};
    m_sidecarPath.clear();
    m_linesBefore = 0;
    m_report.reset();
}

void SidecarJournal::BeginRecording(const RecordingStart& start) {
    if (!m_enabled || m_status == JournalStatus::NoTarget) return;
    if (m_recording) EndRecording(StopReason::Interrupted, Current()->lineCount);
    RecordingEntry r;
    r.startDateTime = FormatUtc(start.startUtcMs);
    r.samplingPeriodMs = std::max(1, start.periodMs);
    r.firstLine = m_linesBefore + 1;
    r.lineCount = 0;
    r.stopReason = StopReasonText(StopReason::Recording);
    r.screenSize = start.screenSize;
    r.clientOrigin = start.clientOrigin;
    m_doc.recordings.push_back(std::move(r));
    m_recording = true;
}

void SidecarJournal::UpdateLineCount(int64_t lineCount) {
    if (RecordingEntry* r = m_recording ? Current() : nullptr) r->lineCount = lineCount;
}

void SidecarJournal::UpdateTicks(const std::vector<LateRun>& lateRuns, const std::vector<SkippedTicks>& skips) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    if (!r) return;
    r->lateRuns = lateRuns;
    r->skippedTicks = skips;
}

void SidecarJournal::EndRecording(StopReason reason, int64_t lineCount) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    m_recording = false;
    if (!r) return;
    r->lineCount = lineCount;
    r->stopReason = StopReasonText(reason);
    m_linesBefore = r->firstLine + lineCount - 1;
}

void SidecarJournal::AddMarker(int64_t utcMs, MarkerColour colour, int clientX, int clientY) {
    if (!m_enabled) return;
    MarkerEntry m;
    m.dateTime = FormatUtc(utcMs);
    m.colour = MarkerColourName(colour);
    m.clientPixel = {clientX, clientY};
    // The samples' mapping: integer difference, then divided as a double.
    const GridBlock grid;
    m.grid = {double(clientX - grid.origin[0]) / double(grid.pixelsPerUnit),
              double(clientY - grid.origin[1]) / -double(grid.pixelsPerUnit)};
    if (m_status == JournalStatus::NoTarget)
        m_heldMarkers.push_back(std::move(m));
    else
        m_doc.markers.push_back(std::move(m));
}

JournalStatus SidecarJournal::Save() {
    if (!m_enabled || m_status == JournalStatus::NoTarget || m_status == JournalStatus::Foreign)
        return m_status;
    std::string error;
    if (WriteFileAtomically(m_sidecarPath, SidecarToJson(m_doc), &error)) {
        m_status = JournalStatus::Ok;
    } else {
        SetProblem(JournalStatus::Unwritable,
                   "The sidecar " + ToValidUtf8(m_sidecarPath) + " cannot be written (" +
                       ToValidUtf8(error) + "); recording goes on without it.");
    }
    return m_status;
}

std::optional<std::string> SidecarJournal::TakeReport() {
    std::optional<std::string> report;
    report.swap(m_report);
    return report;
}

}  // namespace qp
