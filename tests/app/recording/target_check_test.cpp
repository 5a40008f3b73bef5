// Which files are sidecars of this tool and so no recording target: read
// whole as JSON, named by their software, anything else left to be a target.
#include "app/recording/target_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/sidecar/sidecar_document.h"
#include "temp_folder.h"

namespace {

using namespace qp;

class TargetCheck : public ::testing::Test {
protected:
    TempFolder folder{"target"};
    const std::string dir = folder.Path();
};

TEST_F(TargetCheck, OnlyAWholeJsonObjectNamingThisToolIsASidecar) {
    qp::SidecarDocument doc;
    doc.sampleFile = "two.txt";
    doc.recordings.push_back(qp::RecordingEntry{});
    const std::string ours = qp::SidecarToJson(doc);
    struct Case {
        const char* what;
        std::string content;
        bool sidecar;
    };
    const Case cases[] = {
        {"ours, as the journal writes it", ours, true},
        {"ours, for another sample file, on one line",
         R"({"SampleFile": "other.csv", "SoftwareName": "quillPath1_v1"})", true},
        {"another program's", R"({"SoftwareName": "quillPath2", "SampleFile": "two.txt"})", false},
        {"the name nested deeper", R"({"About": {"SoftwareName": "quillPath1_v1"}})", false},
        {"the name not a string", R"({"SoftwareName": ["quillPath1_v1"]})", false},
        {"an array", R"([{"SoftwareName": "quillPath1_v1"}])", false},
        {"ours cut short", ours.substr(0, ours.size() / 2), false},
        {"ours with something after it", ours + "\n0.5\t0.5\r\n", false},
        {"a sample file", "0.500000\t-0.250000\r\n0.500000\t-0.250000\r\n", false},
        {"empty", "", false},
        {"our name, then a member nested 100,000 deep",
         R"({"SoftwareName": "quillPath1_v1", "X": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         false},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/file.json";
        std::ofstream(path, std::ios::binary) << c.content;
        EXPECT_EQ(qp::IsSidecarOfThisTool(path), c.sidecar) << c.what;
        EXPECT_EQ(qp::RefuseSidecarAsTarget(path).has_value(), c.sidecar) << c.what;
    }
}

TEST_F(TargetCheck, WhatCannotBeReadIsNoSidecar) {
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
    for (const std::string& path : {dir + "/missing.json", dir + "/pipe", dir})
        EXPECT_FALSE(qp::IsSidecarOfThisTool(path)) << path;
}

TEST_F(TargetCheck, TheRefusalNamesTheFile) {
    const std::string path = dir + "/two.json";
    std::ofstream(path) << R"({"SoftwareName": "quillPath1_v1"})";
    const SampleWriter::Error refused = qp::RefuseSidecarAsTarget(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, SampleFileError::Kind::Refused);
    EXPECT_EQ(refused->path, path);
    EXPECT_EQ(refused->Message().str(), path + " is a sidecar of quillPath1_v1 (the description of a recording), "
                                               "not a sample file; it is left as it is.");
}

// Before the window: the writer's checks first (a pipe is not read), then
// the sidecar; nothing is created.
TEST_F(TargetCheck, CheckTargetRefusesWhatTheWriterWouldAndASidecar) {
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
    std::ofstream(dir + "/two.json") << R"({"SoftwareName": "quillPath1_v1"})";
    std::ofstream(dir + "/two.txt") << "0.500000\t-0.250000\r\n";
    struct Case {
        std::string path;
        std::optional<SampleFileError::Kind> refused;
    };
    const Case cases[] = {
        {dir + "/pipe", SampleFileError::Kind::NotRegularFile},
        {dir + "/two.json", SampleFileError::Kind::Refused},
        {dir + "/two.txt", std::nullopt},
        {dir + "/new.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        const SampleWriter::Error e = qp::CheckTarget(c.path);
        EXPECT_EQ(e ? std::optional(e->kind) : std::nullopt, c.refused) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.txt"));
}

}  // namespace
