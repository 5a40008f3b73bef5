// Costs of the sidecar and the measures on a large sample file: the measures
// of a file of 1,000,000 lines in ten recordings (goal: under a second), the
// line count the journal takes when a target is chosen, and one sidecar save.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/analysis/measures.h"
#include "app/common/utc_time.h"
#include "app/sidecar/sidecar_journal.h"
#include "big_sample_file.h"
#include "platform/file/line_count.h"

namespace {

using qp::bench::kLines;

qp::bench::BigSampleFile& Big() { return qp::bench::BigSampleFile::Get(); }

void BM_MeasuresOfAMillionLines(benchmark::State& state) {
    const std::string& file = Big().file;
    for (auto _ : state) {
        std::ostringstream out, err;
        if (qp::RunMeasures(file, std::nullopt, out, err) != 0) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MeasuresOfAMillionLines)->Unit(benchmark::kMillisecond);

void BM_CountLinesOfAMillionLines(benchmark::State& state) {
    const std::string& file = Big().file;
    for (auto _ : state) benchmark::DoNotOptimize(CountLines(file));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CountLinesOfAMillionLines)->Unit(benchmark::kMillisecond);

// One save while recording: a document with 1000 late runs, written
// atomically (temporary file, fsync, rename, folder fsync).
void BM_SidecarSave(benchmark::State& state) {
    qp::SidecarJournal journal;
    journal.Open(Big().dir + "/save.txt", 0);
    qp::RecordingStart start;
    start.startUtcMs = qp::UtcMsNow();
    start.screenSize = {1920, 1080};
    journal.BeginRecording(start);
    std::vector<qp::LateRun> runs;
    for (int i = 0; i < 1000; ++i) runs.push_back({int64_t(i) * 7 + 1, 1, 3.5});
    journal.UpdateTicks(runs, {});
    for (auto _ : state) benchmark::DoNotOptimize(journal.Save());
}
BENCHMARK(BM_SidecarSave)->Unit(benchmark::kMillisecond);

}  // namespace
