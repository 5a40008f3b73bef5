// Fuzz target of the reader of recordings.
//
// One input is a sample file and its sidecar together: the bytes before the
// first line that is exactly "--- sidecar ---" are the sample file, the bytes
// after it the sidecar; without that line the whole input is the sample file
// and there is no sidecar. Both are written to a folder of the process's own
// and read the ways the program reads them:
//   - the measures (--measures), with --period 50 and without it;
//   - the trajectories (--trajectories), long and normalised;
//   - the replay (--replay): the recordings loaded, every point scheduled by
//     the player and drawn with the markers as the snapshot draws them;
//   - the recorder choosing the file as its target: an existing sidecar is
//     read, repaired and written back.
// Whatever the input, each must end with a result or an error, never with a
// sanitizer report, a signal or a hang.
//
// Built with libFuzzer by `make fuzz`; built with a small main of its own
// (regression_main.cpp) for `make test`, which feeds it every input kept in
// tests/fuzz/corpus/ and tests/fuzz/regressions/.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/measures.h"
#include "app/analysis/replay.h"
#include "app/analysis/trajectories.h"
#include "app/sidecar/sidecar_journal.h"
#include "app/ui/grid_drawing.h"

namespace {

constexpr std::string_view kSplitLine = "--- sidecar ---\n";

// Where the sidecar's bytes start, or npos for an input without one; the
// sample file is everything before the split line.
size_t SplitAt(std::string_view input) {
    if (input.starts_with(kSplitLine)) return 0;
    const size_t found = input.find("\n" + std::string(kSplitLine));
    return found == std::string_view::npos ? found : found + 1;
}

// A folder of this process's own, made on first use and removed at exit
// (kept apart from static destruction, which runs before the exit handler).
const std::string& Folder() {
    static const std::string* const folder = [] {
        // Memory-backed when it can be: the recorder syncs the sidecar it writes.
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = tmp && *tmp ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        auto* made = new std::string(base + "/qp_reader_fuzz_XXXXXX");
        if (!::mkdtemp(made->data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            for (const char* name : {"/rec.txt", "/rec.json"}) ::unlink((Folder() + name).c_str());
            ::rmdir(Folder().c_str());
        });
        return made;
    }();
    return *folder;
}

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The replay: every point due in order, the player paused and resumed once,
// then the markers and paths drawn on a surface of the dialog's client size.
void Replay(const std::string& file) {
    auto loaded = qp::LoadReplay(file, std::nullopt, 50);
    auto* data = std::get_if<qp::ReplayData>(&loaded);
    if (!data) return;
    qp::ReplayPlayer player(data->recordings, 0.5);
    player.Start(0.0);
    size_t shown = 0;
    for (double now = 0.0; !player.Finished() && shown < 100000;) {
        const std::vector<qp::ReplayStep> due = player.Due(now);
        for (const qp::ReplayStep& s : due) (void)data->recordings.at(s.recording).points.at(s.point);
        shown += due.size() + 1;
        if (shown == 1) {
            player.Pause(now);
            player.Resume(now + 1000.0);
        }
        const std::optional<double> next = player.NextDueMs();
        if (!next) break;
        now = *next;
    }

    CDC dc;
    CBitmap surface;
    if (!dc.CreateCompatibleDC(nullptr) || !surface.CreateBitmap(1200, 540)) return;
    HBITMAP old = dc.SelectObject(&surface);
    for (const qp::MarkerEntry& m : data->markers)
        qp::DrawMarker(dc, qp::MarkerColourNamed(m.colour), POINT{m.clientPixel[0], m.clientPixel[1]});
    std::vector<POINT> pixels;
    for (const qp::ReplayRecording& r : data->recordings) {
        pixels.clear();
        for (const qp::SamplePoint& p : r.points) {
            const qp::ClientPixel c = qp::GridToClient(p);
            pixels.push_back(POINT{c.x, c.y});
        }
        qp::DrawTrail(dc, pixels.data(), pixels.size());
    }
    dc.SelectObject(old);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = SplitAt(input);
    const std::string file = Folder() + "/rec.txt", sidecar = Folder() + "/rec.json";
    if (split != std::string_view::npos) {
        Write(file, input.substr(0, split));
        Write(sidecar, input.substr(split + kSplitLine.size()));
    } else {
        Write(file, input);
        ::unlink(sidecar.c_str());
    }

    std::ostringstream out, err;
    qp::RunMeasures(file, 50, out, err);
    qp::RunMeasures(file, std::nullopt, out, err);
    qp::RunTrajectories(file, 50, std::nullopt, out, err);
    qp::RunTrajectories(file, std::nullopt, 11, out, err);
    Replay(file);

    qp::SidecarJournal journal;
    journal.Open(file);
    journal.Close();
    return 0;
}
