// The sidecar's periodic save while recording, with a long recording's lists
// of late runs: an hour at 1 ms (72,000 late runs at 20 a second, the rate of
// a quiet development machine) and 8 hours (576,000; listed up to the
// sampler's cap, counted all in Timing). Side by side:
//   Tree      the document made into a JSON tree and written indented, one
//             value a line (how the sidecar was written before);
//   Direct    SidecarToJson: the lists written from the model, one late run
//             or skip a line;
//   Save      the journal's whole save on the interface thread: the text,
//             then written, synced and renamed over the sidecar.
// Each gives the sidecar's size in bytes. The files go to a folder in /tmp,
// or to the one QP_BENCH_DIR names.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/recording/sampler.h"
#include "app/sidecar/sidecar_journal.h"

namespace {

using qp::LateRun;
using qp::SkippedTicks;

constexpr int64_t kLateRunsPerSecond = 20;

// A recording of `seconds` at 1 ms with a late run of one or two lines
// every 50 ms, worst lateness varying, and a skip every hour; lists cut at
// the sampler's cap as the sampler cuts them.
qp::RecordingEntry Recording(int64_t seconds) {
    qp::RecordingEntry r;
    r.startDateTime = "2026-12-17T09:15:02.125Z";
    r.samplingPeriodMs = 1;
    r.firstLine = 1;
    r.lineCount = seconds * 1000;
    r.stopReason = "recording";
    const int64_t runs = seconds * kLateRunsPerSecond;
    for (int64_t i = 0; i < runs && r.lateRuns.size() < qp::kMaxListedTicks; ++i)
        r.lateRuns.push_back(LateRun{i * 50 + 7, 1 + i % 2, 1.0 + static_cast<double>(i % 997) * 0.013});
    for (int64_t h = 1; h <= seconds / 3600; ++h) r.skippedTicks.push_back(SkippedTicks{h * 3600000, 25000});
    qp::TimingEntry t;
    t.readingsPerSecond = 973.214;
    t.onTimeShare = 0.9731;
    t.lateMsP50 = 0.05;
    t.lateMsP99 = 1.21;
    t.lateMsMax = 23.0;
    t.queryMsP99 = 0.31;
    t.readings = r.lineCount - runs;
    t.lateRuns = runs;
    t.lateLines = runs * 3 / 2;
    t.skips = static_cast<int64_t>(r.skippedTicks.size());
    t.skippedTicks = t.skips * 25000;
    r.timing = t;
    if (t.lateRuns > static_cast<int64_t>(r.lateRuns.size())) r.lateRunsListed = static_cast<int64_t>(r.lateRuns.size());
    return r;
}

qp::SidecarDocument Document(int64_t seconds) {
    qp::SidecarDocument doc;
    doc.sampleFile = "long.txt";
    doc.recordings.push_back(Recording(seconds));
    return doc;
}

// The document as a tree, indented one value a line.
std::string TreeText(const qp::SidecarDocument& doc) {
    using Json = nlohmann::ordered_json;
    Json recordings = Json::array();
    for (const auto& r : doc.recordings) {
        Json late = Json::array(), skipped = Json::array();
        for (const auto& l : r.lateRuns)
            late.push_back({{"FirstLine", l.firstLine}, {"Count", l.count}, {"MaxLateMs", l.maxLateMs}});
        for (const auto& s : r.skippedTicks) skipped.push_back({{"AfterLine", s.afterLine}, {"Count", s.count}});
        Json j;
        j["StartDateTime"] = r.startDateTime;
        j["SamplingPeriodMs"] = r.samplingPeriodMs;
        j["FirstLine"] = r.firstLine;
        j["LineCount"] = r.lineCount;
        j["StopReason"] = r.stopReason;
        j["LateRuns"] = std::move(late);
        j["SkippedTicks"] = std::move(skipped);
        recordings.push_back(std::move(j));
    }
    Json j;
    j["SoftwareName"] = doc.softwareName;
    j["SampleFile"] = doc.sampleFile;
    j["Recordings"] = std::move(recordings);
    return j.dump(2) + "\n";
}

void BM_Tree(benchmark::State& state) {
    const qp::SidecarDocument doc = Document(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) bytes = TreeText(doc).size();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["listed"] = static_cast<double>(doc.recordings[0].lateRuns.size());
}

void BM_Direct(benchmark::State& state) {
    const qp::SidecarDocument doc = Document(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) bytes = qp::SidecarToJson(doc).size();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["listed"] = static_cast<double>(doc.recordings[0].lateRuns.size());
}

// The journal's periodic save as the recorder makes it: the tail of the
// lists and the figures handed over, then the file written.
void BM_Save(benchmark::State& state) {
    const char* dir = std::getenv("QP_BENCH_DIR");
    const std::string target = std::string(dir ? dir : "/tmp") + "/qp_bench_save_" + std::to_string(getpid()) + ".txt";
    const qp::RecordingEntry r = Recording(state.range(0));
    qp::SidecarJournal journal;
    if (journal.Open(target, 0) != qp::JournalStatus::Ok) state.SkipWithError("open failed");
    qp::RecordingStart start;
    start.screenSize = {1920, 1080};
    journal.BeginRecording(start);
    journal.UpdateTicks(r.lateRuns, r.skippedTicks);
    for (auto _ : state) {
        const size_t from = journal.ListedLateRuns() - 1;
        journal.UpdateTicks({r.lateRuns.back()}, {}, from, journal.ListedSkips());
        journal.UpdateTiming(*r.timing);
        journal.UpdateLineCount(r.lineCount);
        if (journal.Save() != qp::JournalStatus::Ok) state.SkipWithError("save failed");
    }
    journal.Close();
    unlink(journal.SidecarPath().c_str());
    unlink(qp::SidecarPathFor(target).c_str());
}

constexpr int64_t kHour = 3600, kEightHours = 8 * 3600;

}  // namespace

BENCHMARK(BM_Tree)->Arg(kHour)->Arg(kEightHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->Arg(kHour)->Arg(kEightHours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(kHour)->Arg(kEightHours)->Unit(benchmark::kMillisecond);
