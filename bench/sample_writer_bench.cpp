// The sample file's costs: a line handed to the system in its tick (one
// write() each), against the buffered text file that wrote a whole buffer
// now and then; and one fdatasync after a second of lines at 50 ms (20
// lines) and at 1 ms (1000 lines), the work of the syncing thread per second.
// The files go to a folder in /tmp, or to the one QP_BENCH_DIR names.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/file/sample_writer.h"
#include "platform/file/stdiofile.h"

namespace {

const char* kLine = "0.004000\t-0.004000";

std::string BenchFile(const char* name) {
    const char* dir = std::getenv("QP_BENCH_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/qp_bench_" + name + "_" + std::to_string(getpid());
    unlink(path.c_str());
    return path;
}

// state.range(0): the syncing thread's interval in ms (1000 as in use; 1 to
// see whether a write waits behind a sync in progress).
void BM_WriteLineOneWriteEach(benchmark::State& state) {
    const std::string path = BenchFile("write");
    SampleWriter w;
    w.SetSyncInterval(std::chrono::milliseconds(state.range(0)));
    if (w.Open(path)) state.SkipWithError("open failed");
    for (auto _ : state) {
        if (w.WriteLine(kLine)) state.SkipWithError("write failed");
    }
    (void)w.Close();
    unlink(path.c_str());
}
BENCHMARK(BM_WriteLineOneWriteEach)->Arg(1000)->Arg(1);

void BM_WriteStringBuffered(benchmark::State& state) {
    const std::string path = BenchFile("buffered");
    CStdioFile f;
    f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText);
    const std::string line = std::string(kLine) + "\n";
    for (auto _ : state) f.WriteString(line.c_str());
    f.Close();
    unlink(path.c_str());
}
BENCHMARK(BM_WriteStringBuffered);

// One sync after state.range(0) new lines.
void BM_SyncAfterLines(benchmark::State& state) {
    const std::string path = BenchFile("sync");
    SampleWriter w;
    if (w.Open(path)) state.SkipWithError("open failed");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i) (void)w.WriteLine(kLine);
        state.ResumeTiming();
        if (w.Sync()) state.SkipWithError("sync failed");
    }
    (void)w.Close();
    unlink(path.c_str());
}
BENCHMARK(BM_SyncAfterLines)->Arg(20)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
