// The tool's two streams (app/lsl) against the tests' own inlet: a recorder
// on the virtual clock feeds the publisher, the inlet takes what it sends.
// The streams as a recorder finds them, every line of a recording with its
// stamp and the recording's events, and the trajectory stream made again
// at a new period under the same source id. Every test runs only in a
// private network namespace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/lsl/publisher.h"
#include "app/lsl/stream_setup.h"
#include "app/recording/recorder.h"
#include "lsl/test_inlet.h"
#include "platform/backend/virtual_clock.h"
#include "temp_folder.h"

namespace {

using lsltest::Feed;
using lsltest::Field;
using lsltest::Resolve;
using lsltest::Sample;
using Json = nlohmann::json;

constexpr const char* kSourceId = "quillPath1_v1@test-1000-00000000000000aa";

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lsltest::PrivateNetwork(why)) GTEST_SKIP() << why;
        std::string error;
        publisher = qp::LslPublisher::Create(50, kSourceId, error);
        ASSERT_TRUE(publisher) << error;
        recorder.UseSource(backend::CreateVirtualSamplingSource(clock));
        recorder.FollowWindow([] { return qp::WindowPlace{POINT{100, 50}, POINT{100, 30}, SIZE{1920, 1080}}; });
        recorder.UseLineStream(publisher.get());
        recorder.AddListener(publisher.get());
        recorder.ApplyPeriod(50);
    }
    void TearDown() override {
        recorder.RemoveListener(publisher.get());
        recorder.UseLineStream(nullptr);
    }

    void PointAt(int x, int y) { clock.SetPointer(POINT{100 + x, 50 + y}); }
    void Advance(double ms) {
        const double end = clock.Now() + ms;
        while (clock.Now() < end) {
            clock.AdvanceTo(std::min(end, clock.Now() + 50));
            recorder.Poll();
        }
    }
    // The feed's test patterns first, then the samples.
    static void SkipTestPatterns(Feed& feed) {
        Sample s;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(feed.Next(s));
            EXPECT_DOUBLE_EQ(s.timestamp, 123456.789);
        }
    }

    TempFolder folder{"publisher"};
    backend::VirtualClock clock;
    std::unique_ptr<qp::LslPublisher> publisher;
    qp::Recorder recorder;  // after the clock and the publisher: it ends first
};

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a recorder sees when it lists the network's streams and opens ours.
TEST_F(PublisherTest, BothStreamsAreFoundWithTheirDescriptions) {
    struct Case {
        std::string query, name, type, channels, format, rate;
    };
    const Case cases[] = {
        {std::string("source_id='") + kSourceId + "'", "quillPath1_v1", "Mouse", "3", "double64", "20.0"},
        {std::string("source_id='") + kSourceId + "-events'", "quillPath1_v1 events", "Markers", "1", "string",
         "0.0"},
    };
    for (const Case& c : cases) {
        const auto answers = Resolve(c.query, "127.0.0.1", 16571, 1);
        ASSERT_EQ(answers.size(), 1u) << c.query;
        EXPECT_EQ(Field(answers[0], "name"), c.name);
        EXPECT_EQ(Field(answers[0], "type"), c.type);
        EXPECT_EQ(Field(answers[0], "channel_count"), c.channels);
        EXPECT_EQ(Field(answers[0], "channel_format"), c.format);
        EXPECT_EQ(Field(answers[0], "nominal_srate"), c.rate);
    }
    lsltest::Connection c(publisher->TrajectoryEndpoint()->dataPort);
    c.Send("LSL:fullinfo\r\n");
    const std::string xml = c.ReadToEnd();
    for (const char* part : {"<label>X</label>\n\t\t\t\t<unit>grid</unit>\n\t\t\t\t<type>PositionX</type>",
                             "<label>Y</label>\n\t\t\t\t<unit>grid</unit>\n\t\t\t\t<type>PositionY</type>",
                             "<label>Buttons</label>\n\t\t\t\t<unit>none</unit>\n\t\t\t\t<type>Buttons</type>",
                             "<pixels_per_unit>250</pixels_per_unit>", "<software>quillPath1_v1</software>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
}

// A labelled recording with a left press, an event and a marker: one sample
// per file line with the file's numbers, stamps one period apart, the
// buttons; start, button, event, marker and stop on the events stream,
// the start and the button stamped as their lines.
TEST_F(PublisherTest, ARecordingReachesAnInletLineByLineWithItsEvents) {
    Feed trajectory(publisher->TrajectoryEndpoint()->dataPort, publisher->TrajectoryEndpoint()->uid,
                    Feed::Format::Double64, 3);
    Feed events(publisher->EventsEndpoint().dataPort, publisher->EventsEndpoint().uid, Feed::Format::String, 1);
    ASSERT_NE(trajectory.Status().find("200 OK"), std::string::npos) << trajectory.Status();
    SkipTestPatterns(trajectory);
    SkipTestPatterns(events);

    const std::string path = folder.Path() + "/trial.txt";
    std::ofstream(path) << "0.1\t0.2\r\n";  // a line from before: the recording's first is line 2
    ASSERT_FALSE(recorder.ChooseTarget(path).open);
    PointAt(933 + 7, 261 - 3);
    qp::StartOptions options;
    options.label = "trial \"1\"";
    ASSERT_EQ(recorder.Start(options), qp::StartResult::Started);
    Advance(100);                // lines 2, 3
    clock.SetButtons(0b001);
    PointAt(1000, 100);
    Advance(100);                // lines 4, 5: left down at 4
    clock.JumpTo(clock.Now() + 120);  // a late tick: lines 6, 7 caught up
    recorder.Poll();
    const std::optional<qp::EventNote> note = recorder.NoteEvent("cue");
    ASSERT_TRUE(note && note->line);
    recorder.PlaceMarker(qp::MarkerColour::Blue, POINT{933 + 250, 261});
    Advance(30);                 // line 8
    recorder.Stop(qp::StopReason::Command, qp::AfterStop::ReleaseTarget);
    publisher->Flush();

    const std::vector<std::string> file = Lines(path);
    ASSERT_EQ(file.size(), 8u);
    std::vector<Sample> samples(7);
    for (Sample& s : samples) ASSERT_TRUE(trajectory.Next(s));
    for (size_t i = 0; i < samples.size(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%f\t%f\r", samples[i].numbers[0], samples[i].numbers[1]);
        EXPECT_EQ(text, file[i + 1]) << "line " << i + 2;
        EXPECT_EQ(samples[i].numbers[2], i < 2 ? 0.0 : 1.0) << "line " << i + 2;
        if (i > 0) {
            EXPECT_NEAR(samples[i].timestamp - samples[i - 1].timestamp, 0.050, 1e-6) << "line " << i + 2;
        }
    }

    std::vector<Json> told;
    std::vector<double> stamps;
    for (Sample s; told.size() < 5 && events.Next(s);) {
        told.push_back(Json::parse(s.texts.at(0)));
        stamps.push_back(s.timestamp);
    }
    ASSERT_EQ(told.size(), 5u);
    EXPECT_EQ(told[0], Json::parse(R"({"event":"start","recording":1,"label":"trial \"1\"","firstLine":2})"));
    EXPECT_EQ(stamps[0], samples[0].timestamp);
    EXPECT_EQ(told[1], Json::parse(R"({"event":"button","recording":1,"line":4,"button":"left","down":true})"));
    EXPECT_EQ(stamps[1], samples[2].timestamp);
    EXPECT_EQ(told[2], (Json{{"event", "event"}, {"label", "cue"}, {"recording", 1}, {"line", *note->line}}));
    EXPECT_EQ(told[3], Json::parse(R"({"event":"marker","colour":"blue","grid":[1.0,0.0]})"));
    EXPECT_EQ(told[4], Json::parse(R"({"event":"stop","recording":1,"reason":"command","lineCount":7})"));
    EXPECT_LE(stamps[2], stamps[3]);
    EXPECT_LE(stamps[3], stamps[4]);
    EXPECT_EQ(publisher->Dropped(), 0u);
}

// A new period makes the trajectory stream again at its rate: the old one
// is gone, the new one has the same source id (an inlet that follows it
// recovers), and the next recording's lines go to it.
TEST_F(PublisherTest, ANewPeriodOffersTheTrajectoryAgainUnderTheSameSourceId) {
    const std::string before = publisher->TrajectoryEndpoint()->uid;
    recorder.ApplyPeriod(10);
    publisher->Flush();
    ASSERT_TRUE(publisher->TrajectoryEndpoint());
    EXPECT_NE(publisher->TrajectoryEndpoint()->uid, before);
    const auto answers = Resolve(std::string("source_id='") + kSourceId + "'", "127.0.0.1", 16571, 2, 500);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Field(answers[0], "nominal_srate"), "100.0");
    EXPECT_EQ(Field(answers[0], "uid"), publisher->TrajectoryEndpoint()->uid);

    Feed trajectory(publisher->TrajectoryEndpoint()->dataPort, publisher->TrajectoryEndpoint()->uid,
                    Feed::Format::Double64, 3);
    SkipTestPatterns(trajectory);
    const std::string path = folder.Path() + "/fast.txt";
    ASSERT_FALSE(recorder.ChooseTarget(path).open);
    ASSERT_EQ(recorder.Start(), qp::StartResult::Started);
    Advance(30);
    recorder.Stop(qp::StopReason::Command, qp::AfterStop::ReleaseTarget);
    publisher->Flush();
    Sample s;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(trajectory.Next(s)) << i;
}

}  // namespace
