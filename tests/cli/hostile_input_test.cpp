// Hostile recordings given to the program's reading entry points, as a user
// would give them: `--measures FILE`, `--trajectories FILE` and `--replay
// FILE --snapshot PNG`, the real program started for each case. A case ends
// with the exit status and a message on stderr that names the problem,
// within the time limit, without a signal or a sanitizer report, and with
// its input files unchanged; a snapshot refused writes no picture.
// Then hostile datasets and outputs: the Motion-BIDS export into folders
// that refuse it (names too long, run numbers at the limit, links out of the
// dataset, a write failing part-way), and the analyses writing to a full or
// closed standard output.
//
// Sections: running the program / the table of cases / the test / exports
// and outputs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Running the program ----------------------------------------------------

struct Outcome {
    bool finished = false;  // false: killed at the time limit
    bool signalled = false;
    int status = -1;        // the exit status, or the signal
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the program's standard output goes.
enum class Output { DevNull, DevFull, Closed };

// Runs the program with args in folder, stdin from /dev/null, stderr caught;
// with a file-size limit (in 512-byte blocks) when one is given.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& folder,
               std::chrono::seconds limit, Output output = Output::DevNull, int sizeLimitBlocks = 0) {
    const std::string errPath = folder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == Output::Closed) posix_spawn_file_actions_addclose(&actions, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, output == Output::DevFull ? "/dev/full" : "/dev/null",
                                          O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The limit is set by a shell that then becomes the program.
    const std::string ulimit = "ulimit -f " + std::to_string(sizeLimitBlocks) + " && exec \"$0\" \"$@\"";
    std::vector<char*> argv;
    const char* path = QP_PROGRAM;
    if (sizeLimitBlocks > 0) {
        path = "/bin/sh";
        for (const char* a : {"/bin/sh", "-c", ulimit.c_str()}) argv.push_back(const_cast<char*>(a));
    }
    argv.push_back(const_cast<char*>(QP_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The snapshot draws text with fontconfig, whose caches stay until the end.
    std::vector<std::string> env{"LC_ALL=C.UTF-8", "LSAN_OPTIONS=suppressions=" QP_LSAN_SUPP ":print_suppressions=0"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) && std::string(*e).rfind("LSAN_OPTIONS=", 0) &&
            std::string(*e).rfind("DISPLAY=", 0))
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Outcome run;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot start " QP_PROGRAM;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            run.err = ReadAll(errPath);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.finished = true;
    run.signalled = WIFSIGNALED(wstatus);
    run.status = run.signalled ? WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
    run.err = ReadAll(errPath);
    return run;
}

// ---- The table of cases -----------------------------------------------------

// A sample file of five whole lines and our sidecar for it, with `recording`
// as its one entry, `markers` as its markers and `extra` added to the top.
const std::string kLines =
    "0.000000\t0.000000\r\n0.000000\t0.400000\r\n0.200000\t0.800000\r\n"
    "0.600000\t0.800000\r\n0.800000\t0.800000\r\n";

std::string Entry(const std::string& fields) {
    return R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50, )"
           R"("SamplingFrequency": 20.0, "StopReason": "right button", )" +
           fields + "}";
}
std::string Sidecar(const std::string& recording, const std::string& markers = "[]",
                    const std::string& extra = "") {
    return R"({"SoftwareName": "quillPath1_v1", "SoftwareVersion": "1.0.0.1", "SampleFile": "rec.txt", )" +
           extra + R"("Recordings": [)" + recording + R"(], "Markers": )" + markers + "}\n";
}
std::string Marker(const std::string& pixel, const std::string& grid = "[0.5, 0.5]") {
    return R"([{"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "red", "ClientPixel": )" + pixel +
           R"(, "Grid": )" + grid + "}]";
}
const std::string kWhole = R"("FirstLine": 1, "LineCount": 5)";

// What stands at the sample file's or the sidecar's path.
enum class Kind { Text, None, Fifo, Folder, LinkToDevZero, Sparse65MiB };

struct Case {
    const char* name;
    Kind sampleKind;
    std::string sample;
    Kind sidecarKind;
    std::string sidecar;
    std::vector<std::string> args;  // after FILE
    int exitCode;
    std::vector<std::string> says;  // each must be on stderr (none for exit 0)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kPeriod{"--period", "50"};

std::vector<Case> Cases() {
    using K = Kind;
    const std::string maxInt64 = "9223372036854775807";
    return {
        // Numbers of the sidecar: overflowing, negative, fractional, wrapped.
        {"FirstLineNearInt64Max", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": )" + maxInt64 + R"(, "LineCount": 5)")), {}, 1, {"rec.json", "FirstLine"}},
        {"LineCountNearInt64Max", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 1, "LineCount": )" + maxInt64)), {}, 1, {"rec.json", "LineCount"}},
        {"LineCountBeyondUint64", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 1, "LineCount": 36893488147419103232)")), {}, 1, {"LineCount"}},
        {"SkipCountsWhoseSumOverflows", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "SkippedTicks": [{"AfterLine": 1, "Count": )" + maxInt64 +
                       R"(}, {"AfterLine": 2, "Count": )" + maxInt64 + "}]")),
         {}, 1, {"rec.json", "Count"}},
        {"SkipsBeyondTheLongestRecording", K::Text, kLines, K::Text,
         Sidecar(R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 2147483647, )"
                 R"("StopReason": "closed", "FirstLine": 1, "LineCount": 5, "SkippedTicks": )"
                 R"([{"AfterLine": 1, "Count": 1000000000000}]})"),
         {}, 1, {"recording 1", "1000000000000000 ms"}},
        {"NegativeSkipCount", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "SkippedTicks": [{"AfterLine": 2, "Count": -40}])")), {}, 1, {"Count", "-40"}},
        {"NegativeFirstLine", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": -3, "LineCount": 5)")), {}, 1, {"FirstLine", "-3"}},
        {"NegativeLineCount", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 1, "LineCount": -1)")), {}, 1, {"LineCount", "-1"}},
        {"FractionalPeriod", K::Text, kLines, K::Text,
         Sidecar(R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 2.5, )"
                 R"("StopReason": "closed", "FirstLine": 1, "LineCount": 5})"),
         {}, 1, {"SamplingPeriodMs", "2.5"}},
        {"WrappedPeriod", K::Text, kLines, K::Text,
         Sidecar(R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 4294967316, )"
                 R"("StopReason": "closed", "FirstLine": 1, "LineCount": 5})"),
         {}, 1, {"SamplingPeriodMs", "4294967316"}},
        {"ZeroPeriod", K::Text, kLines, K::Text,
         Sidecar(R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 0, )"
                 R"("StopReason": "closed", "FirstLine": 1, "LineCount": 5})"),
         {}, 1, {"SamplingPeriodMs"}},
        {"FractionalFirstLine", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 59.9, "LineCount": 5)")), {}, 1, {"FirstLine", "59.9"}},
        {"WholeNumberWrittenAsFloat", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 1e20, "LineCount": 5)")), {}, 1, {"FirstLine"}},
        {"NumberAsText", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": "1", "LineCount": 5)")), {}, 1, {"FirstLine"}},
        {"HugeLateness", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "LateRuns": [{"FirstLine": 2, "Count": 1, "MaxLateMs": 1e308}])")), {}, 1,
         {"MaxLateMs"}},
        {"MarkerPixelBeyondInt", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole), Marker("[2147483648, 136]")), {}, 1, {"ClientPixel"}},
        {"MarkerGridHuge", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole), Marker("[1058, 136]", "[1e308, 0.5]")), {}, 1, {"Grid"}},
        {"RecordingsTwice", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole), "[]", R"("Recordings": [], )"), {}, 1, {"Recordings"}},
        {"StartTimeNotUtc", K::Text, kLines, K::Text,
         Sidecar(R"({"StartDateTime": "yesterday", "SamplingPeriodMs": 50, "StopReason": "closed", )" + kWhole +
                 "}"),
         {}, 1, {"StartDateTime"}},
        // Button changes: known buttons, within the recording, down and up by
        // turns from the state at the start.
        {"ButtonUnknown", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "ButtonsAtStart": 0, "Buttons": [{"Line": 2, "Button": "fourth", "Down": true}])")),
         {}, 1, {"Button must be", "\"fourth\""}},
        {"ButtonLineOutsideTheRecording", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "ButtonsAtStart": 0, "Buttons": [{"Line": 6, "Button": "left", "Down": true}])")),
         {}, 1, {"button change 1", "Line 6"}},
        {"ButtonDownTwice", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "ButtonsAtStart": 0, "Buttons": [{"Line": 2, "Button": "left", "Down": true}, )"
                                R"({"Line": 3, "Button": "left", "Down": true}])")),
         {}, 1, {"button change 2", "left goes down while already down"}},
        {"ButtonDownWhileHeldAtTheStart", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "ButtonsAtStart": 4, "Buttons": [{"Line": 2, "Button": "right", "Down": true}])")),
         {}, 1, {"right goes down while already down"}},
        {"ButtonsPressedAndReleased", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "ButtonsAtStart": 4, "Buttons": [{"Line": 2, "Button": "right", "Down": false}, )"
                                R"({"Line": 2, "Button": "left", "Down": true}, {"Line": 5, "Button": "left", "Down": false}])")),
         {}, 0, {}},
        // Read as they are: members of newer versions, markers far off.
        {"UnknownMembersAreIgnored", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole + R"(, "Future": {"Deep": [[[1e300]]], "N": -1})"), "[]", R"("Later": 18446744073709551616, )"),
         {}, 0, {}},
        {"MarkerPixelAtIntLimits", K::Text, kLines, K::Text,
         Sidecar(Entry(kWhole), Marker("[2147483647, -2147483648]")), {}, 0, {}},

        // Damaged and oversized sidecars.
        {"OurSidecarCutShort", K::Text, kLines, K::Text, Sidecar(Entry(kWhole)).substr(0, 120), {}, 1,
         {"rec.json"}},
        {"OurSidecarCutShortWithPeriod", K::Text, kLines, K::Text, Sidecar(Entry(kWhole)).substr(0, 120), kPeriod,
         1, {"rec.json"}},
        {"OurSidecarWithTrailingBytes", K::Text, kLines, K::Text, Sidecar(Entry(kWhole)) + std::string("\0\0}x", 4), kPeriod, 1,
         {"rec.json"}},
        {"SidecarOver64MiB", K::Text, kLines, K::Sparse65MiB, "", kPeriod, 1, {"rec.json", "64 MiB"}},
        {"SidecarDisagreesWithFile", K::Text, kLines, K::Text,
         Sidecar(Entry(R"("FirstLine": 3, "LineCount": 5)")), kPeriod, 1, {"rec.json", "line 7"}},
        {"SidecarIsAFifo", K::Text, kLines, K::Fifo, "", {}, 2, {"--period"}},

        // Empty and cut sample files.
        {"EmptyFile", K::Text, "", K::None, "", kPeriod, 1, {"rec.txt", "no whole line"}},
        {"EmptyFileWithZeroLineRecording", K::Text, "", K::Text,
         Sidecar(Entry(R"("FirstLine": 1, "LineCount": 0)")), {}, 0, {}},
        {"EmptyFileWithRecordingOfLines", K::Text, "", K::Text, Sidecar(Entry(kWhole)), {}, 1, {"rec.json"}},
        {"OnlyAPieceOfALine", K::Text, "0.5\t0.", K::None, "", kPeriod, 1, {"rec.txt:1:", "line end"}},
        {"LastLineCut", K::Text, kLines + "0.5\t0.", K::None, "", kPeriod, 1, {"rec.txt:6:", "line end"}},
        {"LastLineCutAfterTheRecordings", K::Text, kLines + "0.5\t0.", K::Text, Sidecar(Entry(kWhole)), {}, 1,
         {"rec.txt:6:", "line end"}},

        // Devices, pipes and folders as the sample file.
        {"SampleFileIsAFifo", K::Fifo, "", K::None, "", kPeriod, 1, {"rec.txt", "not a regular file"}},
        {"SampleFileIsDevZero", K::LinkToDevZero, "", K::None, "", kPeriod, 1, {"rec.txt", "not a regular file"}},
        {"SampleFileIsAFolder", K::Folder, "", K::None, "", kPeriod, 1, {"rec.txt"}},

        // Values that are not finite decimals of magnitude at most 1e6.
        {"ValueOf1e308", K::Text, "0.1\t0.2\n0.1\t1e308\n", K::None, "", kPeriod, 1, {"rec.txt:2:"}},
        {"ValueJustOver1e6", K::Text, "0.1\t0.2\n-1000000.5\t0\n", K::None, "", kPeriod, 1, {"rec.txt:2:"}},
        {"ValueOf1e6", K::Text, "0.1\t0.2\n-1000000\t1000000\n", K::None, "", kPeriod, 0, {}},
        {"NotANumber", K::Text, "nan\t0.2\n", K::None, "", kPeriod, 1, {"rec.txt:1:"}},
        {"Infinity", K::Text, "0.1\t0.2\n0.1\t0.2\n0.1\t-inf\n", K::None, "", kPeriod, 1, {"rec.txt:3:"}},
    };
}

// ---- The test ---------------------------------------------------------------

enum class Reading { Measures, Trajectories, Snapshot };

class HostileInput : public ::testing::TestWithParam<std::tuple<Case, Reading>> {
protected:
    void SetUp() override {
        dir = folder.Path();
    }

    // Puts what the case says at path.
    static void Make(const std::string& path, Kind kind, const std::string& text) {
        switch (kind) {
        case Kind::Text: std::ofstream(path, std::ios::binary) << text; break;
        case Kind::None: break;
        case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Kind::Folder: fs::create_directory(path); break;
        case Kind::LinkToDevZero: fs::create_symlink("/dev/zero", path); break;
        case Kind::Sparse65MiB: {
            // JSON of ours at the start, then 65 MiB of nothing: the size
            // alone must refuse it, before anything is parsed.
            std::ofstream(path, std::ios::binary) << Sidecar(Entry(kWhole));
            fs::resize_file(path, 65u << 20);
            break;
        }
        }
    }
    static std::string Content(const std::string& path, Kind kind) {
        return kind == Kind::Text || kind == Kind::Sparse65MiB ? ReadAll(path) : std::string();
    }

    TempFolder folder{"hostile"};
    std::string dir;
};

TEST_P(HostileInput, EndsWithItsExitStatusAndMessage) {
    const auto& [c, entry] = GetParam();
    const std::string sample = dir + "/rec.txt", sidecar = dir + "/rec.json", png = dir + "/out.png";
    Make(sample, c.sampleKind, c.sample);
    Make(sidecar, c.sidecarKind, c.sidecar);
    const std::string sampleBefore = Content(sample, c.sampleKind);
    const std::string sidecarBefore = Content(sidecar, c.sidecarKind);

    std::vector<std::string> args = entry == Reading::Measures       ? std::vector<std::string>{"--measures", sample}
                                    : entry == Reading::Trajectories ? std::vector<std::string>{"--trajectories", sample}
                                    : std::vector<std::string>{"--replay", sample, "--snapshot", png};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunProgram(args, dir, std::chrono::seconds(120));

    ASSERT_TRUE(run.finished) << "no end within 120 s; stderr:\n" << run.err;
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.status << "; stderr:\n" << run.err;
    EXPECT_EQ(run.status, c.exitCode) << "stderr:\n" << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    for (const std::string& s : c.says) EXPECT_NE(run.err.find(s), std::string::npos) << "\"" << s << "\" not in:\n" << run.err;
    if (c.exitCode != 0) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line expected:\n" << run.err;
        EXPECT_FALSE(fs::exists(png)) << "a refused snapshot wrote a picture";
    }
    EXPECT_TRUE(Content(sample, c.sampleKind) == sampleBefore) << "the sample file changed";
    EXPECT_TRUE(Content(sidecar, c.sidecarKind) == sidecarBefore) << "the sidecar changed";
}

INSTANTIATE_TEST_SUITE_P(
    Reader, HostileInput, ::testing::Combine(::testing::ValuesIn(Cases()),
                                             ::testing::Values(Reading::Measures, Reading::Trajectories,
                                                               Reading::Snapshot)),
    [](const auto& info) {
        const Reading r = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (r == Reading::Measures ? "_measures" : r == Reading::Trajectories ? "_trajectories" : "_snapshot");
    });

// ---- Exports and outputs ------------------------------------------------------

// Every file and folder under `root` (links as links), with the content of
// each file: what a refused export must leave as it was.
std::map<std::string, std::string> TreeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(fs::symlink_status(root))) return tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) tree[rel] = "<link to " + fs::read_symlink(it->path()).string() + ">";
        else if (it->is_directory()) tree[rel] = "<folder>";
        else tree[rel] = ReadAll(it->path().string());
    }
    return tree;
}

// Recordings for the export: a short one, then one of 400 lines, with our
// sidecar; `ds` is the dataset, `outside` a folder beside it.
struct ExportCase {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    std::vector<std::string> args;  // after --export-bids rec.txt --bids-dir ds
    int exitCode;
    std::vector<std::string> says;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

std::string TwoRecordings() {
    std::string lines = kLines;
    for (int i = 0; i < 400; ++i) lines += "0.123456\t-0.654321\r\n";
    return lines;
}
std::string TwoRecordingsSidecar() {
    return Sidecar(Entry(kWhole) + ", " +
                   R"({"StartDateTime": "2026-12-17T09:16:02.125Z", "SamplingPeriodMs": 50, )"
                   R"("StopReason": "right button", "FirstLine": 6, "LineCount": 400})");
}

const std::string kRun = "sub-01/motion/sub-01_task-draw_tracksys-cursor_run-";

std::vector<ExportCase> ExportCases() {
    const std::string long300(300, 'a');
    auto dataset = [](const std::string& dir) {
        fs::create_directories(dir + "/ds");
        std::ofstream(dir + "/ds/dataset_description.json") << "{}\n";
    };
    return {
        {"SubjectLabelOf300Letters", [](const std::string&) {}, {"--subject", long300, "--task", "draw"}, 2,
         {"longer than a file name"}},
        {"SessionLabelOf300Letters", [](const std::string&) {},
         {"--subject", "01", "--session", long300, "--task", "draw"}, 2, {"longer than a file name"}},
        {"TaskLabelMakingTooLongAName", [](const std::string&) {}, {"--subject", "01", "--task", long300}, 2,
         {"longer than a file name"}},
        {"FirstRunAtTheLimitWithTwoRecordings", [](const std::string&) {},
         {"--subject", "01", "--task", "draw", "--first-run", "2147483647"}, 2, {"2147483648", "--first-run"}},
        {"DatasetHoldingTheLastRunNumber",
         [](const std::string& dir) {
             fs::create_directories(dir + "/ds/sub-01/motion");
             std::ofstream(dir + "/ds/" + kRun + "2147483647_motion.tsv") << "0\t0\t0\n";
         },
         {"--subject", "01", "--task", "draw"}, 1, {"2147483648", "past the largest run number"}},
        {"ParticipantsLinkingOutside",
         [dataset](const std::string& dir) {
             dataset(dir);
             std::ofstream(dir + "/outside/participants.tsv") << "participant_id\nsub-77\n";
             fs::create_symlink("../outside/participants.tsv", dir + "/ds/participants.tsv");
         },
         {"--subject", "01", "--task", "draw"}, 1, {"participants.tsv", "symbolic link leading out of"}},
        {"RunFileLinkingOutsideWithForce",
         [](const std::string& dir) {
             fs::create_directories(dir + "/ds/sub-01/motion");
             std::ofstream(dir + "/outside/victim.tsv") << "keep me\n";
             fs::create_symlink("../../../outside/victim.tsv", dir + "/ds/" + kRun + "1_motion.tsv");
         },
         {"--subject", "01", "--task", "draw", "--first-run", "1", "--force"}, 1, {"run-1_motion.tsv", "symbolic link"}},
        {"SubjectFolderLinkingOutside",
         [dataset](const std::string& dir) {
             dataset(dir);
             fs::create_symlink("../outside", dir + "/ds/sub-01");
         },
         {"--subject", "01", "--task", "draw"}, 1, {"sub-01", "symbolic link leading out of"}},
    };
}

class HostileExport : public ::testing::TestWithParam<ExportCase> {
protected:
    TempFolder folder{"hostile_export"};
};

// A refused export says why and leaves the dataset and everything outside it
// as they were.
TEST_P(HostileExport, IsRefusedAndChangesNothing) {
    const ExportCase& c = GetParam();
    const std::string dir = folder.Path();
    fs::create_directory(dir + "/outside");
    std::ofstream(dir + "/rec.txt", std::ios::binary) << TwoRecordings();
    std::ofstream(dir + "/rec.json", std::ios::binary) << TwoRecordingsSidecar();
    c.prepare(dir);
    const auto before = TreeOf(dir);

    std::vector<std::string> args{"--export-bids", dir + "/rec.txt", "--bids-dir", dir + "/ds"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunProgram(args, dir, std::chrono::seconds(120));

    ASSERT_TRUE(run.finished) << run.err;
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.status << "; stderr:\n" << run.err;
    EXPECT_EQ(run.status, c.exitCode) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line expected:\n" << run.err;
    for (const std::string& s : c.says) EXPECT_NE(run.err.find(s), std::string::npos) << s << " not in:\n" << run.err;
    auto after = TreeOf(dir);
    after.erase(".stderr");
    auto expected = before;
    expected.erase(".stderr");
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Export, HostileExport, ::testing::ValuesIn(ExportCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An export that fails part-way (the long run's file does not fit under a
// file-size limit, after the short run's was written) leaves the dataset as
// it was; the same command again exports each recording once, and the
// validator finds no error.
TEST(HostileExportRetry, AFailedExportLeavesTheDatasetAsItWasAndTheRetryExportsOnce) {
    TempFolder folder{"export_retry"};
    const std::string dir = folder.Path();
    std::ofstream(dir + "/rec.txt", std::ios::binary) << TwoRecordings();
    std::ofstream(dir + "/rec.json", std::ios::binary) << TwoRecordingsSidecar();
    fs::create_directories(dir + "/ds");
    std::ofstream(dir + "/ds/README") << "Our study.\n";
    const std::vector<std::string> args{"--export-bids", dir + "/rec.txt", "--bids-dir", dir + "/ds",
                                        "--subject",     "01",             "--task",     "draw"};
    const auto before = TreeOf(dir + "/ds");

    const Outcome failed = RunProgram(args, dir, std::chrono::seconds(120), Output::DevNull, 8);
    ASSERT_TRUE(failed.finished && !failed.signalled) << failed.err;
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;
    EXPECT_EQ(TreeOf(dir + "/ds"), before) << "nothing half-made";

    const Outcome retried = RunProgram(args, dir, std::chrono::seconds(120));
    ASSERT_TRUE(retried.finished && !retried.signalled) << retried.err;
    ASSERT_EQ(retried.status, 0) << retried.err;
    const std::string scans = ReadAll(dir + "/ds/sub-01/sub-01_scans.tsv");
    EXPECT_EQ(std::count(scans.begin(), scans.end(), '\n'), 1 + 2) << scans;
    EXPECT_NE(scans.find("_run-1_motion.tsv"), std::string::npos) << scans;
    EXPECT_NE(scans.find("_run-2_motion.tsv"), std::string::npos) << scans;
    EXPECT_FALSE(fs::exists(dir + "/ds/" + kRun + "3_motion.tsv"));

    ASSERT_TRUE(fs::exists(QP_BIDS_VALIDATOR)) << "no BIDS validator: run tools/install-deps.sh --test";
    const std::string report = dir + "/report.json";
    const std::string command = "timeout 120 " QP_BIDS_VALIDATOR " --json '" + dir + "/ds' > '" + report +
                                "' 2>/dev/null";
    (void)std::system(command.c_str());
    const std::string json = ReadAll(report);
    const size_t errors = json.find("\"errors\":");
    ASSERT_NE(errors, std::string::npos) << json.substr(0, 2000);
    EXPECT_EQ(json.compare(errors, 11, "\"errors\":[]"), 0) << json.substr(errors, 2000);
}

// Each analysis with its standard output full or closed: nothing is lost
// without a word; the program says why and fails.
TEST(HostileOutput, AFullOrClosedStandardOutputIsReported) {
    TempFolder folder{"hostile_output"};
    const std::string dir = folder.Path();
    std::ofstream(dir + "/rec.txt", std::ios::binary) << TwoRecordings();
    std::ofstream(dir + "/rec.json", std::ios::binary) << TwoRecordingsSidecar();
    const std::vector<std::vector<std::string>> analyses = {
        {"--measures", dir + "/rec.txt"},
        {"--trajectories", dir + "/rec.txt"},
        {"--trajectories", dir + "/rec.txt", "--normalize", "101"},
    };
    const struct { Output output; const char* says; } outputs[] = {
        {Output::DevFull, "No space left on device"},
        {Output::Closed, "Bad file descriptor"},
    };
    for (const auto& args : analyses) {
        for (const auto& o : outputs) {
            SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[2] : "") + " to " + o.says);
            const Outcome run = RunProgram(args, dir, std::chrono::seconds(120), o.output);
            ASSERT_TRUE(run.finished && !run.signalled) << run.err;
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("quillPath1_v1: cannot write to standard output: " + std::string(o.says)),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        }
    }
}

// Screen pixels need the window's place on the screen: a file without a
// sidecar, and one whose entry lacks ClientOrigin, are refused by every
// analysis with one line naming the recording, exit 1, and no dataset made.
TEST(HostileUnits, ScreenPixelsWithoutTheWindowsPlaceAreRefused) {
    TempFolder folder{"hostile_units"};
    const std::string dir = folder.Path();
    std::ofstream(dir + "/rec.txt", std::ios::binary) << kLines;
    const struct {
        const char* what;
        std::string sidecar;  // empty: none
        const char* says;
    } cases[] = {
        {"no sidecar", "", "quillPath1_v1: rec.txt: recording 1 has no sidecar entry"},
        {"an entry without ClientOrigin", Sidecar(Entry(kWhole)),
         "quillPath1_v1: rec.txt: recording 1 has no ClientOrigin in its sidecar entry"},
    };
    const std::vector<std::vector<std::string>> analyses = {
        {"--measures", dir + "/rec.txt"},
        {"--trajectories", dir + "/rec.txt"},
        {"--export-bids", dir + "/rec.txt", "--bids-dir", dir + "/ds", "--subject", "01", "--task", "draw"},
    };
    for (const auto& c : cases) {
        fs::remove(dir + "/rec.json");
        if (!c.sidecar.empty()) std::ofstream(dir + "/rec.json", std::ios::binary) << c.sidecar;
        for (std::vector<std::string> args : analyses) {
            SCOPED_TRACE(std::string(c.what) + ", " + args[0]);
            args.insert(args.end(), {"--units", "screen", "--period", "50"});
            const Outcome run = RunProgram(args, dir, std::chrono::seconds(120));
            ASSERT_TRUE(run.finished && !run.signalled) << run.err;
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_FALSE(fs::exists(dir + "/ds")) << "a dataset was made";
        }
        // Window pixels need only the scale: the same files are read.
        const Outcome window = RunProgram({"--trajectories", dir + "/rec.txt", "--units", "window", "--period", "50"},
                                          dir, std::chrono::seconds(120));
        EXPECT_TRUE(window.finished && !window.signalled && window.status == 0) << window.err;
    }
}

}  // namespace
