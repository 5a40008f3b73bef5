// Costs of the sidecar and the measures on a large sample file: the measures
// of a file of 1,000,000 lines in ten recordings (goal: under a second), the
// line count the journal takes when a target is chosen, and one sidecar save.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/measures.h"
#include "app/sidecar.h"

namespace {

constexpr int kLines = 1'000'000;
constexpr int kRecordings = 10;

// A random walk on the pixel grid, written as the tool writes it, with a
// sidecar of ten recordings, each with a few skipped ticks.
struct BigFile {
    std::string dir, file;
    BigFile() {
        char tmpl[] = "/tmp/qp_measures_bench_XXXXXX";
        dir = mkdtemp(tmpl);
        file = dir + "/big.txt";
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> step(-3, 3);
        std::string text;
        text.reserve(size_t(kLines) * 20);
        int x = 933, y = 261;
        char line[64];
        for (int i = 0; i < kLines; ++i) {
            x += step(rng);
            y += step(rng);
            std::snprintf(line, sizeof line, "%f\t%f\r\n", (x - 933) / 250.0, (y - 261) / -250.0);
            text += line;
        }
        std::ofstream(file, std::ios::binary) << text;
        qp::SidecarDocument doc;
        doc.sampleFile = "big.txt";
        for (int r = 0; r < kRecordings; ++r) {
            qp::RecordingEntry e;
            e.startDateTime = qp::FormatUtc(1'797'498'902'125 + int64_t(r) * 3'600'000);
            e.samplingPeriodMs = 1;
            e.firstLine = int64_t(r) * (kLines / kRecordings) + 1;
            e.lineCount = kLines / kRecordings;
            e.stopReason = "right button";
            for (int s = 1; s <= 5; ++s) e.skippedTicks.push_back({e.firstLine + s * 10'000, s});
            doc.recordings.push_back(e);
        }
        std::ofstream(dir + "/big.json", std::ios::binary) << qp::SidecarToJson(doc);
    }
    ~BigFile() { std::filesystem::remove_all(dir); }
};

BigFile& Big() {
    static BigFile big;
    return big;
}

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
    for (auto _ : state) benchmark::DoNotOptimize(qp::CountLines(file));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CountLinesOfAMillionLines)->Unit(benchmark::kMillisecond);

// One save while recording: a document with 1000 late runs, written
// atomically (temporary file, fsync, rename, folder fsync).
void BM_SidecarSave(benchmark::State& state) {
    qp::SidecarJournal journal;
    journal.Open(Big().dir + "/save.txt", 0);
    journal.BeginRecording({qp::UtcMsNow(), 1, {1920, 1080}, {0, 0}});
    for (int i = 0; i < 1000; ++i) journal.AddLateTick(int64_t(i) * 7 + 1, 3.5);
    for (auto _ : state) benchmark::DoNotOptimize(journal.Save());
}
BENCHMARK(BM_SidecarSave)->Unit(benchmark::kMillisecond);

}  // namespace
