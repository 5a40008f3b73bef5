// --send: the reply on standard output and the exit status it gives; when
// no reply comes, a message naming the socket on standard error and 1.
#include "app/control/control_client.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "ipc/socket_test_util.h"
#include "platform/ipc/line_server.h"

namespace {

using namespace qp;

// A server that gives `reply` to the first line it gets.
struct OneReply {
    OneReply(const std::string& path, std::string reply) {
        ipc::ListenError error;
        server = ipc::LineServer::Listen(path, error);
        EXPECT_TRUE(server) << error.message;
        server->Start([this, reply] {
            for (const auto& in : server->Take()) {
                received = in.text;
                server->Send(in.client, reply);
            }
        });
    }
    std::unique_ptr<ipc::LineServer> server;
    std::string received;  // written on the listener thread, read after Stop
};

TEST(ControlClient, PrintsTheReplyAndExitsByItsOk) {
    TempFolder dir{"ipc"};
    const std::string path = dir / "ctl.sock";
    const struct {
        const char* reply;
        int status;
    } cases[] = {
        {R"({"ok":true,"state":"ready"})", 0},
        {R"({"ok":false,"error":"stop first"})", 1},
        {R"({"ok":"yes"})", 1},
        {"not json", 1},
    };
    for (const auto& c : cases) {
        OneReply listener(path, c.reply);
        std::ostringstream out, err;
        EXPECT_EQ(SendControlRequest(path, R"({"cmd":"status"})", out, err), c.status) << c.reply;
        listener.server->Stop();
        EXPECT_EQ(listener.received, R"({"cmd":"status"})");
        EXPECT_EQ(out.str(), std::string(c.reply) + "\n");
        EXPECT_EQ(err.str(), "");
    }
}

// A reply nested deeper than any reply of the tool is not read; a reply
// that cannot be written out is lost, and the exit status says so.
TEST(ControlClient, ANestedReplyOrAnOutputThatFailsExitsWith1) {
    TempFolder dir{"ipc"};
    const std::string path = dir / "ctl.sock";
    {
        OneReply listener(path, R"({"ok":true,"x":)" + std::string(64, '[') + std::string(64, ']') + "}");
        std::ostringstream out, err;
        EXPECT_EQ(SendControlRequest(path, R"({"cmd":"status"})", out, err), 1);
        listener.server->Stop();
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("nested deeper than 64"), std::string::npos) << err.str();
    }
    {
        OneReply listener(path, R"({"ok":true})");
        std::ostream out(nullptr);  // every write fails, as on a full or closed standard output
        std::ostringstream err;
        EXPECT_EQ(SendControlRequest(path, R"({"cmd":"status"})", out, err), 1);
        listener.server->Stop();
        EXPECT_NE(err.str().find("could not be written to standard output"), std::string::npos) << err.str();
    }
}

TEST(ControlClient, WithoutAReplySaysWhyOnStandardError) {
    TempFolder dir{"ipc"};
    const std::string path = dir / "ctl.sock";
    std::ostringstream out, err;
    EXPECT_EQ(SendControlRequest(path, "{}", out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quillPath1_v1: control socket " + path + ": nothing listens there\n");

    ipc::ServerLimits refusing;
    refusing.acceptPeer = [](uid_t) { return false; };
    ipc::ListenError error;
    auto server = ipc::LineServer::Listen(path, error, refusing);
    ASSERT_TRUE(server);
    server->Start([] {});
    std::ostringstream out2, err2;
    EXPECT_EQ(SendControlRequest(path, "{}", out2, err2), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("closed without an answer"), std::string::npos) << err2.str();
}

}  // namespace
