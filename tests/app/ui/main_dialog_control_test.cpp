// The real main dialog driven through the control channel on the headless
// screen: the edits show what the channel applied; while a client is
// connected a failure is told on stderr and in a notice, never in a box that
// waits for a person; while the save dialog is open, requests that change
// something are refused and status answers; quit ends the dialog as Close.
#include <nlohmann/json.hpp>

#include "app/sidecar/sidecar_document.h"
#include "app/ui/dialog_control.h"
#include "app_fixture.h"
#include "app/ui/grid_drawing.h"
#include "ipc/socket_test_util.h"
#include "platform/ipc/line_server.h"

namespace {

using namespace qp;

using Json = nlohmann::json;

class MainDialogControlTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        sock = dir + "/ctl.sock";
        ipc::ListenError error;
        server = ipc::LineServer::Listen(sock, error);
        ASSERT_TRUE(server) << error.message;
        // As the application wires them: the dialog knows whether a script
        // is connected, the channel starts once the dialog is up.
        dlg = std::make_unique<CquillPath1_v1Dlg>(recorder, [this] { return control && control->ClientsConnected(); });
        control = std::make_unique<DialogControl>(*server, recorder, *dlg);
        dlg->WhenUp([this] { control->Start(); });
    }
    void TearDown() override {
        control.reset();
        server.reset();
        MainDialogTest::TearDown();
    }
    // Inside a step: sends `lines` and waits until the listener has woken
    // the loop; the loop answers once the step returns.
    void Send(testutil::Client& c, const std::string& lines) {
        c.Write(lines);
        EXPECT_TRUE(hb.AwaitWake(5000));
    }
    static Json Reply(testutil::Client& c) { return Json::parse(c.ReadLine(), nullptr, false); }

    std::string sock;
    std::unique_ptr<ipc::LineServer> server;
    std::unique_ptr<DialogControl> control;
};

TEST_F(MainDialogControlTest, TheEditsShowWhatTheChannelAppliedAndQuitEndsAsClose) {
    const std::string path = dir + "/c.txt";
    std::unique_ptr<testutil::Client> c;
    Json period, target;
    std::string periodText, targetText;
    hb.Step([&] {
        c = std::make_unique<testutil::Client>(sock);
        Send(*c, R"({"cmd":"period","ms":7})" "\n" R"({"cmd":"target","path":")" + path + "\"}\n");
    });
    hb.Step([&] {
        period = Reply(*c);
        target = Reply(*c);
        periodText = Text(IDC_EDIT_PERIOD);
        targetText = Text(IDC_EDIT_TARGET);
        Send(*c, "{\"cmd\":\"start\"}\n");
    });
    hb.Step([&] { hb.Advance(70); });
    hb.Step([&] {
        EXPECT_EQ(Reply(*c)["ok"], true);
        Send(*c, "{\"cmd\":\"quit\"}\n");
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(period["periodMs"], 7);
    EXPECT_EQ(target["target"], path);
    EXPECT_EQ(periodText, "7");
    EXPECT_EQ(targetText, path);
    EXPECT_EQ(Reply(*c), Json::parse(R"({"ok":true})"));
    EXPECT_EQ(Reply(*c), Json::parse(R"({"event":"recording ended","recording":1,"reason":"closed","lineCount":10})"));
    EXPECT_EQ(Lines(Read(path)).size(), 10u);
}

// The window shows what the recorder did for the channel as for its own
// input: a requested marker appears once, where a click at its grid point
// would have put it; a recording started by a request begins its trail
// where the pointer is, not where the trail last ended.
TEST_F(MainDialogControlTest, AMarkerIsDrawnOnceAndARequestedRecordingsTrailStartsAtThePointer) {
    const std::string path = dir + "/m.txt";
    const POINT before{300, 300}, at{700, 150}, to{700, 400};
    const POINT marker{1058, 136};  // grid (0.5, 0.5)
    std::unique_ptr<testutil::Client> c;
    Json replies = Json::array();
    int blueInBox = 0, blueAll = 0;
    COLORREF onTrail = 0, fromBefore = 0, fromCorner = 0;
    hb.Step([&] {
        c = std::make_unique<testutil::Client>(sock);
        MoveTo(before.x, before.y);
    });
    hb.Step([&] { MoveTo(at.x, at.y); });
    hb.Step([&] {
        Send(*c, R"({"cmd":"target","path":")" + path + "\"}\n" R"({"cmd":"start"})" "\n"
                 R"({"cmd":"marker","colour":"blue","grid":[0.5,0.5]})" "\n");
    });
    hb.Step([&] {
        for (int i = 0; i < 3; ++i) replies.push_back(Reply(*c));
        MoveTo(to.x, to.y);
    });
    hb.Step([&] {
        const SIZE client{1197, 474};
        for (int y = 0; y < client.cy; ++y)
            for (int x = 0; x < client.cx; ++x) {
                if (ClientPixel(x, y) != RGB(0, 0, 255)) continue;
                ++blueAll;
                if (std::abs(x - marker.x) <= 10 && std::abs(y - marker.y) <= 10) ++blueInBox;
            }
        onTrail = ClientPixel(at.x, (at.y + to.y) / 2);
        fromBefore = ClientPixel((before.x + to.x) / 2, (before.y + to.y) / 2);
        fromCorner = ClientPixel(to.x / 2, to.y / 2);
        hb.Key(VK_ESCAPE);
    });
    Run();
    for (const Json& r : replies) EXPECT_EQ(r["ok"], true) << r;
    EXPECT_GT(blueInBox, 0) << "the marker is drawn";
    EXPECT_EQ(blueAll, blueInBox) << "and nowhere else";
    EXPECT_EQ(onTrail, qp::kTrailColour) << "the trail runs from the pointer at the start";
    EXPECT_NE(fromBefore, qp::kTrailColour) << "not from where the pointer was before";
    EXPECT_NE(fromCorner, qp::kTrailColour) << "nor from the client's corner";
    const Json doc = Json::parse(Read(SidecarPathFor(path)));
    EXPECT_EQ(doc["Markers"].size(), 1u);
}

TEST_F(MainDialogControlTest, WhileAClientIsConnectedAFailureGoesToStderrAndTheNotice) {
    const std::string path = dir + "/f.txt";
    FailingIo io;
    recorder.UseIo(&io);
    std::unique_ptr<testutil::Client> c;
    CWnd* activeAfter = nullptr;
    std::string err;
    hb.Step([&] {
        c = std::make_unique<testutil::Client>(sock);
        io.room = -1;
        Send(*c, R"({"cmd":"target","path":")" + path + "\"}\n" R"({"cmd":"start"})" "\n");
    });
    hb.Step([&] {
        EXPECT_EQ(Reply(*c)["ok"], true);
        EXPECT_EQ(Reply(*c)["ok"], true);
        testing::internal::CaptureStderr();
        hb.Advance(100);  // two lines
    });
    hb.Step([&] {
        io.room = 7;
        io.fullErr = EIO;
        hb.Advance(50);  // the third fails
    });
    hb.Step([&] {
        err = testing::internal::GetCapturedStderr();
        activeAfter = Active();
        hb.Key(VK_ESCAPE);
    });
    Run();
    EXPECT_EQ(activeAfter, dlg.get()) << "no message box";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(Reply(*c), Json::parse(R"({"event":"recording ended","recording":1,"reason":"write failed",
                                         "lineCount":2})"));
}

TEST_F(MainDialogControlTest, WhileTheSaveDialogIsOpenOnlyStatusAndEventsAreServed) {
    std::unique_ptr<testutil::Client> c;
    std::vector<Json> replies;
    hb.Step([&] {
        c = std::make_unique<testutil::Client>(sock);
        ClickItem(IDC_APPLY_SETTINGS);
    });
    hb.Step([&] {
        ASSERT_NE(Active(), dlg.get()) << "the save dialog is open";
        Send(*c, R"({"cmd":"target","path":")" + dir + R"(/x.txt"})" "\n" R"({"cmd":"status"})" "\n"
                 R"({"cmd":"event"})" "\n" R"({"cmd":"quit"})" "\n");
    });
    hb.Step([&] {
        for (int i = 0; i < 4; ++i) replies.push_back(Reply(*c));
        hb.Key(VK_ESCAPE);  // the save dialog
    });
    hb.Step([&] { hb.Key(VK_ESCAPE); });
    EXPECT_EQ(Run(), IDCANCEL);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0]["ok"], false);
    EXPECT_NE(replies[0]["error"].get<std::string>().find("a dialog of the tool is open"), std::string::npos);
    EXPECT_EQ(replies[1]["state"], "no target");
    EXPECT_EQ(replies[2]["ok"], true);
    EXPECT_EQ(replies[3]["ok"], false) << "quit waits for the dialog too";
}

}  // namespace
