// The command line, read with getopt_long.
//
//   1. options and their codes
//   2. values: whole numbers, decimal numbers, file names
//   3. getopt_long's errors in our words
//   4. combinations of options
//   5. ParseCommandLine, the help and the version
//
// getopt_long keeps its state in globals (optind, optarg, optopt); every
// parse starts it afresh (optind = 0) on a copy of the arguments, so argv is
// not permuted and one parse does not leak into the next. The option string
// "-:" makes it return plain arguments in order (so they can be refused
// where they stand, whatever POSIXLY_CORRECT says) and report a missing
// value as ':' rather than printing anything itself; "h" is -h, the one
// short option, the usual spelling of --help.
#include "app/cli/command_line.h"

#include <getopt.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>

#include "app/analysis/bids_export.h"
#include "app/analysis/trajectories.h"
#include "app/common/paths.h"
#include "app/common/period.h"
#include "app/common/version.h"
#include "platform/ipc/line_server.h"

namespace qp {

namespace {

constexpr const char* kProgram = QP_PROGRAM_NAME;

// ------------------------------------------------- 1. options and their codes

enum Code : int {
    kPlainArgument = 1,  // what getopt_long returns for a non-option in "-" mode
    kHelp = 256,
    kVersion,
    kPeriod,
    kOutput,
    kRecord,
    kDuration,
    kNoSidecar,
    kNoRealtime,
    kMeasures,
    kReplay,
    kRecording,
    kSpeed,
    kSnapshot,
    kScale,
    kTrajectories,
    kNormalize,
    kUnits,
    kExportBids,
    kBidsDir,
    kSubject,
    kTask,
    kSession,
    kFirstRun,
    kForce,
    kValidate,
    kControl,
    kSend,
    kLsl,
};

const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"period", required_argument, nullptr, kPeriod},
    {"output", required_argument, nullptr, kOutput},
    {"record", no_argument, nullptr, kRecord},
    {"duration", required_argument, nullptr, kDuration},
    {"no-sidecar", no_argument, nullptr, kNoSidecar},
    {"no-realtime", no_argument, nullptr, kNoRealtime},
    {"measures", required_argument, nullptr, kMeasures},
    {"replay", required_argument, nullptr, kReplay},
    {"recording", required_argument, nullptr, kRecording},
    {"speed", required_argument, nullptr, kSpeed},
    {"snapshot", required_argument, nullptr, kSnapshot},
    {"scale", required_argument, nullptr, kScale},
    {"trajectories", required_argument, nullptr, kTrajectories},
    {"normalize", required_argument, nullptr, kNormalize},
    {"units", required_argument, nullptr, kUnits},
    {"export-bids", required_argument, nullptr, kExportBids},
    {"bids-dir", required_argument, nullptr, kBidsDir},
    {"subject", required_argument, nullptr, kSubject},
    {"task", required_argument, nullptr, kTask},
    {"session", required_argument, nullptr, kSession},
    {"first-run", required_argument, nullptr, kFirstRun},
    {"force", no_argument, nullptr, kForce},
    {"validate", no_argument, nullptr, kValidate},
    {"control", required_argument, nullptr, kControl},
    {"send", required_argument, nullptr, kSend},
    {"lsl", no_argument, nullptr, kLsl},
    {nullptr, 0, nullptr, 0},
};

const char* NameOf(int code) {
    for (const option* o = kOptions; o->name; ++o)
        if (o->val == code) return o->name;
    return "?";
}

// The largest number of lines a duration may ask for: every count up to it
// is exact as a double too.
constexpr long long kMaxDurationLines = 1LL << 53;
// The validation keeps every line and move in memory to check them.
constexpr long long kMaxValidationLines = 1000000;
constexpr int kValidationPeriodMs = 1;
constexpr const char* kValidationSeconds = "10";

CommandLineOutcome Usage(const std::string& message) {
    return {2, "", std::string(kProgram) + ": " + message + "\nTry '" + kProgram + " --help'.\n"};
}

// ------------------------------- 2. values: whole numbers, decimals, file names

// Digits only, 1..2147483647; no sign, spaces, decimals or exponent.
std::optional<int> PositiveWhole(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// A decimal written as digits with at most one point ("30", "2.5", ".5",
// "7."), as an exact fraction digits / 10^decimals. No sign, exponent,
// spaces or words: a script's typo is refused rather than half read.
struct Decimal {
    unsigned __int128 digits = 0;  // the number times 10^decimals
    int decimals = 0;
    double value = 0.0;
};

std::optional<Decimal> ParseDecimal(const std::string& text) {
    const size_t point = text.find('.');
    if (text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    if (point != std::string::npos && text.find('.', point + 1) != std::string::npos) return std::nullopt;
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string all = whole + fraction;
    const size_t significant = all.find_first_not_of('0');
    // Up to 18 decimals and 30 significant digits keep the fraction exact.
    if (fraction.size() > 18 || (significant != std::string::npos && all.size() - significant > 30))
        return std::nullopt;
    Decimal d;
    d.decimals = static_cast<int>(fraction.size());
    for (char c : all) d.digits = d.digits * 10 + static_cast<unsigned>(c - '0');
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d.value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d.value)) return std::nullopt;
    return d;
}

// round(seconds x 1000 / period), halves rounded up, computed exactly.
unsigned __int128 LinesOf(const Decimal& seconds, int periodMs) {
    unsigned __int128 num = seconds.digits * 1000;
    unsigned __int128 den = periodMs;
    for (int i = 0; i < seconds.decimals; ++i) den *= 10;
    return (2 * num + den) / (2 * den);
}

// Where the label of a label option goes, and what it labels.
std::optional<std::string>& LabelOption(CommandLineOptions& o, int code) {
    switch (code) {
    case kSubject: return o.subject;
    case kTask: return o.task;
    default: return o.session;
    }
}

// Where the file name of a file option goes.
std::optional<std::string>& FileOption(CommandLineOptions& o, int code) {
    switch (code) {
    case kOutput: return o.output;
    case kMeasures: return o.measures;
    case kReplay: return o.replay;
    case kTrajectories: return o.trajectories;
    case kExportBids: return o.exportBids;
    case kBidsDir: return o.bidsDir;
    case kControl: return o.control;
    default: return o.snapshot;
    }
}

// ------------------------------------- 3. getopt_long's errors in our words

// The option word of an argument, "--name" of "--name=value".
std::string OptionWord(const char* arg) {
    const std::string word(arg ? arg : "");
    const size_t eq = word.find('=');
    return eq == std::string::npos ? word : word.substr(0, eq);
}

// getopt_long returned '?' with optopt 0: a long option that is unknown or
// the prefix of several.
std::string UnknownLong(const std::string& word) {
    std::string matches;
    int count = 0;
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
        const std::string name = word.substr(2);
        for (const option* o = kOptions; o->name; ++o) {
            if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
                matches += std::string(count ? " " : "") + "'--" + o->name + "'";
                ++count;
            }
        }
    }
    if (count > 1) return "option '" + word + "' is ambiguous; possibilities: " + matches;
    return "unrecognized option '" + word + "'";
}

// ------------------------------------------------ 4. combinations of options

// An option's name and whether the command line has it.
struct Given {
    const char* name;
    bool given;
};

// The first combination that cannot be, or none. Modes exclude each other
// (recording, measures, trajectories, export, replay); an option that only
// refines another needs it.
std::optional<std::string> Combinations(const CommandLineOptions& o) {
    const Given modes[] = {
        {"--measures", o.measures.has_value()},
        {"--trajectories", o.trajectories.has_value()},
        {"--export-bids", o.exportBids.has_value()},
        {"--replay", o.replay.has_value()},
        {"--validate", o.validate},
    };
    const Given recordingOptions[] = {
        {"--output", o.output.has_value()},
        {"--record", o.record},
        {"--duration", o.durationSeconds.has_value()},
        {"--no-sidecar", !o.sidecar},
        {"--no-realtime", !o.realtime},
        {"--lsl", o.lsl},
    };
    const Given replayOptions[] = {
        {"--speed", o.speed.has_value()},
        {"--snapshot", o.snapshot.has_value()},
    };
    const Given exportOptions[] = {
        {"--bids-dir", o.bidsDir.has_value()},
        {"--subject", o.subject.has_value()},
        {"--task", o.task.has_value()},
        {"--session", o.session.has_value()},
        {"--first-run", o.firstRun.has_value()},
        {"--force", o.force},
    };
    const Given others[] = {
        {"--period", o.periodMs.has_value()},
        {"--normalize", o.normalizeSteps.has_value()},
        {"--units", o.units.has_value()},
        {"--recording", o.recording.has_value()},
    };
    if (o.send) {
        // A client: it asks the tool that listens, and nothing else.
        if (!o.control) return "--send needs --control PATH";
        for (std::span<const Given> group : {std::span<const Given>(modes), std::span<const Given>(recordingOptions),
                                             std::span<const Given>(replayOptions), std::span<const Given>(exportOptions),
                                             std::span<const Given>(others)})
            for (const Given& g : group)
                if (g.given) return std::string("--send cannot be combined with ") + g.name;
    }
    const Given* mode = nullptr;
    for (const Given& m : modes) {
        if (!m.given) continue;
        if (mode) return std::string(mode->name) + " cannot be combined with " + m.name;
        mode = &m;
    }
    // The channel drives a live recording; the analyses have none.
    if (mode && o.control) return std::string(mode->name) + " cannot be combined with --control";
    if (mode)
        for (const Given& g : recordingOptions)
            if (g.given && !(o.validate && (g.name == std::string("--duration") || g.name == std::string("--no-realtime"))))
                return std::string(mode->name) + " cannot be combined with " + g.name;
    if (!o.replay)
        for (const Given& g : replayOptions)
            if (g.given) return std::string(g.name) + " needs --replay FILE";
    if (!o.exportBids)
        for (const Given& g : exportOptions)
            if (g.given) return std::string(g.name) + " needs --export-bids FILE";
    if (o.snapshotScale && !o.snapshot) return "--scale needs --snapshot PNG";
    if (o.recording && !o.replay && !o.exportBids) return "--recording needs --replay FILE or --export-bids FILE";
    if (o.exportBids) {
        if (!o.bidsDir) return "--export-bids needs --bids-dir DIR";
        if (!o.subject) return "--export-bids needs --subject LABEL";
        if (!o.task) return "--export-bids needs --task LABEL";
    }
    if (o.normalizeSteps && !o.trajectories) return "--normalize needs --trajectories FILE";
    if (o.units && !o.measures && !o.trajectories && !o.exportBids)
        return "--units needs --measures FILE, --trajectories FILE or --export-bids FILE";
    if (o.record && !o.output) return "--record needs --output FILE";
    if (o.durationSeconds && !o.record && !o.validate) return "--duration needs --record";
    return std::nullopt;
}

}  // namespace

// ------------------------------------ 5. ParseCommandLine, help and version

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir) {
    // getopt_long wants writable strings and may reorder them: give it copies.
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.emplace_back(kProgram);
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : copies) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    CommandLineOptions o;
    std::optional<Decimal> duration;
    std::string durationText;
    optind = 0;  // glibc: start afresh, forgetting any earlier parse
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv.data(), "-:h", kOptions, nullptr);
        if (code == -1) break;
        const std::string value = optarg ? optarg : "";
        switch (code) {
        case kHelp:
        case 'h':
            return CommandLineOutcome{0, CommandLineHelp(), ""};
        case kVersion:
            return CommandLineOutcome{0, CommandLineVersion(), ""};
        case kPeriod:
            o.periodMs = PeriodMs(std::string_view(value));
            if (!o.periodMs)
                return Usage("invalid period '" + value + "': a whole number of milliseconds from 1 to 2147483647");
            break;
        case kOutput:
        case kMeasures:
        case kReplay:
        case kSnapshot:
        case kTrajectories:
        case kExportBids:
        case kBidsDir:
        case kControl:
            if (value.empty()) return Usage("option '--" + std::string(NameOf(code)) + "' needs a file name");
            FileOption(o, code) = AbsolutePath(value, currentDir);
            if (code == kControl && o.control->size() > ipc::MaxSocketPathLength())
                return Usage("control socket path '" + *o.control + "' too long: a socket address holds at most " +
                             std::to_string(ipc::MaxSocketPathLength()) + " bytes");
            break;
        case kSend:
            if (value.find_first_of("\r\n") != std::string::npos)
                return Usage("--send takes one line of JSON: the request holds a line break");
            o.send = value;
            break;
        case kRecord:
            o.record = true;
            break;
        case kDuration:
            duration = ParseDecimal(value);
            if (!duration || duration->digits == 0)
                return Usage("invalid duration '" + value + "': a positive number of seconds, like 30 or 2.5");
            o.durationSeconds = duration->value;
            durationText = value;
            break;
        case kNoSidecar:
            o.sidecar = false;
            break;
        case kNoRealtime:
            o.realtime = false;
            break;
        case kLsl:
            o.lsl = true;
            break;
        case kScale:
            o.snapshotScale = PositiveWhole(value);
            if (!o.snapshotScale || *o.snapshotScale > kMaxSnapshotScale)
                return Usage("invalid scale '" + value + "': a whole number from 1 to " +
                             std::to_string(kMaxSnapshotScale));
            break;
        case kRecording:
            o.recording = PositiveWhole(value);
            if (!o.recording)
                return Usage("invalid recording number '" + value + "': a whole number from 1 to 2147483647");
            break;
        case kNormalize:
            o.normalizeSteps = PositiveWhole(value);
            if (!o.normalizeSteps || *o.normalizeSteps < kMinNormalizeSteps ||
                *o.normalizeSteps > kMaxNormalizeSteps)
                return Usage("invalid number of steps '" + value + "': a whole number from " +
                             std::to_string(kMinNormalizeSteps) + " to " +
                             std::to_string(kMaxNormalizeSteps));
            break;
        case kUnits:
            o.units = UnitsNamed(value);
            if (!o.units) return Usage("invalid units '" + value + "': grid, window or screen");
            break;
        case kSubject:
        case kTask:
        case kSession:
            if (!IsBidsLabel(value))
                return Usage("invalid " + std::string(NameOf(code)) + " label '" + value +
                             "': letters and digits only (a-z, A-Z, 0-9)");
            LabelOption(o, code) = value;
            break;
        case kFirstRun:
            o.firstRun = PositiveWhole(value);
            if (!o.firstRun)
                return Usage("invalid run number '" + value + "': a whole number from 1 to 2147483647");
            break;
        case kForce:
            o.force = true;
            break;
        case kValidate:
            o.validate = true;
            break;
        case kSpeed: {
            const std::optional<Decimal> speed = ParseDecimal(value);
            if (!speed || speed->digits == 0 || speed->value <= 0.0)
                return Usage("invalid speed '" + value + "': a positive number, like 2 or 0.5");
            o.speed = speed->value;
            break;
        }
        case kPlainArgument:
            return Usage("unexpected argument '" + value + "'");
        case ':':
            return Usage("option '--" + std::string(NameOf(optopt)) + "' needs a value");
        default: {  // '?'
            const std::string word = OptionWord(argv[optind - 1]);
            if (optopt >= kHelp) return Usage("option '--" + std::string(NameOf(optopt)) + "' takes no value");
            if (optopt != 0) return Usage("unrecognized option '-" + std::string(1, static_cast<char>(optopt)) + "'");
            return Usage(UnknownLong(word));
        }
        }
    }
    // Whatever follows "--" is a plain argument too.
    if (optind < argc) return Usage("unexpected argument '" + std::string(argv[optind]) + "'");

    if (auto message = Combinations(o)) return Usage(*message);
    if (o.validate) {
        if (!o.periodMs) o.periodMs = kValidationPeriodMs;
        if (!duration) {
            duration = ParseDecimal(durationText = kValidationSeconds);
            o.durationSeconds = duration->value;
        }
    }
    if (duration) {
        const unsigned __int128 lines = LinesOf(*duration, o.Period());
        if (lines == 0)
            return Usage("duration '" + durationText + "' too short: less than half a period (" +
                         std::to_string(o.Period()) + " ms), no line would be recorded");
        if (lines > static_cast<unsigned __int128>(kMaxDurationLines))
            return Usage("duration '" + durationText + "' too long: more than 2^53 lines");
        if (o.validate && lines > static_cast<unsigned __int128>(kMaxValidationLines))
            return Usage("duration '" + durationText + "' too long for --validate: more than " +
                         std::to_string(kMaxValidationLines) + " lines");
        o.durationLines = static_cast<long long>(lines);
    }
    return o;
}

CommandLineResult ParseCommandLine(int argc, const char* const* argv, const std::string& currentDir) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, currentDir);
}

std::string CommandLineVersion() { return std::string(kProgram) + " " + QP_VERSION + "\n"; }

std::string CommandLineHelp() {
    return std::string("Usage: ") + kProgram + " [OPTION]...\n" +
           "Record the mouse trajectory into a text file, one line per tick.\n"
           "Without options the window opens and waits for a period and a target file.\n"
           "\n"
           "Recording:\n"
           "  --period MS         sampling period in milliseconds, a whole number from 1\n"
           "                      to 2147483647 (default " + std::to_string(kDefaultPeriodMs) + ")\n"
           "  --output FILE       target file, appended to (a relative name is taken from\n"
           "                      the current folder)\n"
           "  --record            start recording as soon as the window shows;\n"
           "                      needs --output\n"
           "  --duration SECONDS  stop after round(SECONDS x 1000 / period) lines and end;\n"
           "                      needs --record; decimals allowed\n"
           "  --no-sidecar        record without the sidecar (the JSON document beside\n"
           "                      the target)\n"
           "  --no-realtime       sample at normal priority, without asking for\n"
           "                      real-time scheduling\n"
           "\n"
           "Analysis:\n"
           "  --measures FILE     print the trajectory measures of every recording in FILE\n"
           "                      as CSV; --period gives the period of a file without\n"
           "                      sidecar\n"
           "  --trajectories FILE print every line of every recording in FILE as CSV for\n"
           "                      mousetrap's mt_import_long (file, mt_id, timestamps,\n"
           "                      xpos, ypos); --period as for --measures\n"
           "  --normalize N       with --trajectories: each recording as N rows at equally\n"
           "                      spaced times, as mt_time_normalize makes them (2 to\n"
           "                      100000; mousetrap's default is 101)\n"
           "  --units UNITS       with --measures, --trajectories or --export-bids: the\n"
           "                      positions in grid units (grid, the default), in device\n"
           "                      pixels of the tool's window (window) or of the screen\n"
           "                      (screen; needs the sidecar's ClientOrigin)\n"
           "  --export-bids FILE  write the recordings of FILE into a Motion-BIDS dataset,\n"
           "                      one run each; needs --bids-dir, --subject and --task;\n"
           "                      --period as for --measures\n"
           "  --bids-dir DIR      the dataset's folder (made when missing)\n"
           "  --subject LABEL     the subject, letters and digits\n"
           "  --task LABEL        the task, letters and digits\n"
           "  --session LABEL     the session, letters and digits (optional)\n"
           "  --first-run N       number the runs from N (default: the next number free\n"
           "                      for the subject, session and task)\n"
           "  --force             replace runs of the same names\n"
           "  --replay FILE       show the recordings of FILE in the window\n"
           "  --recording N       only recording N (1 for the first); with --replay or\n"
           "                      --export-bids\n"
           "  --speed X           replay X times as fast (default 1); needs --replay\n"
           "  --snapshot PNG      draw the whole replay at once into PNG, no display\n"
           "                      needed; needs --replay\n"
           "  --scale N           draw the snapshot N times as large in each direction,\n"
           "                      as on a display at that scale (1 to 4, default 1)\n"
           "\n"
           "Checking this machine:\n"
           "  --validate          record into a temporary file while the pointer is moved\n"
           "                      along a known path (XTest), check every line and\n"
           "                      report; --period (default 1) and --duration (default\n"
           "                      10); exit 0 when every line passed, 1 when not, 2 when\n"
           "                      the pointer cannot be moved (needs an X11 session)\n"
           "\n"
           "Control:\n"
           "  --control PATH      while the window is up, take commands on the Unix\n"
           "                      socket PATH: one JSON object a line, one reply each\n"
           "  --send JSON         with --control: send one request to the tool that\n"
           "                      listens at PATH, print the reply and end, no display\n"
           "                      needed; exit status 0 when the reply says ok\n"
           "\n"
           "Lab streaming layer:\n"
           "  --lsl               while the window is up, offer the trajectory (one\n"
           "                      sample per file line, stamped with its deadline) and\n"
           "                      the events as LSL streams to recorders on the network\n"
           "\n"
           "  -h, --help          show this help and end\n"
           "  --version           show the version and end\n"
           "\n"
           "Values go after a space or an equals sign: --period 10, --period=10.\n"
           "\n"
           "Example: a 30-second recording at 10 ms, 3000 lines, ending by itself:\n"
           "  " + kProgram + " --period 10 --output trial3.txt --record --duration 30\n"
           "\n"
           "Exit status: 0 done, 1 a file or recording error, 2 a wrong command line.\n";
}

}  // namespace qp
