// The command line: tables of good and bad command lines with what they give.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/common/version.h"

namespace {

using namespace qp;

const std::string kCwd = "/home/lab/exp";
const std::string kHint = "\nTry 'quillPath1_v1 --help'.\n";

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Show(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) {
        if (!s.empty()) s += ' ';
        s += '\'';
        s += a;
        s += '\'';
    }
    return s;
}

// A one-line summary of parsed options, only the fields that were given.
std::string Summary(const CommandLineOptions& o) {
    std::ostringstream s;
    if (o.periodMs) s << " period=" << *o.periodMs;
    if (o.output) s << " output=" << *o.output;
    if (o.record) s << " record";
    if (o.durationSeconds) s << " duration=" << *o.durationSeconds << " lines=" << o.durationLines;
    if (!o.sidecar) s << " no-sidecar";
    if (!o.realtime) s << " no-realtime";
    if (o.measures) s << " measures=" << *o.measures;
    if (o.replay) s << " replay=" << *o.replay;
    if (o.recording) s << " recording=" << *o.recording;
    if (o.speed) s << " speed=" << *o.speed;
    if (o.snapshot) s << " snapshot=" << *o.snapshot;
    if (o.snapshotScale) s << " scale=" << *o.snapshotScale;
    if (o.trajectories) s << " trajectories=" << *o.trajectories;
    if (o.normalizeSteps) s << " normalize=" << *o.normalizeSteps;
    if (o.units) s << " units=" << UnitsName(*o.units);
    if (o.exportBids) s << " export-bids=" << *o.exportBids;
    if (o.bidsDir) s << " bids-dir=" << *o.bidsDir;
    if (o.subject) s << " subject=" << *o.subject;
    if (o.session) s << " session=" << *o.session;
    if (o.task) s << " task=" << *o.task;
    if (o.firstRun) s << " first-run=" << *o.firstRun;
    if (o.force) s << " force";
    if (o.validate) s << " validate";
    if (o.control) s << " control=" << *o.control;
    if (o.send) s << " send=" << *o.send;
    if (o.lsl) s << " lsl";
    return s.str().empty() ? "" : s.str().substr(1);
}

}  // namespace

// Command lines that start the program, and the options they give.
TEST(CommandLine, GoodLinesGiveTheirOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {{}, ""},
        {{"--period", "10", "--output", "trial3.txt", "--record", "--duration", "30"},
         "period=10 output=/home/lab/exp/trial3.txt record duration=30 lines=3000"},
        // --opt=value, the same as --opt value
        {{"--period=10", "--output=trial3.txt", "--record", "--duration=30"},
         "period=10 output=/home/lab/exp/trial3.txt record duration=30 lines=3000"},
        // unique prefixes of long options
        {{"--per", "7", "--out", "a.txt", "--record", "--dur", "1", "--no-s"},
         "period=7 output=/home/lab/exp/a.txt record duration=1 lines=143 no-sidecar"},
        // the period's range
        {{"--period", "1"}, "period=1"},
        {{"--period", "2147483647"}, "period=2147483647"},
        {{"--period", "007"}, "period=7"},
        // the last of a repeated option counts
        {{"--period", "10", "--period", "20"}, "period=20"},
        // names: absolute kept; relative joined, "." and doubled slashes dropped, ".." kept
        {{"--output", "/data/t.txt"}, "output=/data/t.txt"},
        {{"--output", "./sub//t.txt"}, "output=/home/lab/exp/sub/t.txt"},
        {{"--output", "../t.txt"}, "output=/home/lab/exp/../t.txt"},
        {{"--output", "-"}, "output=/home/lab/exp/-"},
        {{"--output", "--record"}, "output=/home/lab/exp/--record"},
        // lines = round(seconds x 1000 / period), at the default period 50 when none is given
        {{"--output", "f", "--record", "--duration", "2.5"}, "output=/home/lab/exp/f record duration=2.5 lines=50"},
        {{"--output", "f", "--record", "--duration", ".025"},
         "output=/home/lab/exp/f record duration=0.025 lines=1"},  // half a line rounds up
        {{"--period", "3", "--output", "f", "--record", "--duration", "0.1"},
         "period=3 output=/home/lab/exp/f record duration=0.1 lines=33"},
        {{"--period", "3", "--output", "f", "--record", "--duration", "0.0045"},
         "period=3 output=/home/lab/exp/f record duration=0.0045 lines=2"},  // 1.5 exactly
        {{"--period", "1", "--output", "f", "--record", "--duration", "7."},
         "period=1 output=/home/lab/exp/f record duration=7 lines=7000"},
        {{"--output", "f", "--no-sidecar"}, "output=/home/lab/exp/f no-sidecar"},
        {{"--no-sidecar"}, "no-sidecar"},
        {{"--no-realtime", "--no-s"}, "no-sidecar no-realtime"},
        // the measures and the replay
        {{"--measures", "m.txt"}, "measures=/home/lab/exp/m.txt"},
        {{"--measures", "m.txt", "--period", "10"}, "period=10 measures=/home/lab/exp/m.txt"},
        {{"--replay", "r.txt", "--recording", "2", "--speed", "0.5", "--snapshot", "r.png"},
         "replay=/home/lab/exp/r.txt recording=2 speed=0.5 snapshot=/home/lab/exp/r.png"},
        {{"--replay=/r.txt", "--speed=4"}, "replay=/r.txt speed=4"},
        {{"--replay", "r.txt", "--snapshot", "r.png", "--scale", "1"},
         "replay=/home/lab/exp/r.txt snapshot=/home/lab/exp/r.png scale=1"},
        {{"--replay=r.txt", "--scale=4", "--snapshot=r.png"},
         "replay=/home/lab/exp/r.txt snapshot=/home/lab/exp/r.png scale=4"},
        // the trajectories, long and time-normalised
        {{"--trajectories", "t.txt"}, "trajectories=/home/lab/exp/t.txt"},
        {{"--traj=t.txt", "--norm=101", "--period", "10"}, "period=10 trajectories=/home/lab/exp/t.txt normalize=101"},
        {{"--trajectories", "t.txt", "--normalize", "2"}, "trajectories=/home/lab/exp/t.txt normalize=2"},
        {{"--trajectories", "t.txt", "--normalize", "100000"}, "trajectories=/home/lab/exp/t.txt normalize=100000"},
        // the frame of the analyses' positions
        {{"--trajectories", "t.txt", "--units", "screen"}, "trajectories=/home/lab/exp/t.txt units=screen"},
        {{"--measures=m.txt", "--units=window"}, "measures=/home/lab/exp/m.txt units=window"},
        {{"--units", "grid", "--trajectories", "t.txt", "--normalize", "5"},
         "trajectories=/home/lab/exp/t.txt normalize=5 units=grid"},
        {{"--export-bids", "t.txt", "--bids-dir", "ds", "--subject", "01", "--task", "reach", "--units", "window"},
         "units=window export-bids=/home/lab/exp/t.txt bids-dir=/home/lab/exp/ds subject=01 task=reach"},
        // the BIDS export
        {{"--export-bids", "t.txt", "--bids-dir", "ds", "--subject", "01", "--task", "reach"},
         "export-bids=/home/lab/exp/t.txt bids-dir=/home/lab/exp/ds subject=01 task=reach"},
        {{"--export-bids=t.txt", "--bids-dir=/data/ds", "--sub=P7", "--ses=2", "--task=reachLeft", "--recording=3",
          "--first-run=5", "--force", "--period=10"},
         "period=10 recording=3 export-bids=/home/lab/exp/t.txt bids-dir=/data/ds subject=P7 session=2 task=reachLeft "
         "first-run=5 force"},
        // the validation: 1 ms and 10 s unless given
        {{"--validate"}, "period=1 duration=10 lines=10000 validate"},
        {{"--validate", "--period", "2", "--duration", "5"}, "period=2 duration=5 lines=2500 validate"},
        {{"--val", "--dur=0.5"}, "period=1 duration=0.5 lines=500 validate"},
        {{"--validate", "--no-realtime"}, "period=1 duration=10 lines=10000 no-realtime validate"},
        // the control channel, alongside every recording option; its client
        {{"--control", "ctl.sock"}, "control=/home/lab/exp/ctl.sock"},
        {{"--period", "5", "--output", "f", "--record", "--duration", "1", "--no-sidecar", "--control", "/run/c"},
         "period=5 output=/home/lab/exp/f record duration=1 lines=200 no-sidecar control=/run/c"},
        {{"--control", "/tmp/c", "--send", R"({"cmd":"status"})"}, R"(control=/tmp/c send={"cmd":"status"})"},
        {{"--send=", "--control=/tmp/c"}, "control=/tmp/c send="},  // the tool answers that it is not JSON
        {{"--control", std::string("/").append(106, 'c')}, std::string("control=/").append(106, 'c')},  // 107 bytes
        // the lab streaming layer: with the window, a recording, the control channel
        {{"--lsl"}, "lsl"},
        {{"--lsl", "--period", "1", "--output", "f", "--record", "--control", "/run/c"},
         "period=1 output=/home/lab/exp/f record control=/run/c lsl"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = ParseCommandLine(c.args, kCwd);
        const auto* o = std::get_if<CommandLineOptions>(&r);
        if (!o) {
            ADD_FAILURE() << Show(c.args) << ": expected options, found exit "
                          << std::get<CommandLineOutcome>(r).exitCode << " " << std::get<CommandLineOutcome>(r).err;
            continue;
        }
        EXPECT_EQ(Summary(*o), c.want) << Show(c.args);
    }
}

// Command lines that end the program at once: help and version on stdout
// with 0, mistakes on stderr with 2, one line and the hint.
TEST(CommandLine, AnswersAndMistakesEndAtOnce) {
    struct Case {
        std::string line;
        int code;
        std::string message;  // the line on stderr; "" for the answers on stdout
    };
    const Case cases[] = {
        {"--help", 0, ""},
        {"--version", 0, ""},
        {"--period 10 --help", 0, ""},
        {"--help --period 0", 0, ""},  // answered where it stands
        {"--hel", 0, ""},
        {"-h", 0, ""},
        {"-h --period 0", 0, ""},
        {"--period 10 -h", 0, ""},
        // unknown, ambiguous, misplaced
        {"--frobnicate", 2, "unrecognized option '--frobnicate'"},
        {"--frobnicate=3", 2, "unrecognized option '--frobnicate'"},
        {"-x", 2, "unrecognized option '-x'"},
        {"-hx", 0, ""},  // -h, answered before -x is looked at
        {"-xh", 2, "unrecognized option '-x'"},
        {"--rec", 2, "option '--rec' is ambiguous; possibilities: '--record' '--recording'"},
        {"--re x", 2, "option '--re' is ambiguous; possibilities: '--record' '--replay' '--recording'"},
        {"--s x", 2, "option '--s' is ambiguous; possibilities: '--speed' '--snapshot' '--scale' '--subject' '--session' '--send'"},
        {"--f", 2, "option '--f' is ambiguous; possibilities: '--first-run' '--force'"},
        {"--no", 2, "option '--no' is ambiguous; possibilities: '--no-sidecar' '--no-realtime' '--normalize'"},
        {"trial3.txt", 2, "unexpected argument 'trial3.txt'"},
        {"--period 10 extra", 2, "unexpected argument 'extra'"},
        {"-- --period", 2, "unexpected argument '--period'"},
        {"--record=yes", 2, "option '--record' takes no value"},
        {"--version=2", 2, "option '--version' takes no value"},
        {"--period", 2, "option '--period' needs a value"},
        {"--output f --record --duration", 2, "option '--duration' needs a value"},
        {"--output=", 2, "option '--output' needs a file name"},
        {"--replay=", 2, "option '--replay' needs a file name"},
        {"--trajectories=", 2, "option '--trajectories' needs a file name"},
        // bad values
        {"--period 0", 2, "invalid period '0': a whole number of milliseconds from 1 to 2147483647"},
        {"--period 2147483648", 2, "invalid period '2147483648': a whole number of milliseconds from 1 to 2147483647"},
        {"--period 99999999999999999999", 2,
         "invalid period '99999999999999999999': a whole number of milliseconds from 1 to 2147483647"},
        {"--period -5", 2, "invalid period '-5': a whole number of milliseconds from 1 to 2147483647"},
        {"--period +5", 2, "invalid period '+5': a whole number of milliseconds from 1 to 2147483647"},
        {"--period 10.5", 2, "invalid period '10.5': a whole number of milliseconds from 1 to 2147483647"},
        {"--period 1e3", 2, "invalid period '1e3': a whole number of milliseconds from 1 to 2147483647"},
        {"--period 10ms", 2, "invalid period '10ms': a whole number of milliseconds from 1 to 2147483647"},
        {"--period=", 2, "invalid period '': a whole number of milliseconds from 1 to 2147483647"},
        {"--output f --record --duration 0", 2, "invalid duration '0': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration 0.000", 2,
         "invalid duration '0.000': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration -1", 2,
         "invalid duration '-1': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration 1,5", 2,
         "invalid duration '1,5': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration 1.2.3", 2,
         "invalid duration '1.2.3': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration .", 2, "invalid duration '.': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration inf", 2,
         "invalid duration 'inf': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration 3e1", 2,
         "invalid duration '3e1': a positive number of seconds, like 30 or 2.5"},
        {"--output f --record --duration 0.02", 2,
         "duration '0.02' too short: less than half a period (50 ms), no line would be recorded"},
        {"--period 1 --output f --record --duration 9007199254740993", 2,
         "duration '9007199254740993' too long: more than 2^53 lines"},
        {"--replay r --recording 0", 2, "invalid recording number '0': a whole number from 1 to 2147483647"},
        {"--replay r --recording two", 2, "invalid recording number 'two': a whole number from 1 to 2147483647"},
        {"--replay r --speed 0", 2, "invalid speed '0': a positive number, like 2 or 0.5"},
        {"--replay r --speed -2", 2, "invalid speed '-2': a positive number, like 2 or 0.5"},
        {"--replay r --speed fast", 2, "invalid speed 'fast': a positive number, like 2 or 0.5"},
        {"--replay r --speed nan", 2, "invalid speed 'nan': a positive number, like 2 or 0.5"},
        {"--trajectories t --normalize 1", 2, "invalid number of steps '1': a whole number from 2 to 100000"},
        {"--trajectories t --normalize 100001", 2,
         "invalid number of steps '100001': a whole number from 2 to 100000"},
        {"--trajectories t --normalize 10.5", 2, "invalid number of steps '10.5': a whole number from 2 to 100000"},
        {"--trajectories t --normalize", 2, "option '--normalize' needs a value"},
        // an option without the one it needs
        {"--record", 2, "--record needs --output FILE"},
        {"--period 10 --record --duration 30", 2, "--record needs --output FILE"},
        {"--output f --duration 30", 2, "--duration needs --record"},
        {"--recording 1", 2, "--recording needs --replay FILE or --export-bids FILE"},
        {"--speed 2", 2, "--speed needs --replay FILE"},
        {"--snapshot p.png", 2, "--snapshot needs --replay FILE"},
        {"--normalize 101", 2, "--normalize needs --trajectories FILE"},
        {"--units window", 2, "--units needs --measures FILE, --trajectories FILE or --export-bids FILE"},
        {"--replay r --units screen", 2, "--units needs --measures FILE, --trajectories FILE or --export-bids FILE"},
        {"--output o --record --units window", 2, "--units needs --measures FILE, --trajectories FILE or --export-bids FILE"},
        {"--measures m --units pixels", 2, "invalid units 'pixels': grid, window or screen"},
        {"--measures m --units Screen", 2, "invalid units 'Screen': grid, window or screen"},
        {"--measures m --units", 2, "option '--units' needs a value"},
        {"--replay r --scale 2", 2, "--scale needs --snapshot PNG"},
        {"--scale 2", 2, "--scale needs --snapshot PNG"},
        {"--replay r --snapshot p.png --scale 0", 2, "invalid scale '0': a whole number from 1 to 4"},
        {"--replay r --snapshot p.png --scale 5", 2, "invalid scale '5': a whole number from 1 to 4"},
        {"--replay r --snapshot p.png --scale 1.5", 2, "invalid scale '1.5': a whole number from 1 to 4"},
        {"--replay r --snapshot p.png --scale=", 2, "invalid scale '': a whole number from 1 to 4"},
        {"--measures m --normalize 101", 2, "--normalize needs --trajectories FILE"},
        {"--trajectories t --recording 1", 2, "--recording needs --replay FILE or --export-bids FILE"},
        // modes that exclude each other
        {"--measures m --replay r", 2, "--measures cannot be combined with --replay"},
        {"--measures m --output f", 2, "--measures cannot be combined with --output"},
        {"--measures m --no-sidecar", 2, "--measures cannot be combined with --no-sidecar"},
        {"--replay r --no-realtime", 2, "--replay cannot be combined with --no-realtime"},
        {"--replay r --record", 2, "--replay cannot be combined with --record"},
        {"--replay r --output f --record --duration 3", 2, "--replay cannot be combined with --output"},
        {"--measures m --trajectories t", 2, "--measures cannot be combined with --trajectories"},
        {"--replay r --trajectories t", 2, "--trajectories cannot be combined with --replay"},
        {"--trajectories t --output f", 2, "--trajectories cannot be combined with --output"},
        {"--trajectories t --no-sidecar", 2, "--trajectories cannot be combined with --no-sidecar"},
        {"--export-bids t --bids-dir d --subject 1 --task x --measures m", 2,
         "--measures cannot be combined with --export-bids"},
        {"--export-bids t --bids-dir d --subject 1 --task x --replay r", 2,
         "--export-bids cannot be combined with --replay"},
        {"--export-bids t --bids-dir d --subject 1 --task x --output f", 2,
         "--export-bids cannot be combined with --output"},
        {"--export-bids t --bids-dir d --subject 1 --task x --speed 2", 2, "--speed needs --replay FILE"},
        // the validation records into a file of its own, at most 10^6 lines
        {"--validate --output f", 2, "--validate cannot be combined with --output"},
        {"--validate --record", 2, "--validate cannot be combined with --record"},
        {"--validate --no-sidecar", 2, "--validate cannot be combined with --no-sidecar"},
        {"--validate --measures m", 2, "--measures cannot be combined with --validate"},
        {"--replay r --validate", 2, "--replay cannot be combined with --validate"},
        {"--validate --speed 2", 2, "--speed needs --replay FILE"},
        {"--validate --duration 1000.001", 2,
         "duration '1000.001' too long for --validate: more than 1000000 lines"},
        {"--validate --period 10 --duration 0.004", 2,
         "duration '0.004' too short: less than half a period (10 ms), no line would be recorded"},
        // the BIDS export: what it needs, and labels
        {"--export-bids t --subject 1 --task x", 2, "--export-bids needs --bids-dir DIR"},
        {"--export-bids t --bids-dir d --task x", 2, "--export-bids needs --subject LABEL"},
        {"--export-bids t --bids-dir d --subject 1", 2, "--export-bids needs --task LABEL"},
        {"--bids-dir d", 2, "--bids-dir needs --export-bids FILE"},
        {"--replay r --subject 01", 2, "--subject needs --export-bids FILE"},
        {"--task x", 2, "--task needs --export-bids FILE"},
        {"--session 1", 2, "--session needs --export-bids FILE"},
        {"--first-run 2", 2, "--first-run needs --export-bids FILE"},
        {"--measures m --force", 2, "--force needs --export-bids FILE"},
        {"--export-bids t --bids-dir d --subject sub-01 --task x", 2,
         "invalid subject label 'sub-01': letters and digits only (a-z, A-Z, 0-9)"},
        {"--export-bids t --bids-dir d --subject 1 --task reach_left", 2,
         "invalid task label 'reach_left': letters and digits only (a-z, A-Z, 0-9)"},
        {"--export-bids t --bids-dir d --subject 1 --task x --session=", 2,
         "invalid session label '': letters and digits only (a-z, A-Z, 0-9)"},
        {"--export-bids t --bids-dir d --subject 1 --task x --first-run 0", 2,
         "invalid run number '0': a whole number from 1 to 2147483647"},
        {"--export-bids t --bids-dir= --subject 1 --task x", 2, "option '--bids-dir' needs a file name"},
        {"--export-bids t --bids-dir d --subject 1 --task x --force=yes", 2, "option '--force' takes no value"},
        // the control channel and its client
        {"--control=", 2, "option '--control' needs a file name"},
        {"--control /" + std::string(107, 'c'), 2,
         "control socket path '/" + std::string(107, 'c') + "' too long: a socket address holds at most 107 bytes"},
        {"--control " + std::string(100, 'c'), 2,
         "control socket path '/home/lab/exp/" + std::string(100, 'c') +
             "' too long: a socket address holds at most 107 bytes"},  // made absolute first
        {"--control c --measures m", 2, "--measures cannot be combined with --control"},
        {"--replay r --control c", 2, "--replay cannot be combined with --control"},
        {"--send {}", 2, "--send needs --control PATH"},
        {"--control c --send {} --period 5", 2, "--send cannot be combined with --period"},
        {"--control c --send {} --output f", 2, "--send cannot be combined with --output"},
        {"--control c --send {} --measures m", 2, "--send cannot be combined with --measures"},
        {"--control c --send {} --replay r", 2, "--send cannot be combined with --replay"},
        {"--control c --trajectories t", 2, "--trajectories cannot be combined with --control"},
        {"--control c --send {} --trajectories t", 2, "--send cannot be combined with --trajectories"},
        {"--export-bids t --bids-dir d --subject 1 --task x --control c", 2,
         "--export-bids cannot be combined with --control"},
        {"--control c --send {} --subject 1", 2, "--send cannot be combined with --subject"},
        // the streams are offered by a tool with a window that records
        {"--lsl --measures m", 2, "--measures cannot be combined with --lsl"},
        {"--trajectories t --lsl", 2, "--trajectories cannot be combined with --lsl"},
        {"--lsl --replay r", 2, "--replay cannot be combined with --lsl"},
        {"--replay r --snapshot p.png --lsl", 2, "--replay cannot be combined with --lsl"},
        {"--export-bids t --bids-dir d --subject 1 --task x --lsl", 2, "--export-bids cannot be combined with --lsl"},
        {"--validate --lsl", 2, "--validate cannot be combined with --lsl"},
        {"--control c --send {} --lsl", 2, "--send cannot be combined with --lsl"},
        {"--lsl=yes", 2, "option '--lsl' takes no value"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = ParseCommandLine(Words(c.line), kCwd);
        const auto* o = std::get_if<CommandLineOutcome>(&r);
        if (!o) {
            ADD_FAILURE() << c.line << ": expected an end, found options "
                          << Summary(std::get<CommandLineOptions>(r));
            continue;
        }
        EXPECT_EQ(o->exitCode, c.code) << c.line;
        if (c.code == 0) {
            EXPECT_FALSE(o->out.empty()) << c.line;
            EXPECT_EQ(o->err, "") << c.line;
        } else {
            EXPECT_EQ(o->out, "") << c.line;
            EXPECT_EQ(o->err, "quillPath1_v1: " + c.message + kHint) << c.line;
        }
    }
}

TEST(CommandLine, HelpAndVersionTexts) {
    const auto help = std::get<CommandLineOutcome>(ParseCommandLine({"--help"}, kCwd));
    EXPECT_EQ(help.out.rfind("Usage: quillPath1_v1 ", 0), 0u) << help.out;
    // The help names every option and shows the example.
    for (const char* option : {"--period", "--output", "--record", "--duration", "--no-sidecar", "--no-realtime", "--measures",
                               "--trajectories", "--normalize", "--export-bids", "--bids-dir", "--subject",
                               "--task", "--session", "--first-run", "--force", "--replay", "--recording",
                               "--speed", "--snapshot", "--scale", "--validate", "--control", "--send", "--lsl",
                               "-h, --help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // -h is --help.
    EXPECT_EQ(std::get<CommandLineOutcome>(ParseCommandLine({"-h"}, kCwd)).out, help.out);
    EXPECT_NE(help.out.find("quillPath1_v1 --period 10 --output trial3.txt --record --duration 30"),
              std::string::npos);
    // It fits a terminal of 80 columns.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    const auto version = std::get<CommandLineOutcome>(ParseCommandLine({"--version"}, kCwd));
    EXPECT_EQ(version.out, std::string("quillPath1_v1 ") + QP_VERSION + "\n");
}

// argv is read, not reordered, and one parse leaves nothing to the next.
TEST(CommandLine, ArgvStaysAsItIsAndParsesAreIndependent) {
    const char* argv[] = {"quillPath1_v1", "stray", "--period", "10", nullptr};
    const CommandLineResult first = ParseCommandLine(4, argv, kCwd);
    EXPECT_EQ(std::get<CommandLineOutcome>(first).err, "quillPath1_v1: unexpected argument 'stray'" + kHint);
    EXPECT_STREQ(argv[1], "stray");
    EXPECT_STREQ(argv[2], "--period");
    const char* again[] = {"quillPath1_v1", "--period", "20", nullptr};
    const CommandLineResult second = ParseCommandLine(3, again, kCwd);
    EXPECT_EQ(Summary(std::get<CommandLineOptions>(second)), "period=20");
}

// The channel reads one request a line: a request with a line break would
// be several.
TEST(CommandLine, SendTakesOneLine) {
    for (const std::string request : {"{\n\"cmd\": \"status\"\n}", "{\"cmd\":\"status\"}\r\n"}) {
        const CommandLineResult r = ParseCommandLine({"--control", "c", "--send", request}, kCwd);
        const auto* o = std::get_if<CommandLineOutcome>(&r);
        ASSERT_NE(o, nullptr) << request;
        EXPECT_EQ(o->exitCode, 2);
        EXPECT_EQ(o->err, "quillPath1_v1: --send takes one line of JSON: the request holds a line break" + kHint);
    }
}
