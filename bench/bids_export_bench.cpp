// The Motion-BIDS export of a file of 1,000,000 lines in ten recordings:
// ten runs of motion, channels, motion sidecar and events files, the scans
// table and the dataset's files, each written to a temporary name, synced
// and renamed (goal: under 2 s). Every iteration replaces the same runs.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/analysis/bids_export.h"
#include "big_sample_file.h"

namespace {

void BM_BidsExportOfAMillionLines(benchmark::State& state) {
    const qp::bench::BigSampleFile& big = qp::bench::BigSampleFile::Get();
    qp::BidsExportOptions o;
    o.file = big.file;
    o.dir = big.dir + "/bids";
    o.subject = "01";
    o.task = "bench";
    o.firstRun = 1;
    o.force = true;
    for (auto _ : state) {
        std::ostringstream out, err;
        if (qp::RunBidsExport(o, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    state.SetItemsProcessed(state.iterations() * qp::bench::kLines);
}
BENCHMARK(BM_BidsExportOfAMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
