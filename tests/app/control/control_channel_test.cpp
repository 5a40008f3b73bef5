// The control channel on the recorder, without windows: the headless
// sampling source on a virtual clock, a window side played by the test.
// Each command's reply in each state and every refusal; the sidecar and the
// file agree with the replies; notices of recordings that end other than by
// a client's stop; and, through a real socket, a client that never reads,
// one that leaves before its reply, and a line too long.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/control/control_channel.h"
#include "app/sidecar/sidecar_document.h"
#include "app/sidecar/sidecar_journal.h"
#include "ipc/socket_test_util.h"
#include "platform/backend/headless.h"
#include "platform/backend/virtual_clock.h"
#include "platform/ipc/line_server.h"
#include "platform/win/wake.h"
#include "platform/win/window.h"

namespace {

using namespace qp;

using Json = nlohmann::json;
using qp::StopReason;

// The window's side without a window: what only the window knows, and, as
// a listener of the recorder, what the window would show of the channel's
// requests (the period edit, the markers drawn).
struct TestHost : ControlHost, RecorderListener {
    explicit TestHost(Recorder& r) : recorder(r) { recorder.AddListener(this); }
    ~TestHost() override { recorder.RemoveListener(this); }
    bool DialogOpen() override { return dialogOpen; }
    SIZE ClientSize() override { return SIZE{1197, 474}; }
    MarkerColour ChosenColour() override { return chosen; }
    void Close() override { ++closes; }
    void OnPeriodApplied(int periodMs) override { editPeriod = static_cast<std::uint32_t>(periodMs); }
    void OnMarkerPlaced(MarkerColour, POINT pixel, int) override { drawn.push_back(pixel); }

    Recorder& recorder;
    bool dialogOpen = false;
    MarkerColour chosen = MarkerColour::Green;
    std::uint32_t editPeriod = 0;
    std::vector<POINT> drawn;
    int closes = 0;
};

int64_t LinesOf(const std::string& path) {
    const std::string text = ReadFile(path);
    return std::count(text.begin(), text.end(), '\n');
}

class ControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        sockPath = tmp / "ctl.sock";
        ipc::ListenError error;
        server = ipc::LineServer::Listen(sockPath, error);
        ASSERT_TRUE(server) << error.message;
        recorder.UseSource(backend::CreateVirtualSamplingSource(clock));
        recorder.FollowWindow([] { return WindowPlace{POINT{201, 202}, POINT{200, 180}, SIZE{1920, 1080}}; });
        recorder.SetHandOverLimit(100000);
        recorder.ApplyPeriod(50);
        clock.SetPointer(POINT{201 + 1058, 202 + 136});  // grid (0.5, 0.5)
        channel = std::make_unique<ControlChannel>(*server, recorder, host);
    }
    void TearDown() override {
        channel.reset();
        server.reset();
    }

    // The reply to one line, parsed.
    Json Ask(const std::string& line) {
        const std::string reply = channel->Answer(line);
        EXPECT_EQ(reply.find('\n'), std::string::npos);
        Json j = Json::parse(reply, nullptr, false);
        EXPECT_TRUE(j.is_object()) << reply;
        return j;
    }
    Json AskOk(const std::string& line) {
        Json j = Ask(line);
        EXPECT_EQ(j["ok"], true) << line << " -> " << j.dump();
        return j;
    }
    // Lets virtual time pass as the dialog does, the recorder polled every 10 ms.
    void Advance(double ms) {
        const double end = clock.Now() + ms;
        while (clock.Now() < end) {
            clock.AdvanceTo(std::min(end, clock.Now() + 10));
            recorder.Poll();
        }
    }
    std::string Target(const std::string& name) { return tmp / name; }
    Json SidecarOf(const std::string& target) { return Json::parse(ReadFile(qp::SidecarPathFor(target))); }

    TempFolder tmp{"control"};
    std::string sockPath;
    backend::VirtualClock clock;
    Recorder recorder;  // after the clock: its sampler ends first
    TestHost host{recorder};
    std::unique_ptr<ipc::LineServer> server;
    std::unique_ptr<ControlChannel> channel;
};

// A script's session: every command's reply in the states it changes, and
// the file and the sidecar hold what the replies announced.
TEST_F(ControlChannelTest, ASessionOfEveryCommandAgreesWithTheFileAndTheSidecar) {
    const std::string path = Target("s01.txt");
    EXPECT_EQ(AskOk(R"({"cmd":"status","id":"a"})"),
              Json::parse(R"({"ok":true,"state":"no target","target":null,"periodMs":50,"fileLines":0,
                              "recording":null,"id":"a"})"));
    EXPECT_EQ(AskOk(R"({"cmd":"target","path":")" + path + R"("})"),
              Json::parse(R"({"ok":true,"target":")" + path + R"(","fileLines":0})"));
    EXPECT_EQ(AskOk(R"({"cmd":"period","ms":5})")["periodMs"], 5);
    EXPECT_EQ(host.editPeriod, 5u) << "the edit shows it";
    EXPECT_EQ(AskOk(R"({"cmd":"status"})")["state"], "ready");

    Json trials = Json::array();
    for (int trial = 1; trial <= 3; ++trial) {
        const Json start = AskOk(R"({"cmd":"start","label":"trial )" + std::to_string(trial) + R"("})");
        EXPECT_EQ(start["recording"], trial);
        Advance(20);
        const Json status = AskOk(R"({"cmd":"status"})");
        EXPECT_EQ(status["state"], "recording");
        EXPECT_EQ(status["recording"], trial);
        const Json event = AskOk(R"({"cmd":"event","label":"stimulus on"})");
        EXPECT_EQ(event["recording"], trial);
        const Json marker = AskOk(R"({"cmd":"marker","colour":"red","grid":[0.5,-0.3001]})");
        EXPECT_EQ(marker["clientPixel"], Json::parse("[1058, 336]"));
        EXPECT_EQ(marker["grid"], Json::parse("[0.5, -0.3]")) << "the nearest pixel's grid position";
        Advance(30);
        const Json stop = AskOk(R"({"cmd":"stop"})");
        EXPECT_EQ(stop["recording"], trial);
        EXPECT_EQ(stop["lastLine"].get<int64_t>(),
                  start["firstLine"].get<int64_t>() + stop["lineCount"].get<int64_t>() - 1);
        EXPECT_EQ(AskOk(R"({"cmd":"status"})")["state"], "ready") << "the target stays chosen";
        trials.push_back({{"start", start}, {"event", event}, {"marker", marker}, {"stop", stop}});
    }
    EXPECT_EQ(AskOk(R"({"cmd":"quit"})"), Json::parse(R"({"ok":true})"));
    EXPECT_EQ(host.closes, 1);

    const Json doc = SidecarOf(path);
    ASSERT_EQ(doc["Recordings"].size(), 3u);
    ASSERT_EQ(doc["Events"].size(), 3u);
    ASSERT_EQ(doc["Markers"].size(), 3u);
    int64_t next = 1;
    for (int i = 0; i < 3; ++i) {
        const Json& t = trials[i];
        const Json& r = doc["Recordings"][i];
        EXPECT_EQ(r["FirstLine"], t["start"]["firstLine"]);
        EXPECT_EQ(r["FirstLine"], next) << "one after the other";
        EXPECT_EQ(r["LineCount"], t["stop"]["lineCount"]);
        EXPECT_EQ(r["StartDateTime"], t["start"]["startDateTime"]);
        EXPECT_EQ(r["SamplingPeriodMs"], 5);
        EXPECT_EQ(r["StopReason"], "command");
        EXPECT_EQ(r["Label"], "trial " + std::to_string(i + 1));
        const Json& e = doc["Events"][i];
        EXPECT_EQ(e["DateTime"], t["event"]["dateTime"]);
        EXPECT_EQ(e["Recording"], i + 1);
        EXPECT_EQ(e["Line"], t["event"]["line"]);
        EXPECT_GE(e["Line"].get<int64_t>(), r["FirstLine"].get<int64_t>()) << "inside its recording";
        EXPECT_LE(e["Line"].get<int64_t>(), t["stop"]["lastLine"].get<int64_t>());
        EXPECT_EQ(e["Label"], "stimulus on");
        const Json& m = doc["Markers"][i];
        EXPECT_EQ(m["DateTime"], t["marker"]["dateTime"]);
        EXPECT_EQ(m["Colour"], "red");
        EXPECT_EQ(m["ClientPixel"], t["marker"]["clientPixel"]);
        EXPECT_EQ(m["Grid"], t["marker"]["grid"]);
        next = t["stop"]["lastLine"].get<int64_t>() + 1;
    }
    EXPECT_EQ(LinesOf(path), next - 1) << "exactly the lines the replies announced";
}

// A relative target is taken from the tool's current folder, appended to,
// with no ".txt" added.
TEST_F(ControlChannelTest, ATargetIsChosenAsTheCommandLineChoosesIt) {
    std::ofstream(Target("notes")) << "1\t2\r\n3\t4\r\n";
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    const Json reply = Ask(R"({"cmd":"target","path":"./notes"})");
    std::filesystem::current_path(before);
    EXPECT_EQ(reply, Json::parse(R"({"ok":true,"target":")" + Target("notes") + R"(","fileLines":2})"));
}

// A target request that is refused changes nothing: the file chosen before
// stays the target, open, and the next recording goes into it. The same file
// named again (another path to it) stays open too.
TEST_F(ControlChannelTest, ARefusedTargetKeepsTheOneChosenBefore) {
    const std::string path = Target("kept.txt");
    std::filesystem::create_directory(Target("folder"));
    std::ofstream(Target("other.json")) << R"({"SoftwareName": "quillPath1_v1", "SampleFile": "other.txt"})";
    AskOk(R"({"cmd":"target","path":")" + path + R"("})");
    for (const std::string& refused : {Target("folder"), Target("other.json"), Target("missing/x.txt")}) {
        const Json j = Ask(R"({"cmd":"target","path":")" + refused + R"("})");
        ASSERT_EQ(j["ok"], false) << refused;
        const std::string error = j["error"];
        EXPECT_NE(error.find("the target is still " + path), std::string::npos) << error;
        EXPECT_EQ(error.find(".;"), std::string::npos) << "doubled punctuation: " << error;
        EXPECT_EQ(recorder.Status().target, path) << refused;
        EXPECT_EQ(recorder.State(), RecorderState::TargetReady) << refused;
    }
    const Json same = AskOk(R"({"cmd":"target","path":")" + Target(".") + R"(/kept.txt"})");
    EXPECT_EQ(recorder.Status().target, path) << same;
    AskOk(R"({"cmd":"start","lines":2})");
    Advance(500);
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    EXPECT_EQ(recorder.Status().fileLines, 2) << "the kept target was written to";
}

// A file keeps at most 20,000 events and 20,000 markers: the one past that
// is refused with the reason, never dropped in silence, and the sidecar
// written holds exactly the limit (and stays within what its reader takes).
TEST_F(ControlChannelTest, EventsAndMarkersPastTheFilesLimitAreRefused) {
    for (size_t i = 0; i < kMaxEvents; ++i) ASSERT_TRUE(recorder.NoteEvent(std::string(1000, 'e')));
    for (size_t i = 0; i < kMaxMarkers; ++i) ASSERT_TRUE(recorder.PlaceMarker(MarkerColour::Red, POINT{10, 10}));
    const Json event = Ask(R"({"cmd":"event","label":"one more","id":1})");
    EXPECT_EQ(event["ok"], false);
    EXPECT_NE(event["error"].get<std::string>().find("20000 events"), std::string::npos) << event;
    const Json marker = Ask(R"({"cmd":"marker","grid":[0,0],"id":2})");
    EXPECT_EQ(marker["ok"], false);
    EXPECT_NE(marker["error"].get<std::string>().find("20000 markers"), std::string::npos) << marker;

    const std::string path = Target("full.txt");
    AskOk(R"({"cmd":"target","path":")" + path + R"("})");
    const LoadedSidecar loaded = LoadSidecar(SidecarPathFor(path), "full.txt");
    ASSERT_EQ(loaded.state, SidecarState::Ours) << loaded.detail;
    EXPECT_EQ(loaded.doc.events.size(), kMaxEvents);
    EXPECT_EQ(loaded.doc.markers.size(), kMaxMarkers);
    EXPECT_EQ(Ask(R"({"cmd":"event","label":"still full"})")["ok"], false);
}

// A target whose sidecar cannot be kept is chosen all the same, and the
// reply says why it has no sidecar (not only the tool's stderr).
TEST_F(ControlChannelTest, ATargetWithoutItsSidecarSaysWhyInItsReply) {
    const std::string path = Target("theirs.txt");
    std::ofstream(SidecarPathFor(path)) << R"({"SoftwareName": "another program"})";
    const Json reply = AskOk(R"({"cmd":"target","path":")" + path + R"("})");
    ASSERT_TRUE(reply.contains("sidecarError")) << reply;
    const std::string why = reply["sidecarError"];
    EXPECT_NE(why.find("is left alone"), std::string::npos) << why;
    EXPECT_NE(why.find("Recording numbers restart at 1 for this file."), std::string::npos) << why;
    EXPECT_FALSE(AskOk(R"({"cmd":"target","path":")" + Target("ours.txt") + R"("})").contains("sidecarError"));

    // A last line without its line end gets one, and the reply says so once.
    std::ofstream(Target("half.txt"), std::ios::binary) << "0.100000\t0.100000\r\n0.000000";
    const Json half = AskOk(R"({"cmd":"target","path":")" + Target("half.txt") + R"("})");
    EXPECT_NE(half.value("note", "").find("had no line end. One was added"), std::string::npos) << half;
    EXPECT_EQ(half["fileLines"], 2);
    AskOk(R"({"cmd":"target","path":")" + Target("ours.txt") + R"("})");
    EXPECT_FALSE(AskOk(R"({"cmd":"target","path":")" + Target("half.txt") + R"("})").contains("note"));
}

// Refusals, each with its message, the id echoed, and nothing changed.
TEST_F(ControlChannelTest, RefusesWhatTheStateDoesNotAllow) {
    const std::string path = Target("r.txt");
    std::filesystem::create_directory(Target("folder"));
    std::ofstream(Target("other.json")) << R"({"SoftwareName": "quillPath1_v1", "SampleFile": "other.txt"})";
    struct Case {
        std::string line;
        std::string mentions;
    };
    const Case noTarget[] = {
        {R"({"cmd":"start","id":1})", "no target: choose one first"},
        {R"({"cmd":"stop","id":2})", "not recording"},
        {R"({"cmd":"target","path":")" + Target("folder") + R"(","id":3})", "folder"},
        {R"({"cmd":"target","path":")" + Target("other.json") + R"(","id":4})", "sidecar"},
        {R"({"cmd":"marker","grid":[-4,0],"id":5})", "outside the window"},
        {R"({"cmd":"marker","grid":[0,1.1],"id":6})", "outside the window"},
    };
    for (const Case& c : noTarget) {
        const Json j = Ask(c.line);
        EXPECT_EQ(j["ok"], false) << c.line;
        EXPECT_NE(j["error"].get<std::string>().find(c.mentions), std::string::npos) << c.line << ": " << j["error"];
        EXPECT_EQ(j["id"], Json::parse(c.line)["id"]) << c.line;
    }
    EXPECT_EQ(AskOk(R"({"cmd":"status"})")["state"], "no target");
    const Json refused = Ask(R"({"cmd":"target","path":")" + Target("folder") + R"("})");
    EXPECT_NE(refused["error"].get<std::string>().find("; no target now"), std::string::npos) << refused;
    EXPECT_EQ(refused["error"].get<std::string>().find(".;"), std::string::npos) << refused;

    AskOk(R"({"cmd":"target","path":")" + path + R"("})");
    AskOk(R"({"cmd":"start"})");
    const Case recording[] = {
        {R"({"cmd":"start"})", "already recording (recording 1): stop first"},
        {R"({"cmd":"period","ms":10})", "stop first"},
        {R"({"cmd":"target","path":")" + Target("x.txt") + R"("})", "stop first"},
    };
    for (const Case& c : recording) {
        const Json j = Ask(c.line);
        EXPECT_EQ(j["ok"], false) << c.line;
        EXPECT_NE(j["error"].get<std::string>().find(c.mentions), std::string::npos) << c.line << ": " << j["error"];
    }
    EXPECT_EQ(recorder.PeriodMs(), 50);
    EXPECT_EQ(recorder.Status().target, path);

    // A dialog of the tool is open: what changes something waits for it.
    host.dialogOpen = true;
    for (const char* line : {R"({"cmd":"stop"})", R"({"cmd":"period","ms":5})", R"({"cmd":"start"})",
                             R"({"cmd":"target","path":"a.txt"})", R"({"cmd":"marker","grid":[0,0]})",
                             R"({"cmd":"quit"})"}) {
        const Json j = Ask(line);
        EXPECT_EQ(j["ok"], false) << line;
        EXPECT_NE(j["error"].get<std::string>().find("a dialog of the tool is open"), std::string::npos) << line;
    }
    EXPECT_EQ(AskOk(R"({"cmd":"status"})")["state"], "recording");
    EXPECT_EQ(AskOk(R"({"cmd":"event"})")["recording"], 1);
    EXPECT_EQ(host.closes, 0);
    EXPECT_TRUE(host.drawn.empty());
    host.dialogOpen = false;
    AskOk(R"({"cmd":"stop"})");

    // Lines that are not requests, through the same path.
    EXPECT_EQ(Ask("[]")["error"], "a request is a JSON object, not an array");
    EXPECT_EQ(Ask(R"({"cmd":"status","x":1,"id":9})")["id"], 9);
}

// The period's range ends are taken as they are; a marker without a colour
// takes the window's.
TEST_F(ControlChannelTest, PeriodsAndMarkersAsTheWindowTakesThem) {
    EXPECT_EQ(AskOk(R"({"cmd":"period","ms":1})")["periodMs"], 1);
    EXPECT_EQ(AskOk(R"({"cmd":"period","ms":2147483647})")["periodMs"], 2147483647);
    const Json marker = AskOk(R"({"cmd":"marker","grid":[-1,1]})");
    EXPECT_EQ(marker["colour"], "green");
    EXPECT_EQ(marker["clientPixel"], Json::parse("[683, 11]"));
    EXPECT_EQ(marker["grid"], Json::parse("[-1.0, 1.0]"));
    ASSERT_EQ(host.drawn.size(), 1u);
    EXPECT_EQ(host.drawn[0].x, 683);
}

// --------------------------------------------------------- through the socket

class ControlSocketTest : public ControlChannelTest {
protected:
    void SetUp() override {
        ControlChannelTest::SetUp();
        // As the dialog does: the listener wakes the interface thread, and
        // the wake-up serves the requests.
        wakeToken = win::AddWakeHandler([this] { channel->Serve(); });
        channel->Start(win::InterfaceWaker());
    }
    void TearDown() override {
        win::RemoveWakeHandler(wakeToken);
        ControlChannelTest::TearDown();
    }
    // Serves what came in (one wake-up), as the interface thread's loop does.
    bool Serve(double waitMs = 5000) {
        if (!hb.AwaitWake(waitMs)) return false;
        AfxPumpUntilIdle();
        return true;
    }
    Json AskOver(testutil::Client& c, const std::string& line) {
        c.Write(line + "\n");
        EXPECT_TRUE(Serve());
        return Json::parse(c.ReadLine(), nullptr, false);
    }
    // Reads until a line that is not a notice; the notices go to `notices`.
    Json ReplyAfterNotices(testutil::Client& c, std::vector<Json>& notices) {
        for (;;) {
            Json j = Json::parse(c.ReadLine(), nullptr, false);
            if (!j.is_object() || !j.contains("event")) return j;
            notices.push_back(j);
        }
    }

    backend::HeadlessBackend hb;
    int wakeToken = 0;
};

// A recording that ends other than by a client's stop is told to every
// client; a trial of fixed length keeps the target.
TEST_F(ControlSocketTest, EveryClientHearsOfARecordingThatEndedWithoutItsStop) {
    testutil::Client a(sockPath), b(sockPath);
    EXPECT_EQ(AskOver(a, R"({"cmd":"target","path":")" + Target("n.txt") + R"("})")["ok"], true);
    EXPECT_EQ(AskOver(a, R"({"cmd":"start","label":"fixed","lines":3})")["ok"], true);
    Advance(500);  // ends by itself after 150 ms
    const Json notice = Json::parse(R"({"event":"recording ended","recording":1,"reason":"duration","lineCount":3})");
    for (testutil::Client* c : {&a, &b}) {
        std::vector<Json> heard;
        c->Write("{\"cmd\":\"status\"}\n");
        ASSERT_TRUE(Serve());
        EXPECT_EQ(ReplyAfterNotices(*c, heard)["state"], "ready") << "the target is kept";
        EXPECT_EQ(heard, std::vector<Json>{notice});
    }

    // Stopped through the window: told; stopped by a client: its reply tells.
    std::vector<Json> heard;
    EXPECT_EQ(AskOver(b, R"({"cmd":"start"})")["recording"], 2);
    Advance(100);
    recorder.Stop(StopReason::RightButton, AfterStop::KeepTarget);
    b.Write("{\"cmd\":\"start\"}\n");
    ASSERT_TRUE(Serve());
    EXPECT_EQ(ReplyAfterNotices(b, heard)["recording"], 3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["reason"], "right button");
    EXPECT_EQ(heard[0]["lineCount"], 2);
    Advance(100);
    heard.clear();
    b.Write("{\"cmd\":\"stop\"}\n");
    ASSERT_TRUE(Serve());
    EXPECT_EQ(ReplyAfterNotices(b, heard)["lineCount"], 2);
    b.Write("{\"cmd\":\"status\"}\n");
    ASSERT_TRUE(Serve());
    EXPECT_EQ(ReplyAfterNotices(b, heard)["state"], "ready");
    EXPECT_TRUE(heard.empty());
}

// Every button change while recording is told to every client, at its line,
// those seen just before a stop ahead of the recording's end; status gives
// the buttons of the last reading while recording, and only then.
TEST_F(ControlSocketTest, EveryClientHearsEachButtonChangeWhileRecording) {
    testutil::Client a(sockPath), b(sockPath);
    EXPECT_EQ(AskOver(a, R"({"cmd":"target","path":")" + Target("b.txt") + R"("})")["ok"], true);
    clock.SetButtons(0b001);  // held at the start: no notice
    EXPECT_EQ(AskOver(a, R"({"cmd":"start"})")["ok"], true);
    Advance(100);             // lines 1, 2
    EXPECT_EQ(AskOver(a, R"({"cmd":"status"})")["buttons"], 1);
    clock.SetButtons(0b000);
    Advance(50);              // line 3: left up
    clock.SetButtons(0b010);
    Advance(50);              // line 4: middle down
    clock.SetButtons(0b000);
    clock.AdvanceTo(clock.Now() + 50);  // line 5: middle up, not polled before the stop
    recorder.Stop(StopReason::RightButton, AfterStop::KeepTarget);

    const Json expected = Json::parse(R"([
        {"event":"button","recording":1,"line":3,"button":"left","down":false},
        {"event":"button","recording":1,"line":4,"button":"middle","down":true},
        {"event":"button","recording":1,"line":5,"button":"middle","down":false},
        {"event":"recording ended","recording":1,"reason":"right button","lineCount":5}])");
    for (testutil::Client* c : {&a, &b}) {
        std::vector<Json> heard;
        c->Write("{\"cmd\":\"status\"}\n");
        ASSERT_TRUE(Serve());
        const Json status = ReplyAfterNotices(*c, heard);
        EXPECT_EQ(status["state"], "ready");
        EXPECT_FALSE(status.contains("buttons")) << status.dump();
        EXPECT_EQ(Json(heard), expected);
    }
}

// A client that sends and never reads is disconnected once a megabyte of
// replies waits for it; meanwhile the recording goes on and another client
// is answered.
TEST_F(ControlSocketTest, AClientThatNeverReadsCannotStallTheTool) {
    testutil::Client other(sockPath);
    EXPECT_EQ(AskOver(other, R"({"cmd":"target","path":")" + Target("busy.txt") + R"("})")["ok"], true);
    EXPECT_EQ(AskOver(other, R"({"cmd":"start"})")["ok"], true);
    testutil::Client silent(sockPath);
    // Each reply echoes an id of 2000 bytes.
    const std::string request = R"({"cmd":"status","id":")" + std::string(2000, 'i') + "\"}\n";
    std::string flood;
    for (int i = 0; i < 4000; ++i) flood += request;
    silent.WriteInBackground(flood);  // blocks once the socket is full: the client's wait, not the tool's
    double advanced = 0;
    for (int turn = 0; turn < 2000 && server->Clients() > 1; ++turn) {
        Serve(100);
        Advance(10);
        advanced += 10;
    }
    EXPECT_EQ(server->Clients(), 1u) << "the silent client was disconnected";
    shutdown(silent.fd(), SHUT_RDWR);  // its writer gives up
    silent.JoinWriter();
    const Json status = AskOver(other, R"({"cmd":"status"})");
    EXPECT_EQ(status["state"], "recording");
    // Deadlines every 50 ms from the start: none was lost meanwhile.
    EXPECT_EQ(status["fileLines"].get<double>(), std::floor(advanced / 50));
}

// A client that closes before its reply: the request is carried out and
// the tool goes on; a line too long gets its error and the connection ends.
TEST_F(ControlSocketTest, AClientThatLeavesEarlyOrSendsTooMuchChangesNothingElse) {
    {
        testutil::Client gone(sockPath);
        gone.Write(R"({"cmd":"target","path":")" + Target("g.txt") + "\"}\n");
    }
    ASSERT_TRUE(Serve());
    testutil::Client c(sockPath);
    EXPECT_EQ(AskOver(c, R"({"cmd":"status"})")["target"], Target("g.txt"));

    testutil::Client greedy(sockPath);
    greedy.Write(std::string(70000, ' ') + "\n");
    ASSERT_TRUE(Serve());
    const Json j = Json::parse(greedy.ReadLine(), nullptr, false);
    EXPECT_EQ(j["ok"], false);
    EXPECT_NE(j["error"].get<std::string>().find("65536"), std::string::npos) << j;
    EXPECT_TRUE(greedy.AtEnd());
    EXPECT_EQ(AskOver(c, R"({"cmd":"status"})")["state"], "ready");
}

}  // namespace
