// Sample files and their sidecars as the tool writes them, in a folder of the
// test's own: for the tests of the reader, the measures and the replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/analysis/sample_reader.h"
#include "temp_folder.h"

class SampleFileTest : public ::testing::Test {
protected:
    // The lines the tool writes for these points: "%f<TAB>%f" and CR LF.
    static std::string SampleLines(const std::vector<qp::SamplePoint>& points) {
        std::string text;
        char line[64];
        for (const auto& p : points) {
            std::snprintf(line, sizeof line, "%f\t%f\r\n", p.x, p.y);
            text += line;
        }
        return text;
    }
    void WriteSamples(const std::vector<qp::SamplePoint>& points) { WriteFile(file, SampleLines(points)); }
    // The sidecar of `file` with these recordings and markers.
    void WriteSidecar(std::vector<qp::RecordingEntry> entries, std::vector<qp::MarkerEntry> markers = {}) {
        qp::SidecarDocument doc;
        doc.sampleFile = qp::FileNameOf(file);
        doc.recordings = std::move(entries);
        doc.markers = std::move(markers);
        WriteFile(qp::SidecarPathFor(file), qp::SidecarToJson(doc));
    }
    static qp::RecordingEntry Entry(int64_t firstLine, int64_t lineCount, int periodMs,
                                    std::vector<qp::SkippedTicks> skips = {}, const char* reason = "right button") {
        qp::RecordingEntry e;
        e.startDateTime = "2026-12-17T09:15:02.125Z";
        e.samplingPeriodMs = periodMs;
        e.firstLine = firstLine;
        e.lineCount = lineCount;
        e.stopReason = reason;
        e.skippedTicks = std::move(skips);
        return e;
    }

    TempFolder folder{"samples"};
    const std::string dir = folder.Path();
    std::string file = dir + "/two.txt";
};
