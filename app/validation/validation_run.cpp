// The validation's run.
//
//   1. the mover thread
//   2. the temporary folder and the pointer's way back
//   3. reading the recording back
//   4. RunValidation, RunValidateCommand
#include "app/validation/validation_run.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analysis/sample_reader.h"
#include "app/common/grid_units.h"
#include "app/recording/recorder.h"
#include "app/sidecar/sidecar_document.h"
#include "app/validation/validation.h"
#include "platform/backend/backend.h"

namespace qp {

namespace {

constexpr const char* kProgram = "quillPath1_v1";

POINT Offset(POINT p, POINT by) { return POINT{p.x + by.x, p.y + by.y}; }
bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
std::string Text(POINT p) {
    std::string text("(");
    text.append(std::to_string(p.x)).append(", ").append(std::to_string(p.y)).append(")");
    return text;
}

// ------------------------------------------------------- 1. the mover thread

// Moves 1 .. count - 1 of the path, move k due half a period before the
// k-th deadline after the first; waits on the clock's absolute deadlines, so
// a late move does not delay the next one's time. The moves are the
// thread's own until Join.
class MoverThread {
public:
    MoverThread(backend::SamplingSource& clock, backend::PointerMover& mover) : m_clock(clock), m_mover(mover) {}
    ~MoverThread() { Join(); }
    MoverThread(const MoverThread&) = delete;
    MoverThread& operator=(const MoverThread&) = delete;

    void Start(POINT clientOrigin, double firstDeadlineMs, double periodMs, std::int64_t count) {
        m_moves.reserve(static_cast<size_t>(count > 1 ? count - 1 : 0));
        // Quit signals stay with the thread that runs the validation.
        sigset_t quit, old;
        sigemptyset(&quit);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&quit, sig);
        pthread_sigmask(SIG_BLOCK, &quit, &old);
        m_clock.Attach();
        m_thread = std::thread([=, this] { Run(clientOrigin, firstDeadlineMs, periodMs, count); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    void Stop() {
        m_stop = true;
        m_clock.Wake();
    }
    // Waits for the thread (stopped, or done) and gives its moves.
    std::vector<ValidationMove> Join() {
        if (m_thread.joinable()) {
            Stop();
            m_thread.join();
        }
        return std::move(m_moves);
    }
    bool DisplayLost() const { return m_lost; }

private:
    void Run(POINT clientOrigin, double firstDeadlineMs, double periodMs, std::int64_t count) {
        for (std::int64_t k = 1; k < count && !m_stop; ++k) {
            ValidationMove move;
            move.screen = Offset(ValidationPathPoint(k), clientOrigin);
            move.dueMs = firstDeadlineMs + static_cast<double>(k) * periodMs - periodMs / 2;
            if (!m_clock.WaitUntil(move.dueMs)) {  // woken: stopping, or look again
                --k;
                continue;
            }
            move.sentMs = m_clock.NowMs();
            POINT reached;
            if (!m_mover.MoveTo(move.screen, reached)) {
                m_lost = true;
                break;
            }
            move.confirmedMs = m_clock.NowMs();
            m_moves.push_back(move);
        }
        m_clock.Detach();
    }

    backend::SamplingSource& m_clock;
    backend::PointerMover& m_mover;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lost{false};
    std::vector<ValidationMove> m_moves;
};

// ------------------------------- 2. the temporary folder, the pointer's way back

// A folder of our own (mode 0700, a fresh name); everything in it is the
// run's, and goes with it.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& parent) {
        std::string name = (parent.empty() ? std::string("/tmp") : parent) + "/quillPath1_v1-validation-XXXXXX";
        if (mkdtemp(name.data())) m_path = name;
    }
    ~TemporaryFolder() {
        if (m_path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Puts the pointer back where it was when the run began.
class PointerHome {
public:
    PointerHome(backend::PointerMover& mover, POINT home) : m_mover(mover), m_home(home) {}
    ~PointerHome() {
        POINT reached;
        (void)m_mover.MoveTo(m_home, reached);
    }
    PointerHome(const PointerHome&) = delete;
    PointerHome& operator=(const PointerHome&) = delete;

private:
    backend::PointerMover& m_mover;
    POINT m_home;
};

// ---------------------------------------------------- 3. reading it back

// The lines of the file's one recording in screen pixels, with their
// deadlines (skips counted) and the reading times handed over, in order.
std::variant<std::vector<ValidationLine>, std::string> ReadLines(const std::string& file, int periodMs,
                                                                 double firstDeadlineMs, POINT clientOrigin,
                                                                 const std::vector<SampleValues>& values) {
    auto read = ReadSampleFile(file, periodMs);
    if (const auto* failure = std::get_if<FileReadError>(&read)) return failure->message;
    const auto& recordings = std::get<SampleFileContents>(read).recordings;
    if (recordings.size() != 1)
        return "the recording's file holds " + std::to_string(recordings.size()) + " recordings, not one";
    const SampleRecording& r = recordings.front();
    std::vector<ValidationLine> lines;
    lines.reserve(r.points.size());
    for (size_t i = 0; i < r.points.size(); ++i) {
        ValidationLine l;
        l.line = r.firstLine + static_cast<std::int64_t>(i);
        l.tick = std::llround(r.timesMs[i] / r.periodMs);
        l.screen = ScreenPixelOf(r.points[i].x, r.points[i].y, clientOrigin);
        l.deadlineMs = firstDeadlineMs + r.timesMs[i];
        l.readMs = i < values.size() ? values[i].readMs : l.deadlineMs;
        lines.push_back(l);
    }
    if (lines.size() != values.size())
        return "the file holds " + std::to_string(lines.size()) + " lines, the sampler handed over " +
               std::to_string(values.size()) + " values";
    return lines;
}

// The members of the recording's "Timing" object in its sidecar, as they
// are written there; none when the sidecar has none.
std::vector<std::pair<std::string, std::string>> TimingOf(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> figures;
    std::ifstream in(SidecarPathFor(file), std::ios::binary);
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("Recordings") || !doc["Recordings"].is_array() ||
        doc["Recordings"].empty())
        return figures;
    const auto& entry = doc["Recordings"].back();
    if (!entry.is_object() || !entry.contains("Timing") || !entry["Timing"].is_object()) return figures;
    for (const auto& [name, value] : entry["Timing"].items()) figures.emplace_back(name, value.dump());
    return figures;
}

}  // namespace

// ------------------------------------- 4. RunValidation, RunValidateCommand

int RunValidation(ValidationDevices devices, const ValidationSetup& setup, std::ostream& out, std::ostream& err) {
    auto fail = [&](const std::string& message, int code) {
        err << kProgram << ": " << message << "\n";
        return code;
    };
    if (!devices.sampling || !devices.moverClock || !devices.mover)
        return fail("the validation needs a sampling clock and a way to move the pointer", 1);
    backend::SamplingSource& clock = *devices.moverClock;
    backend::PointerMover& mover = *devices.mover;
    const double periodMs = setup.periodMs;
    const POINT origin = ValidationClientOrigin(setup.screen);
    // The grid picture, where the path runs, must lie on the screen.
    const auto [left, top, width, height] = kGridPictureRect;
    if (origin.x + left < 0 || origin.y + top < 0 || origin.x + left + width > setup.screen.cx ||
        origin.y + top + height > setup.screen.cy)
        return fail("the screen (" + std::to_string(setup.screen.cx) + " x " + std::to_string(setup.screen.cy) +
                        ") is smaller than the grid (" + std::to_string(width) + " x " + std::to_string(height) + ")",
                    1);
    POINT home;
    if (!mover.Position(home)) return fail("the pointer's position cannot be read", 1);

    TemporaryFolder folder(setup.folder);
    if (folder.Path().empty()) return fail("no temporary folder could be made in " + setup.folder, 1);
    const std::string target = folder.Path() + "/validation.txt";
    Recorder recorder;
    recorder.UseSource(std::move(devices.sampling));
    recorder.FollowWindow([origin, screen = setup.screen] { return WindowPlace{origin, origin, screen}; });
    recorder.SetHandOverLimit(static_cast<size_t>(setup.lines) + 1);
    recorder.SetRealtime(setup.realtime);
    recorder.ApplyPeriod(setup.periodMs);
    if (const TargetChoice choice = recorder.ChooseTarget(target); choice.open)
        return fail(choice.open->Message().GetString(), 1);

    // Move 0, before the recording: it must get there.
    PointerHome pointerBack(mover, home);
    ValidationMove first;
    first.screen = Offset(ValidationPathPoint(0), origin);
    first.sentMs = clock.NowMs();
    POINT reached;
    const bool moved = mover.MoveTo(first.screen, reached);
    first.confirmedMs = first.dueMs = clock.NowMs();
    if (!moved) return fail("the display went away", 1);
    if (!Same(reached, first.screen)) {
        const std::string why = mover.GrabbedByAnother()
                                    ? "another program holds the pointer grabbed; let it go and try again"
                                    : "the display ignores synthesised input; --validate needs an X11 session";
        return fail("the pointer did not move to " + Text(first.screen) + " (it stayed at " + Text(reached) + "): " + why,
                    2);
    }

    StartOptions start;
    start.lineLimit = static_cast<std::uint64_t>(setup.lines);
    start.label = "validation";
    if (recorder.Start(start) != StartResult::Started) return fail("the recording could not start", 1);
    const double firstDeadline = recorder.LastRecording().sampling.startDeadlineMs;
    MoverThread moverThread(clock, mover);
    moverThread.Start(origin, firstDeadline, periodMs, setup.lines);

    std::vector<SampleValues> values;
    values.reserve(static_cast<size_t>(setup.lines));
    bool interrupted = false;
    while (recorder.State() == RecorderState::Recording) {
        recorder.Poll();
        recorder.Take(values);
        if (setup.interrupted && setup.interrupted()) {
            interrupted = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (interrupted) recorder.Stop(StopReason::Signal, AfterStop::ReleaseTarget);
    const double endMs = clock.NowMs();
    std::vector<ValidationMove> moves{first};
    for (const ValidationMove& m : moverThread.Join()) moves.push_back(m);
    recorder.Take(values);
    const RecordingRecord record = recorder.LastRecording();
    if (const SampleWriter::Error e = recorder.Stop(StopReason::Closed, AfterStop::ReleaseTarget))
        return fail(e->Message().GetString(), 1);

    if (interrupted) return fail("the validation was interrupted", 1);
    if (moverThread.DisplayLost() || record.reason == StopReason::DisplayLost) return fail("the display went away", 1);
    if (record.reason != StopReason::Duration)
        return fail(std::string("the recording ended early (") + StopReasonText(record.reason) + ")" +
                        (record.sampling.error ? ": " + std::string(record.sampling.error->Message().GetString()) : ""),
                    1);
    auto lines = ReadLines(target, setup.periodMs, firstDeadline, origin, values);
    if (const auto* message = std::get_if<std::string>(&lines)) return fail(*message, 1);
    const ValidationResult result =
        CheckValidation(moves, std::get<std::vector<ValidationLine>>(lines), periodMs, endMs);
    out << ValidationReport(result, TimingOf(target));
    return result.Passed() ? 0 : 1;
}

int RunValidateCommand(int periodMs, std::int64_t lines, bool realtime, std::ostream& out, std::ostream& err) {
    std::string error;
    std::unique_ptr<backend::Backend> display(backend::CreateSdlBackend(error));
    if (!display) {
        err << kProgram << ": no display could be opened (" << error << ")\n";
        return 1;
    }
    backend::InstallQuitSignals();
    ValidationDevices devices;
    devices.mover = display->CreatePointerMover(error);
    if (!devices.mover) {
        err << kProgram << ": the pointer cannot be moved (" << error << "); --validate needs an X11 session\n";
        return 2;
    }
    devices.sampling = display->CreateSamplingSource(0);
    devices.moverClock = display->CreateSamplingSource(0);
    ValidationSetup setup;
    setup.periodMs = periodMs;
    setup.lines = lines;
    setup.realtime = realtime;
    setup.screen = display->DeviceScreenSize();
    const char* tmp = std::getenv("TMPDIR");
    setup.folder = tmp && *tmp ? tmp : "/tmp";
    setup.interrupted = [] { return backend::QuitSignalPending(); };
    return RunValidation(std::move(devices), setup, out, err);
}

}  // namespace qp
