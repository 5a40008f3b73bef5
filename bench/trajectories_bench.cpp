// The trajectories of a file of 1,000,000 lines in ten recordings, in long
// form and time-normalised to mousetrap's 101 steps (goal: under a second
// each). The CSV goes to a stream that drops it, as to /dev/null.
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>

#include "app/analysis/trajectories.h"
#include "big_sample_file.h"

namespace {

using qp::bench::kLines;

// Counts what it is given and keeps nothing.
class DroppingBuffer : public std::streambuf {
public:
    size_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += size_t(n);
        return n;
    }
    int overflow(int c) override {
        ++bytes;
        return c;
    }
};

void Trajectories(benchmark::State& state, std::optional<int> steps) {
    const std::string& file = qp::bench::BigSampleFile::Get().file;
    for (auto _ : state) {
        DroppingBuffer dropped;
        std::ostream out(&dropped);
        std::ostringstream err;
        if (qp::RunTrajectories(file, std::nullopt, steps, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(dropped.bytes);
        state.counters["bytes"] = double(dropped.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_TrajectoriesLongOfAMillionLines(benchmark::State& state) { Trajectories(state, std::nullopt); }
BENCHMARK(BM_TrajectoriesLongOfAMillionLines)->Unit(benchmark::kMillisecond);

void BM_TrajectoriesNormalizedOfAMillionLines(benchmark::State& state) { Trajectories(state, 101); }
BENCHMARK(BM_TrajectoriesNormalizedOfAMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
