// The Motion-BIDS export: the texts of a run, the dataset's shared tables,
// a plan of every file to write made before the first write, and the writing.
//
// Sections: labels and names / events / texts of a run / dataset tables and
// texts / reading the recordings / the plan / writing / RunBidsExport.
#include "app/analysis/bids_export.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/analysis/measures.h"
#include "app/analysis/sample_reader.h"
#include "app/common/utc_time.h"
#include "app/common/version.h"
#include "app/sidecar/sidecar_document.h"
#include "platform/file/replace_file.h"

namespace qp {

namespace fs = std::filesystem;

// ---- Labels and names ------------------------------------------------------------

bool IsBidsLabel(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

namespace {

constexpr const char* kTrackingSystem = "cursor";
constexpr const char* kBidsVersion = "1.9.0";

// Where the runs of a subject (and session) go, relative to the dataset.
struct RunPlace {
    std::string subject, task;
    std::optional<std::string> session;

    // "sub-L" or "sub-L/ses-S"
    std::string Folder() const { return "sub-" + subject + (session ? "/ses-" + *session : ""); }
    // "sub-L" or "sub-L_ses-S"
    std::string Prefix() const { return "sub-" + subject + (session ? "_ses-" + *session : ""); }
    // The start of every file name of the task: "sub-L[_ses-S]_task-T_"
    std::string TaskPrefix() const { return Prefix() + "_task-" + task + "_"; }
    std::string RunName(int run) const {
        return TaskPrefix() + "tracksys-" + kTrackingSystem + "_run-" + std::to_string(run);
    }
    std::string ScansFile() const { return Folder() + "/" + Prefix() + "_scans.tsv"; }
    std::string ScansJsonFile() const { return Folder() + "/" + Prefix() + "_scans.json"; }
};

// The run files of one run, by suffix.
constexpr const char* kRunSuffixes[] = {"_motion.tsv", "_channels.tsv", "_motion.json", "_events.tsv",
                                        "_events.json"};

// The run number in a file name that starts with the task's prefix
// ("..._run-12_motion.tsv" -> 12), or none.
std::optional<int> RunNumberOf(const std::string& name, const std::string& taskPrefix) {
    if (name.compare(0, taskPrefix.size(), taskPrefix) != 0) return std::nullopt;
    const size_t at = name.find("_run-", taskPrefix.size() - 1);
    if (at == std::string::npos) return std::nullopt;
    const char* begin = name.data() + at + 5;
    const char* end = name.data() + name.size();
    int run = 0;
    const auto [stop, ec] = std::from_chars(begin, end, run);
    if (ec != std::errc() || stop == begin || (stop != end && *stop != '_' && *stop != '.')) return std::nullopt;
    return run;
}

// The next run number free for the place's subject, session and task: one
// past the largest in any file of its datatype folders (1 when none).
int64_t NextFreeRun(const std::string& dir, const RunPlace& place) {
    int64_t largest = 0;
    std::error_code ec;
    const fs::path folder = fs::path(dir) / place.Folder();
    for (const auto& datatype : fs::directory_iterator(folder, ec)) {
        std::error_code inner;
        if (!datatype.is_directory(inner)) continue;
        for (const auto& entry : fs::directory_iterator(datatype.path(), inner))
            if (auto run = RunNumberOf(entry.path().filename().string(), place.TaskPrefix()))
                largest = std::max<int64_t>(largest, *run);
    }
    return largest + 1;
}

}  // namespace

// ---- Events ----------------------------------------------------------------------

std::vector<BidsEvent> RunEvents(std::span<const BidsNote> notes, int number, int64_t startUtcMs,
                                 int64_t endUtcMs, std::optional<int64_t> previousEndUtcMs) {
    std::vector<BidsEvent> events;
    for (const BidsNote& note : notes) {
        const bool inRun = note.trialType == "marker"
                               ? note.utcMs < endUtcMs && (!previousEndUtcMs || note.utcMs >= *previousEndUtcMs)
                               : note.recording == number;
        if (inRun) events.push_back({double(note.utcMs - startUtcMs) / 1000.0, note.trialType, note.value});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const BidsEvent& a, const BidsEvent& b) { return a.onsetS < b.onsetS; });
    return events;
}

namespace {

// A text as one TSV cell: tabs and line ends as spaces, "n/a" when empty.
std::string TsvCell(std::string_view text) {
    std::string cell(text);
    std::replace_if(cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return cell.empty() ? "n/a" : cell;
}

}  // namespace

std::string BidsEventsTsv(std::span<const BidsEvent> events) {
    std::string tsv = "onset\tduration\ttrial_type\tvalue\n";
    for (const BidsEvent& e : events) {
        AppendCsvNumber(tsv, e.onsetS);
        tsv += "\t0\t";
        tsv += TsvCell(e.trialType);
        tsv += '\t';
        tsv += TsvCell(ToValidUtf8(e.value));
        tsv += '\n';
    }
    return tsv;
}

// ---- Texts of a run ------------------------------------------------------------------

namespace {

// A JSON string literal, escaped.
std::string JsonText(const std::string& text) {
    return nlohmann::json(ToValidUtf8(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonNumber(double v) {
    std::string text;
    AppendCsvNumber(text, v);
    return text;
}

// "X<TAB>Y<TAB>latency<TAB>buttons" per line: x and y with six decimals as
// the sample file writes them, the latency in seconds as the CSV prints
// numbers, the buttons' mask (n/a where the sidecar does not say: empty).
// In pixels x and y are printed as frames.h prints them.
std::string MotionTsv(std::span<const SamplePoint> points, std::span<const double> timesMs,
                      std::span<const unsigned> buttons, bool pixels) {
    std::string tsv;
    tsv.reserve(points.size() * 34);
    char text[64];
    for (size_t i = 0; i < points.size(); ++i) {
        if (pixels) {
            AppendFrameNumber(tsv, points[i].x);
            tsv += '\t';
            AppendFrameNumber(tsv, points[i].y);
            tsv += '\t';
        } else {
            char* end = std::to_chars(text, text + sizeof text, points[i].x, std::chars_format::fixed, 6).ptr;
            *end++ = '\t';
            end = std::to_chars(end, text + sizeof text, points[i].y, std::chars_format::fixed, 6).ptr;
            *end++ = '\t';
            tsv.append(text, end);
        }
        AppendCsvNumber(tsv, timesMs[i] / 1000.0);
        tsv += '\t';
        if (buttons.empty()) tsv += "n/a";
        else tsv += char('0' + buttons[i]);
        tsv += '\n';
    }
    return tsv;
}

// A row of the events file for each listed button change, at its line's time.
std::vector<BidsEvent> ButtonEvents(const SampleRecording& rec) {
    std::vector<BidsEvent> events;
    if (!rec.entry) return events;
    for (const ButtonChange& b : rec.entry->buttons) {
        const int64_t at = b.line - rec.firstLine;
        if (at < 0 || at >= rec.Lines()) continue;  // the reader checked; an entry cut short by a repair
        events.push_back({rec.timesMs[size_t(at)] / 1000.0, b.down ? "button press" : "button release",
                          ButtonName(b.button)});
    }
    return events;
}

// The position channels' rows in a frame.
std::string PositionChannels(const GridBlock& grid, Units units) {
    if (units == Units::Grid) {
        const std::string across = std::to_string(2 * grid.pixelsPerUnit) + " pixels across";
        return "cursor_x\tx\tPOS\tcursor\tn/a\tcursor x in grid units: -1 at the grid's left edge, 1 at its right "
               "edge, " + across + "\n"
               "cursor_y\ty\tPOS\tcursor\tn/a\tcursor y in grid units: -1 at the grid's bottom edge, 1 at its top "
               "edge (upward), " + across + "\n";
    }
    const std::string frame = units == Units::Window
                                  ? "device pixels of the recording tool's window (client area), from its top-left corner"
                                  : "device pixels of the screen, from its top-left corner";
    return "cursor_x\tx\tPOS\tcursor\tpx\tcursor x in " + frame + ", growing rightward\n"
           "cursor_y\ty\tPOS\tcursor\tpx\tcursor y in " + frame + ", growing downward\n";
}

std::string ChannelsTsv(const GridBlock& grid, Units units) {
    return "name\tcomponent\ttype\ttracked_point\tunits\tdescription\n" + PositionChannels(grid, units) +
           "latency\tn/a\tLATENCY\tcursor\ts\tseconds from the run's first deadline (acq_time in the scans "
           "file); ticks that were skipped have no row\n"
           "buttons\tn/a\tMISC\tcursor\tn/a\tmouse buttons held at the row's reading, a sum of 1 left, 2 middle, "
           "4 right (logical buttons as the desktop maps them); n/a where the recording did not keep them\n";
}

// What the motion sidecar says of one run.
struct RunFigures {
    std::string task;
    int periodMs = 1;
    double effectiveHz = 0.0;
    double durationS = 0.0;
};

std::string MotionJson(const RunFigures& f) {
    const std::pair<const char*, std::string> fields[] = {
        {"TaskName", JsonText(f.task)},
        {"SamplingFrequency", JsonNumber(1000.0 / f.periodMs)},
        {"SamplingFrequencyEffective", JsonNumber(f.effectiveHz)},
        {"TrackingSystemName", JsonText(std::string("mouse cursor sampled by ") + kSoftwareName)},
        {"RecordingDuration", JsonNumber(f.durationS)},
        {"MotionChannelCount", "4"},
        {"POSChannelCount", "2"},
        {"LATENCYChannelCount", "1"},
        {"MISCChannelCount", "1"},
        {"TrackedPointsCount", "1"},
        {"MissingValues", JsonText("n/a")},
        {"SoftwareVersions", JsonText(std::string(kSoftwareName) + " " + kDefaultSoftwareVersion)},
    };
    std::string json = "{\n";
    for (size_t i = 0; i < std::size(fields); ++i) {
        json += std::string("  \"") + fields[i].first + "\": " + fields[i].second;
        json += i + 1 < std::size(fields) ? ",\n" : "\n";
    }
    return json + "}\n";
}

// The columns of a session's _scans.tsv the export fills.
std::string ScansJson() {
    return "{\n"
           "  \"filename\": {\"Description\": \"the run's motion file, relative to this folder\"},\n"
           "  \"acq_time\": {\"Description\": \"the run's first sampling deadline, UTC\"},\n"
           "  \"label\": {\"Description\": \"the label the recording was started with (n/a: none)\"}\n"
           "}\n";
}

std::string EventsJson() {
    return "{\n"
           "  \"onset\": {\"Description\": \"time from the run's first deadline (negative before it)\", "
           "\"Units\": \"s\"},\n"
           "  \"duration\": {\"Description\": \"a marker or event is a moment\", \"Units\": \"s\"},\n"
           "  \"trial_type\": {\"Description\": \"what the row notes\", \"Levels\": {"
           "\"marker\": \"a target marker placed on the grid\", "
           "\"event\": \"an event sent to the tool during the run\", "
           "\"button press\": \"a mouse button seen down at the row's line, up at the line before\", "
           "\"button release\": \"a mouse button seen up at the row's line, down at the line before\"}},\n"
           "  \"value\": {\"Description\": \"a marker's colour (red, green, blue, white); an event's label; "
           "a button's name (left, middle, right)\"}\n"
           "}\n";
}

// ---- Dataset tables and texts -------------------------------------------------------

// A TSV table: a header and rows of cells.
struct TsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    static TsvTable Parse(std::string_view text) {
        TsvTable t;
        bool first = true;
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::vector<std::string> cells;
            for (size_t at = 0;;) {
                const size_t tab = line.find('\t', at);
                cells.emplace_back(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at));
                if (tab == std::string_view::npos) break;
                at = tab + 1;
            }
            (first ? t.header : t.rows.emplace_back()) = std::move(cells);
            first = false;
        }
        return t;
    }
    // The column's index; a missing one is added, "n/a" in every row.
    size_t Column(const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        if (at != header.end()) return size_t(at - header.begin());
        for (auto& row : rows) row.resize(header.size(), "n/a");
        header.push_back(name);
        for (auto& row : rows) row.push_back("n/a");
        return header.size() - 1;
    }
    // A row with the given cells, "n/a" in the others.
    void Add(const std::map<size_t, std::string>& cells) {
        std::vector<std::string> row(header.size(), "n/a");
        for (const auto& [column, text] : cells) row[column] = text;
        rows.push_back(std::move(row));
    }
    std::string Text() const {
        std::string text;
        auto line = [&](const std::vector<std::string>& cells) {
            for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
            text += '\n';
        };
        line(header);
        for (const auto& row : rows) line(row);
        return text;
    }
};

std::string DatasetDescription() {
    return std::string("{\n") +
           "  \"Name\": \"Mouse-cursor trajectories\",\n"
           "  \"BIDSVersion\": \"" + kBidsVersion + "\",\n"
           "  \"DatasetType\": \"raw\",\n"
           "  \"GeneratedBy\": [{\"Name\": " + JsonText(kSoftwareName) + ", \"Version\": " +
           JsonText(kDefaultSoftwareVersion) + "}]\n"
           "}\n";
}

std::string DatasetReadme(const GridBlock& grid) {
    const auto& r = grid.clientRect;
    const int ppu = grid.pixelsPerUnit;
    std::ostringstream s;
    s << "Mouse-cursor trajectories recorded with " << kSoftwareName << " and exported in the\n"
         "Motion-BIDS layout (the motion datatype of BIDS " << kBidsVersion << ").\n\n"
         "Each run is one recording. The tool sampled the mouse cursor once per period\n"
         "(SamplingFrequency in the run's _motion.json) at absolute deadlines and wrote\n"
         "one row per tick. A run's _motion.tsv has no header and four columns, in the\n"
         "order its _channels.tsv lists them: cursor_x and cursor_y, the cursor's position\n"
         "in grid units (or in device pixels of the tool's window or of the screen where\n"
         "the run's _channels.tsv gives the units px and says which), latency, the row's\n"
         "time in seconds from the run's first\n"
         "deadline (acq_time in the _scans.tsv, UTC), and buttons, the mouse buttons held\n"
         "at the row's reading (1 left, 2 middle, 4 right, summed). Ticks the tool had to skip (a\n"
         "suspended machine, a long stall) have no rows: the latency column shows the gap.\n"
         "SamplingFrequencyEffective is the rows over the time they span, or the readings\n"
         "per second the tool measured where its recording states them.\n\n"
         "Grid geometry: positions are in units of the " << r[2] << " x " << r[3] << " pixel grid picture\n"
         "shown in the tool's window, covering the window's client-area pixels (" << r[0] << ", " << r[1] << ")\n"
         "to (" << r[0] + r[2] << ", " << r[1] + r[3] << "). Client pixel (" << grid.origin[0] << ", "
      << grid.origin[1] << ") is (0, 0) and " << ppu << " pixels make one\n"
         "unit: x is -1 at the grid's left edge and 1 at its right edge, y is -1 at its\n"
         "bottom edge and 1 at its top edge (y grows upward). Positions outside the\n"
         "picture are recorded as they are, beyond -1..1. Values have six decimals.\n\n"
         "Events: a run's _events.tsv lists the target markers placed on the grid since\n"
         "the previous recording ended and during the run (trial_type marker, value its\n"
         "colour) and the events sent to the tool during the run (trial_type event, value\n"
         "its label), and each press and release of a mouse button seen during the run\n"
         "(trial_type button press or button release, value the button), with onsets in\n"
         "seconds from the run's first deadline, negative before it. A run without any\n"
         "has no events file.\n";
    return s.str();
}

// ---- Reading existing dataset files -------------------------------------------------

// A dataset file's text, or none when it does not exist. Anything but a
// regular file is an error, as is a file that cannot be read.
struct ExistingFile {
    bool present = false;
    std::string text;
    std::string error;  // set when it cannot be used
};

ExistingFile ReadExisting(const std::string& path) {
    ExistingFile f;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) f.error = ToValidUtf8(path) + ": " + std::strerror(errno);
        return f;
    }
    f.present = true;
    if (!S_ISREG(st.st_mode)) {
        f.error = ToValidUtf8(path) + " is not a regular file";
        return f;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || (st.st_size > 0 && !(text << in.rdbuf()))) {
        f.error = ToValidUtf8(path) + ": cannot be read";
        return f;
    }
    f.text = text.str();
    return f;
}

}  // namespace

// ---- Reading the recordings -----------------------------------------------------------

namespace {

// One recording of the file, as the export needs it.
struct ExportRecording {
    int number = 1;
    int periodMs = 1;
    int64_t lines = 0;
    double lastTimeMs = 0.0;
    std::optional<int64_t> startUtcMs;   // its first deadline, from the sidecar
    std::string acqTime = "n/a";
    std::string label = "n/a";           // its sidecar entry's, as one TSV cell
    std::optional<double> readingsPerSecond;
    std::string motionTsv;               // only for the recordings exported
    std::vector<BidsEvent> buttonEvents;  // likewise
};

struct ExportInput {
    std::vector<ExportRecording> recordings;  // every recording of the file
    std::vector<BidsNote> notes;
    GridBlock grid;
};

struct Failure {
    int exitCode = 1;
    std::string message;
};

// Reads the file through the sample reader; the motion rows are made
// only for the recording asked for (all without one).
std::variant<ExportInput, Failure> ReadInput(const BidsExportOptions& o) {
    ExportInput input;
    int count = 0;
    std::optional<std::string> refused;  // the first recording the frame cannot take
    auto read = ForEachRecording(o.file, o.periodMs, [&](const SampleRecording& rec) {
        ExportRecording r;
        r.number = ++count;
        r.periodMs = rec.periodMs;
        r.lines = rec.Lines();
        r.lastTimeMs = rec.timesMs.empty() ? 0.0 : rec.timesMs.back();
        if ((!o.recording || *o.recording == r.number) && !refused) {
            const bool known = rec.entry && rec.entry->buttonsAtStart;
            auto frame = FrameMapping::For(rec, o.units, ToValidUtf8(FileNameOf(o.file)));
            if (auto* why = std::get_if<std::string>(&frame)) refused = *why;
            const bool pixels = o.units != Units::Grid && !refused;
            r.motionTsv = MotionTsv(pixels ? std::get<FrameMapping>(frame).MapAll(rec.points, rec.firstLine)
                                           : rec.points,
                                    rec.timesMs, known ? LineButtons(rec) : std::vector<unsigned>{}, pixels);
            r.buttonEvents = ButtonEvents(rec);
        }
        if (rec.entry) {
            r.startUtcMs = ParseUtc(rec.entry->startDateTime);
            if (rec.entry->timing) r.readingsPerSecond = rec.entry->timing->readingsPerSecond;
            if (r.startUtcMs) r.acqTime = FormatUtc(*r.startUtcMs);
            if (rec.entry->label) r.label = TsvCell(ToValidUtf8(*rec.entry->label));
        }
        input.recordings.push_back(std::move(r));
    });
    if (const auto* failure = std::get_if<FileReadError>(&read))
        return Failure{failure->exitCode, failure->message};
    if (refused) return Failure{1, *refused};
    // The grid and the control channel's events, from the sidecar the
    // reader has accepted.
    const LoadedSidecar sidecar = LoadSidecar(SidecarPathFor(o.file), FileNameOf(o.file));
    if (sidecar.state == SidecarState::Ours) input.grid = sidecar.doc.grid;
    for (const MarkerEntry& m : std::get<std::vector<MarkerEntry>>(read))
        if (auto at = ParseUtc(m.dateTime)) input.notes.push_back({*at, "marker", m.colour, std::nullopt});
    if (sidecar.state == SidecarState::Ours)
        for (const EventEntry& e : sidecar.doc.events)
            if (auto at = ParseUtc(e.dateTime)) input.notes.push_back({*at, "event", e.label.value_or(""), e.recording});
    if (o.recording && *o.recording > count)
        return Failure{2, "recording " + std::to_string(*o.recording) + " is not in " + ToValidUtf8(o.file) +
                              ": it holds " + std::to_string(count) + (count == 1 ? " recording" : " recordings")};
    return input;
}

// ---- The plan ---------------------------------------------------------------------------

struct PlannedFile {
    std::string path;     // relative to the dataset
    std::string content;
};

// The files are written in groups: one per run, then the dataset's tables
// and texts. A group's files are all written to temporary files first and
// renamed only when every one of them was written whole, so a full disk
// never leaves a run with some of its files.
struct Plan {
    std::vector<std::string> folders;                 // relative, made in order
    std::vector<std::vector<PlannedFile>> groups;     // written in order
    std::vector<std::string> staleFiles;  // run files of replaced runs that the new run has not
    std::vector<std::string> runFiles;    // the motion files, to print
    std::vector<std::string> notes;       // recordings left out
};

// When a recording ended: its last line's deadline plus a period (none
// without a start, or past any date a clock gives).
std::optional<int64_t> EndUtcMs(const ExportRecording& r) {
    if (!r.startUtcMs) return std::nullopt;
    const double end = double(*r.startUtcMs) + r.lastTimeMs + r.periodMs;
    if (!(end < 1e15)) return std::nullopt;
    return int64_t(end);
}

// A refusal when `name` is longer than a file name may be (NAME_MAX bytes).
std::optional<std::string> TooLong(const std::string& name) {
    if (name.size() <= NAME_MAX) return std::nullopt;
    return "the labels make the name " + ToValidUtf8(name.substr(0, 40)) + "... " + std::to_string(name.size()) +
           " bytes long, longer than a file name may be (" + std::to_string(NAME_MAX) + "): choose shorter labels";
}

// Whether `inner` lies in `outer` (both absolute and without links).
bool Within(const fs::path& outer, const fs::path& inner) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// The first symbolic link on the way to `rel` in the dataset `dir` (a
// folder's or the file's own) that leads out of the dataset, if any.
std::optional<std::string> LinkOutOf(const std::string& dir, const std::string& rel) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    if (ec) return std::nullopt;  // nothing there yet to lead anywhere
    fs::path at = dir;
    for (const fs::path& part : fs::path(rel)) {
        if (part.empty()) continue;
        at /= part;
        std::error_code lec;
        if (!fs::is_symlink(fs::symlink_status(at, lec))) {
            if (lec || !fs::exists(fs::symlink_status(at, lec))) return std::nullopt;  // the rest is made by us
            continue;
        }
        std::error_code cec;
        const fs::path target = fs::weakly_canonical(fs::absolute(at, cec), cec);
        if (cec || !Within(root, target)) return at.string();
    }
    return std::nullopt;
}

// Everything to write, or why nothing may be written.
std::variant<Plan, Failure> MakePlan(const BidsExportOptions& o, ExportInput& input) {
    const RunPlace place{o.subject, o.task, o.session};
    const std::string dir = o.dir;
    Plan plan;

    // Names a file system cannot hold are refused before anything is looked
    // up under them.
    for (const std::string& name : {"sub-" + o.subject, o.session ? "ses-" + *o.session : std::string(),
                                    place.Prefix() + "_scans.json"})
        if (auto refused = TooLong(name)) return Failure{2, *refused};

    struct stat st{};
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return Failure{1, ToValidUtf8(dir) + " is not a folder"};

    int64_t run = o.firstRun ? *o.firstRun : NextFreeRun(dir, place);
    const std::string motionFolder = place.Folder() + "/motion";
    ExistingFile scansFile = ReadExisting(dir + "/" + place.ScansFile());
    if (!scansFile.error.empty()) return Failure{1, scansFile.error};
    TsvTable scans = scansFile.present ? TsvTable::Parse(scansFile.text) : TsvTable{{"filename", "acq_time"}, {}};
    const size_t filenameColumn = scans.Column("filename");
    const size_t acqTimeColumn = scans.Column("acq_time");
    const size_t labelColumn = scans.Column("label");

    std::optional<int64_t> previousEnd;
    for (ExportRecording& r : input.recordings) {
        const std::optional<int64_t> end = EndUtcMs(r);
        const std::optional<int64_t> before = previousEnd;
        if (end) previousEnd = end;
        if (o.recording && *o.recording != r.number) continue;
        if (r.lines == 0) {
            plan.notes.push_back("recording " + std::to_string(r.number) + " of " + ToValidUtf8(FileNameOf(o.file)) +
                                 " has no lines; left out");
            continue;
        }
        if (run > INT_MAX)
            return Failure{o.firstRun ? 2 : 1,
                           "recording " + std::to_string(r.number) + " would be run " + std::to_string(run) +
                               ", past the largest run number, " + std::to_string(INT_MAX) +
                               (o.firstRun ? ": choose a smaller --first-run"
                                           : ": the dataset's runs of this task already reach it; choose "
                                             "another task or dataset")};
        if (auto refused = TooLong(place.RunName(static_cast<int>(run)) + "_channels.tsv"))
            return Failure{2, *refused};
        const std::string name = motionFolder + "/" + place.RunName(static_cast<int>(run));
        for (const char* suffix : kRunSuffixes) {
            if (::lstat((dir + "/" + name + suffix).c_str(), &st) == 0 && !o.force)
                return Failure{1, ToValidUtf8(dir + "/" + name + suffix) +
                                      " exists: choose another run with --first-run, or replace it with --force"};
        }
        const double spanS = (r.lastTimeMs + r.periodMs) / 1000.0;
        const RunFigures figures{o.task, r.periodMs, r.readingsPerSecond.value_or(double(r.lines) / spanS), spanS};
        std::vector<PlannedFile>& group = plan.groups.emplace_back();
        group.push_back({name + "_motion.tsv", std::move(r.motionTsv)});
        group.push_back({name + "_channels.tsv", ChannelsTsv(input.grid, o.units)});
        group.push_back({name + "_motion.json", MotionJson(figures)});
        std::vector<BidsEvent> events =
            r.startUtcMs ? RunEvents(input.notes, r.number, *r.startUtcMs, *end, before) : std::vector<BidsEvent>{};
        events.insert(events.end(), r.buttonEvents.begin(), r.buttonEvents.end());
        std::stable_sort(events.begin(), events.end(),
                         [](const BidsEvent& a, const BidsEvent& b) { return a.onsetS < b.onsetS; });
        if (!events.empty()) {
            group.push_back({name + "_events.tsv", BidsEventsTsv(events)});
            group.push_back({name + "_events.json", EventsJson()});
        } else {
            plan.staleFiles.push_back(name + "_events.tsv");
            plan.staleFiles.push_back(name + "_events.json");
        }
        // The scans row of this run: a replaced run's old row goes.
        const std::string scanName = "motion/" + place.RunName(static_cast<int>(run)) + "_motion.tsv";
        std::erase_if(scans.rows, [&](const std::vector<std::string>& row) {
            return filenameColumn < row.size() && row[filenameColumn] == scanName;
        });
        scans.Add({{filenameColumn, scanName}, {acqTimeColumn, r.acqTime}, {labelColumn, r.label}});
        plan.runFiles.push_back(name + "_motion.tsv");
        ++run;
    }
    if (plan.runFiles.empty())
        return Failure{1, ToValidUtf8(o.file) + " holds no recording with lines to export"};
    std::vector<PlannedFile>& shared = plan.groups.emplace_back();
    shared.push_back({place.ScansFile(), scans.Text()});

    ExistingFile participantsFile = ReadExisting(dir + "/participants.tsv");
    if (!participantsFile.error.empty()) return Failure{1, participantsFile.error};
    TsvTable participants =
        participantsFile.present ? TsvTable::Parse(participantsFile.text) : TsvTable{{"participant_id"}, {}};
    const size_t idColumn = participants.Column("participant_id");
    const std::string id = "sub-" + o.subject;
    if (std::none_of(participants.rows.begin(), participants.rows.end(),
                     [&](const auto& row) { return idColumn < row.size() && row[idColumn] == id; })) {
        participants.Add({{idColumn, id}});
        shared.push_back({"participants.tsv", participants.Text()});
    }
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"dataset_description.json",
                                                                             DatasetDescription()},
                                        {"README", DatasetReadme(input.grid)},
                                        {place.ScansJsonFile(), ScansJson()}}) {
        const ExistingFile existing = ReadExisting(dir + "/" + name);
        if (!existing.present) shared.push_back({name, content});
    }
    plan.folders = {"", "sub-" + o.subject, place.Folder(), motionFolder};

    // Nothing is read or written through a symbolic link that leads out of
    // the dataset: its folders, its tables and the runs' files.
    std::vector<std::string> touched = plan.folders;
    touched.push_back("participants.tsv");
    for (const auto& group : plan.groups)
        for (const PlannedFile& f : group) touched.push_back(f.path);
    touched.insert(touched.end(), plan.staleFiles.begin(), plan.staleFiles.end());
    for (const std::string& rel : touched)
        if (auto link = LinkOutOf(dir, rel))
            return Failure{1, ToValidUtf8(*link) + " is a symbolic link leading out of " + ToValidUtf8(dir) +
                                  ": the export writes nothing outside the dataset"};
    return plan;
}

// ---- Writing --------------------------------------------------------------------------------

// One file of the export written whole beside its place under a temporary
// name, waiting to be renamed into place.
struct StagedFile {
    std::string temp, path;
};

std::string Errno(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// Writes `content` to a new temporary file in the folder of `path` (so that
// a folder the export cannot write fails here, before anything is in
// place), synced, with the mode the file in place has or a new file gets.
std::optional<std::string> Stage(const std::string& path, const std::string& content, StagedFile& staged) {
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string temp = folder + "/.quillPath1_v1-export-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Errno(folder, errno);
    staged.temp = temp;
    staged.path = path;
    struct stat st{};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = 0;
    for (size_t done = 0; done < content.size() && !err;) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        else if (n > 0) done += size_t(n);
    }
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    return err ? std::optional(Errno(path, err)) : std::nullopt;
}

// Writes the plan: the folders, then every file staged beside its place,
// then all renamed into place, then the files of replaced runs removed. A
// failure before the renames leaves the dataset as it was (the staged files
// and the folders made go again); a rename that fails after others were done
// is reported with what stays.
std::optional<std::string> Execute(const std::string& dir, const Plan& plan) {
    std::vector<std::string> made;
    std::vector<StagedFile> staged;
    auto fail = [&](const std::string& error) {
        for (const StagedFile& f : staged) ::unlink(f.temp.c_str());
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
        return std::optional<std::string>(ToValidUtf8(error));
    };
    for (const std::string& folder : plan.folders) {
        const fs::path path = folder.empty() ? fs::path(dir) : fs::path(dir) / folder;
        std::vector<std::string> missing;
        std::error_code ec;
        for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path())
            missing.push_back(p.string());
        fs::create_directories(path, ec);  // the dataset's own parents too, as mkdir -p
        made.insert(made.end(), missing.rbegin(), missing.rend());
        if (ec) return fail(path.string() + ": " + ec.message());
    }
    for (const auto& group : plan.groups) {
        for (const PlannedFile& f : group) {
            StagedFile s;
            const std::optional<std::string> error = Stage(dir + "/" + f.path, f.content, s);
            if (!s.temp.empty()) staged.push_back(s);
            if (error) return fail(*error);
        }
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].temp.c_str(), staged[i].path.c_str()) != 0) {
            const std::string error = Errno(staged[i].path, errno);
            for (size_t j = i; j < staged.size(); ++j) ::unlink(staged[j].temp.c_str());
            return ToValidUtf8(error + " (" + std::to_string(i) + " of " + std::to_string(staged.size()) +
                               " files were already in place)");
        }
    }
    // Files of a replaced run that the new run does not have (an events file
    // when the new run has no events) would describe it wrongly.
    for (const std::string& stale : plan.staleFiles) {
        const std::string path = dir + "/" + stale;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ToValidUtf8(Errno(path, errno));
    }
    return std::nullopt;
}

int Export(const BidsExportOptions& options, std::ostream& out, std::ostream& err) {
    auto fail = [&](const Failure& f) {
        err << QP_PROGRAM_NAME ": " << f.message << "\n";
        return f.exitCode;
    };
    auto input = ReadInput(options);
    if (const auto* failure = std::get_if<Failure>(&input)) return fail(*failure);
    auto plan = MakePlan(options, std::get<ExportInput>(input));
    if (const auto* failure = std::get_if<Failure>(&plan)) return fail(*failure);
    const Plan& p = std::get<Plan>(plan);
    for (const std::string& note : p.notes) err << QP_PROGRAM_NAME ": " << note << "\n";
    if (auto error = Execute(options.dir, p))
        return fail({1, "export to " + ToValidUtf8(options.dir) + " stopped: " + *error});
    for (const std::string& file : p.runFiles) out << file << "\n";
    return 0;
}

}  // namespace

// ---- RunBidsExport ----------------------------------------------------------------------------

// A file-system error the checks above did not foresee ends the export as
// any other failure does, with the dataset as it was.
int RunBidsExport(const BidsExportOptions& options, std::ostream& out, std::ostream& err) {
    try {
        return Export(options, out, err);
    } catch (const std::exception& e) {
        err << QP_PROGRAM_NAME ": export to " << ToValidUtf8(options.dir) << " stopped: " << ToValidUtf8(e.what())
            << "\n";
        return 1;
    }
}

}  // namespace qp
