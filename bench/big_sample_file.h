// A sample file of 1,000,000 lines in ten recordings at 1 ms, as the tool
// writes it, for the benchmarks of everything that reads recordings back:
// a random walk on the pixel grid, with a sidecar of ten recordings, each
// with a few skipped ticks. Made once per process in a folder of its own
// under /tmp and removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/common/utc_time.h"
#include "app/sidecar/sidecar_document.h"

namespace qp::bench {

constexpr int kLines = 1'000'000;
constexpr int kRecordings = 10;

struct BigSampleFile {
    std::string dir, file;
    BigSampleFile() {
        char tmpl[] = "/tmp/qp_bench_XXXXXX";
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
        SidecarDocument doc;
        doc.sampleFile = "big.txt";
        for (int r = 0; r < kRecordings; ++r) {
            RecordingEntry e;
            e.startDateTime = FormatUtc(1'797'498'902'125 + int64_t(r) * 3'600'000);
            e.samplingPeriodMs = 1;
            e.firstLine = int64_t(r) * (kLines / kRecordings) + 1;
            e.lineCount = kLines / kRecordings;
            e.stopReason = "right button";
            for (int s = 1; s <= 5; ++s) e.skippedTicks.push_back({e.firstLine + s * 10'000, s});
            doc.recordings.push_back(e);
        }
        std::ofstream(dir + "/big.json", std::ios::binary) << SidecarToJson(doc);
    }
    ~BigSampleFile() { std::filesystem::remove_all(dir); }

    static BigSampleFile& Get() {
        static BigSampleFile big;
        return big;
    }
};

}  // namespace qp::bench
