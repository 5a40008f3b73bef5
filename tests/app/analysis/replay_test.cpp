// What to replay and when: the player's pace with pause and resume, and the
// recordings and markers loaded from a file.
#include "app/analysis/replay.h"

#include <filesystem>

#include "../replay_fixture.h"

using namespace replay_test;
using qp::ReplayPlayer;

// ---- the player ----------------------------------------------------------------

TEST(ReplayPlayer, GivesEachPointWhenItsRecordedTimeComesTimesTheSpeed) {
    // Two recordings of three points at 10 ms; the second starts one period
    // after the first one's last point (replay time 30).
    const std::vector<ReplayRecording> two = {Recording(1, 10, {{0, 0}, {0.1, 0}, {0.2, 0}}),
                                              Recording(2, 10, {{0, 0}, {0, 0.1}, {0, 0.2}})};
    struct Action {
        enum { Due, Pause, Resume } what;
        double nowMs;
        std::string expected;  // Due: the steps given
    };
    struct Case {
        const char* name;
        double speed;
        std::vector<Action> actions;  // after Start(100)
    } cases[] = {
        {"recorded pace",
         1.0,
         {{Action::Due, 100, "(0,0)"},
          {Action::Due, 109.9, ""},
          {Action::Due, 110, "(0,1)"},
          {Action::Due, 125, "(0,2)"},
          {Action::Due, 130, "(1,0)"},
          {Action::Due, 1000, "(1,1)(1,2)"},
          {Action::Due, 2000, ""}}},
        {"twice as fast", 2.0, {{Action::Due, 105, "(0,0)(0,1)"}, {Action::Due, 114.9, "(0,2)"}, {Action::Due, 115, "(1,0)"}}},
        {"a third as fast", 1.0 / 3, {{Action::Due, 129.9, "(0,0)"}, {Action::Due, 130, "(0,1)"}}},
        {"pause freezes, resume goes on where it stopped",
         1.0,
         {{Action::Due, 115, "(0,0)(0,1)"},
          {Action::Pause, 115, ""},
          {Action::Due, 500, ""},
          {Action::Resume, 600, ""},
          {Action::Due, 604, ""},
          {Action::Due, 605, "(0,2)"},
          {Action::Due, 615, "(1,0)"}}},
        {"pause and resume at speed 2",
         2.0,
         {{Action::Pause, 102, ""}, {Action::Resume, 202, ""}, {Action::Due, 204.9, "(0,0)"}, {Action::Due, 205, "(0,1)"}}},
        {"a second pause or resume changes nothing",
         1.0,
         {{Action::Pause, 105, ""}, {Action::Pause, 200, ""}, {Action::Resume, 300, ""}, {Action::Resume, 400, ""},
          {Action::Due, 305, "(0,0)(0,1)"}}},
    };
    for (const Case& c : cases) {
        ReplayPlayer player(two, c.speed);
        EXPECT_TRUE(player.Due(1e9).empty()) << c.name << ": nothing before Start";
        player.Start(100);
        for (const Action& a : c.actions) {
            switch (a.what) {
            case Action::Due: EXPECT_EQ(Steps(player.Due(a.nowMs)), a.expected) << c.name << " at " << a.nowMs; break;
            case Action::Pause: player.Pause(a.nowMs); break;
            case Action::Resume: player.Resume(a.nowMs); break;
            }
        }
    }
}

TEST(ReplayPlayer, SaysWhenTheNextPointIsDueAndWhenItIsFinished) {
    ReplayRecording skipped = Recording(1, 10, {{0, 0}, {0.1, 0}, {0.2, 0}});
    skipped.timesMs = {0, 10, 50};  // three ticks skipped after the second line
    const std::vector<ReplayRecording> recordings = {skipped, Recording(2, 20, {}), Recording(3, 20, {{1, 1}})};
    ReplayPlayer player(recordings, 2.0);
    EXPECT_FALSE(player.NextDueMs());
    player.Start(1000);
    EXPECT_EQ(player.NextDueMs(), 1000.0);
    EXPECT_EQ(Steps(player.Due(1000)), "(0,0)");
    EXPECT_EQ(player.NextDueMs(), 1005.0);
    EXPECT_EQ(Steps(player.Due(1005)), "(0,1)");
    EXPECT_EQ(player.NextDueMs(), 1025.0) << "the skip delays the third line";
    player.Pause(1010);
    EXPECT_FALSE(player.NextDueMs()) << "paused";
    player.Resume(1010);
    EXPECT_EQ(Steps(player.Due(1025)), "(0,2)");
    // The empty recording plays nothing; the third starts 10 ms (replay)
    // after the first one's last point.
    EXPECT_EQ(player.NextDueMs(), 1030.0);
    EXPECT_FALSE(player.Finished());
    EXPECT_EQ(Steps(player.Due(1030)), "(2,0)");
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(player.NextDueMs());
    player.Pause(1040);
    EXPECT_FALSE(player.Paused()) << "nothing left to pause";
}

// ---- loading a file ------------------------------------------------------------

TEST_F(ReplayFile, LoadsEveryRecordingOrTheOneAskedForWithItsMarkers) {
    WriteSamples({{0, 0}, {0.1, 0}, {0.2, 0}, {0.5, 0.5}, {0.5, 0.6}});
    qp::RecordingEntry second = Entry(4, 2, 20);
    second.skippedTicks = {{4, 2}};
    WriteSidecar({Entry(1, 3, 10), second}, {RedMarkerAt(0.5, 0.5)});

    auto all = qp::LoadReplay(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(all)) << std::get<qp::FileReadError>(all).message;
    const qp::ReplayData& data = std::get<qp::ReplayData>(all);
    EXPECT_EQ(data.file, file);
    ASSERT_EQ(data.recordings.size(), 2u);
    EXPECT_EQ(data.recordings[0].number, 1);
    EXPECT_EQ(data.recordings[0].periodMs, 10);
    EXPECT_EQ(data.recordings[0].timesMs, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(data.recordings[1].timesMs, (std::vector<double>{0, 60})) << "two ticks skipped after line 4";
    EXPECT_EQ(data.recordings[1].points[1].y, 0.6);
    ASSERT_EQ(data.markers.size(), 1u);
    EXPECT_EQ(data.markers[0].clientPixel, (std::array<int, 2>{1058, 136}));

    auto one = qp::LoadReplay(file, 2, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(one));
    const auto& only = std::get<qp::ReplayData>(one).recordings;
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].number, 2);
    EXPECT_EQ(only[0].points.size(), 2u);
}

// The reader's own errors (sample_reader_test.cpp) come through as they are;
// a recording the file does not hold is the replay's.
TEST_F(ReplayFile, ErrorsSayWhatWithTheirExitCode) {
    struct Case {
        const char* what;
        std::string samples;
        std::optional<std::vector<qp::RecordingEntry>> sidecar;
        std::optional<int> recording, period;
        int code;
        std::string message;
    } cases[] = {
        {"malformed line", "0.1\t0.2\r\nzero\t0.3\r\n", std::nullopt, std::nullopt, 10, 1, "two.txt:2: not a sample line"},
        {"recording beyond the file", "0.1\t0.2\r\n0.1\t0.2\r\n", std::vector{Entry(1, 1, 10), Entry(2, 1, 10)}, 3,
         std::nullopt, 2, "recording 3 is not in " + file + ": it holds 2 recordings"},
        {"recording beyond a file without sidecar", "0.1\t0.2\r\n", std::nullopt, 2, 50, 2, "it holds 1 recording"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir + "/two.json");
        WriteFile(file, c.samples);
        if (c.sidecar) WriteSidecar(*c.sidecar);
        auto loaded = qp::LoadReplay(file, c.recording, c.period);
        ASSERT_TRUE(std::holds_alternative<qp::FileReadError>(loaded)) << c.what;
        const auto& error = std::get<qp::FileReadError>(loaded);
        EXPECT_EQ(error.exitCode, c.code) << c.what << ": " << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    }
}
