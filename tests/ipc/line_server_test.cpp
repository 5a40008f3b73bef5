// The line server against real clients on real sockets: the socket file
// (mode, stale and live sockets, other files), lines in and answers out,
// the limits (line length, unsent bytes, clients, untaken lines), peers
// refused, and clients that hang up, half-close or never read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ipc/socket_test_util.h"
#include "platform/ipc/line_client.h"
#include "platform/ipc/line_server.h"

namespace {

using ipc::Incoming;
using ipc::LineServer;
using ipc::ListenError;
using testutil::Client;

// A started server whose wake-ups a test can wait for.
class Served {
public:
    explicit Served(const std::string& path, ipc::ServerLimits limits = {}) {
        ListenError error;
        server = LineServer::Listen(path, error, std::move(limits));
        if (!server) ADD_FAILURE() << error.message;
        if (server) server->Start([this] {
            std::lock_guard lock(m_mutex);
            ++m_wakes;
            m_cv.notify_all();
        });
    }

    // Takes lines until `count` have come (or `waitMs` have passed).
    std::vector<Incoming> TakeLines(size_t count, int waitMs = 5000) {
        std::vector<Incoming> all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (all.size() < count) {
            for (Incoming& in : server->Take()) all.push_back(std::move(in));
            if (all.size() >= count) break;
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_until(lock, until, [&] { return m_wakes != m_seen; })) break;
            m_seen = m_wakes;
        }
        return all;
    }

    // Waits (up to 5 s) until the server serves `count` clients.
    bool ClientsBecome(size_t count) {
        for (int i = 0; i < 500; ++i) {
            if (server->Clients() == count) return true;
            usleep(10000);
        }
        return false;
    }

    std::unique_ptr<LineServer> server;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_wakes = 0;
    int m_seen = 0;
};

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(LineServer, MakesAnOwnerOnlySocketAndRemovesItWhenStopped) {
    TempFolder dir{"ipc"};
    const std::string path = dir / "ctl.sock";
    {
        Served s(path);
        ASSERT_TRUE(s.server);
        EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 07777, 0600u);
        s.server->Stop();
        EXPECT_EQ(ModeOf(path), 0u) << "removed at Stop";
    }
    // Without Start too (the program ended before its window came up).
    ListenError error;
    { auto server = LineServer::Listen(path, error); ASSERT_TRUE(server) << error.message; }
    EXPECT_EQ(ModeOf(path), 0u);
}

TEST(LineServer, AnswersEachLineInOrderAndRepairsItsText) {
    TempFolder dir{"ipc"};
    Served s(dir / "ctl.sock");
    ASSERT_TRUE(s.server);
    Client c(s.server->Path());
    c.Write("first\nsecond \xFF\xC3\n\nthi");
    c.Write("rd\r\n");
    const auto lines = s.TakeLines(4);
    ASSERT_EQ(lines.size(), 4u);
    const std::string expected[] = {"first", "second \xEF\xBF\xBD\xEF\xBF\xBD", "", "third\r"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].kind, Incoming::Kind::Line);
        EXPECT_EQ(lines[i].text, expected[i]) << "line " << i;
        EXPECT_EQ(lines[i].client, lines[0].client);
    }
    for (const auto& in : lines) s.server->Send(in.client, "re: " + in.text.substr(0, 5));
    EXPECT_EQ(c.ReadLine(), "re: first");
    EXPECT_EQ(c.ReadLine(), "re: secon");
    EXPECT_EQ(c.ReadLine(), "re: ");
    EXPECT_EQ(c.ReadLine(), "re: third");
}

TEST(LineServer, ALineOverTheLimitIsAnsweredAndTheConnectionClosed) {
    TempFolder dir{"ipc"};
    ipc::ServerLimits limits;
    limits.maxLineBytes = 1000;
    Served s(dir / "ctl.sock", limits);
    ASSERT_TRUE(s.server);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a whole line one byte too long", "ok\n" + std::string(1001, 'a') + "\nnot read\n"},
        {"a line without end that passes the limit", "ok\n" + std::string(5000, 'b')},
    };
    for (const auto& k : cases) {
        Client c(s.server->Path());
        c.Write(k.bytes);
        const auto lines = s.TakeLines(2);
        ASSERT_EQ(lines.size(), 2u) << k.what;
        EXPECT_EQ(lines[0].kind, Incoming::Kind::Line) << k.what;
        EXPECT_EQ(lines[1].kind, Incoming::Kind::TooLong) << k.what;
        s.server->Send(lines[0].client, "fine");
        s.server->SendAndClose(lines[1].client, "too long");
        EXPECT_EQ(c.ReadLine(), "fine") << k.what;
        EXPECT_EQ(c.ReadLine(), "too long") << k.what;
        EXPECT_TRUE(c.AtEnd()) << k.what;
        EXPECT_TRUE(s.TakeLines(1, 200).empty()) << k.what << ": nothing read after the long line";
    }
    // Exactly at the limit is a line.
    Client c(s.server->Path());
    c.Write(std::string(1000, 'c') + "\n");
    const auto lines = s.TakeLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, Incoming::Kind::Line);
    EXPECT_EQ(lines[0].text.size(), 1000u);
}

TEST(LineServer, AClientThatEndsItsSideGetsItsAnswersThenTheEnd) {
    TempFolder dir{"ipc"};
    Served s(dir / "ctl.sock");
    ASSERT_TRUE(s.server);
    Client c(s.server->Path());
    c.Write("one\ntwo\nhalf a li");
    c.ShutdownWrite();
    const auto lines = s.TakeLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(s.TakeLines(1, 200).empty()) << "a line cut short by the end is dropped";
    s.server->Send(lines[0].client, "1");
    EXPECT_EQ(c.ReadLine(), "1");
    s.server->Broadcast("news");
    s.server->Send(lines[1].client, "2");
    EXPECT_EQ(c.ReadLine(), "news");
    EXPECT_EQ(c.ReadLine(), "2");
    EXPECT_TRUE(c.AtEnd());
    EXPECT_TRUE(s.ClientsBecome(0));
}

TEST(LineServer, LinesOfAClientThatHungUpAreStillQueuedAndItsAnswersGoNowhere) {
    TempFolder dir{"ipc"};
    Served s(dir / "ctl.sock");
    ASSERT_TRUE(s.server);
    {
        Client c(s.server->Path());
        c.Write("fire\nand forget\n");
    }  // closed before any answer
    const auto lines = s.TakeLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "and forget");
    EXPECT_TRUE(s.ClientsBecome(0));
    for (const auto& in : lines) s.server->Send(in.client, "nobody reads this");  // no SIGPIPE, no effect
    Client other(s.server->Path());
    other.Write("still here?\n");
    const auto more = s.TakeLines(1);
    ASSERT_EQ(more.size(), 1u);
    s.server->Send(more[0].client, "yes");
    EXPECT_EQ(other.ReadLine(), "yes");
}

TEST(LineServer, AClientThatNeverReadsIsDisconnectedAndHoldsUpNoOther) {
    TempFolder dir{"ipc"};
    Served s(dir / "ctl.sock");
    ASSERT_TRUE(s.server);
    Client silent(s.server->Path());
    silent.Write("hello\n");
    const auto lines = s.TakeLines(1);
    ASSERT_EQ(lines.size(), 1u);
    Client other(s.server->Path());
    ASSERT_TRUE(s.ClientsBecome(2));
    // 4 MiB of answers: the socket's buffer takes some, the rest stays
    // unsent until the limit of 1 MiB is passed. Send never waits.
    const std::string answer(4095, 'x');
    for (int i = 0; i < 1024; ++i) s.server->Send(lines[0].client, answer);
    EXPECT_TRUE(s.ClientsBecome(1)) << "the silent client is disconnected";
    other.Write("ping\n");
    const auto ping = s.TakeLines(1);
    ASSERT_EQ(ping.size(), 1u);
    s.server->Send(ping[0].client, "pong");
    EXPECT_EQ(other.ReadLine(), "pong");
}

TEST(LineServer, ManyLinesUnreadByTheInterfaceAreAllKeptInOrder) {
    TempFolder dir{"ipc"};
    ipc::ServerLimits limits;
    limits.maxUntakenLines = 8;
    Served s(dir / "ctl.sock", limits);
    ASSERT_TRUE(s.server);
    Client c(s.server->Path());
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + "\n";
    c.WriteInBackground(bytes);
    const auto lines = s.TakeLines(20000);
    ASSERT_EQ(lines.size(), 20000u);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(lines[i].text, std::to_string(i));
    c.JoinWriter();
}

TEST(LineServer, ServesEveryClientUpToTheLimitAndClosesTheRest) {
    TempFolder dir{"ipc"};
    ipc::ServerLimits limits;
    limits.maxClients = 8;
    Served s(dir / "ctl.sock", limits);
    ASSERT_TRUE(s.server);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Client>(s.server->Path()));
    ASSERT_TRUE(s.ClientsBecome(8));
    Client ninth(s.server->Path());
    EXPECT_TRUE(ninth.AtEnd()) << "over the limit: closed without a word";
    for (int i = 0; i < 8; ++i) clients[i]->Write("client " + std::to_string(i) + "\n");
    const auto lines = s.TakeLines(8);
    ASSERT_EQ(lines.size(), 8u);
    for (const auto& in : lines) s.server->Send(in.client, in.text);
    s.server->Broadcast("to all");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(clients[i]->ReadLine(), "client " + std::to_string(i));
        EXPECT_EQ(clients[i]->ReadLine(), "to all");
    }
}

TEST(LineServer, APeerOfAnotherUserIsClosedWithoutAWord) {
    TempFolder dir{"ipc"};
    ipc::ServerLimits limits;
    std::atomic<uid_t> seen{12345};  // set on the listener thread
    limits.acceptPeer = [&seen](uid_t uid) {
        seen = uid;
        return false;
    };
    Served s(dir / "ctl.sock", limits);
    ASSERT_TRUE(s.server);
    Client c(s.server->Path());
    c.WriteIfOpen("{\"cmd\":\"quit\"}\n");
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(seen.load(), geteuid()) << "the peer's uid is its credentials'";
    EXPECT_TRUE(s.TakeLines(1, 200).empty());
    EXPECT_EQ(s.server->Clients(), 0u);
}

TEST(LineServer, WhatIsAtThePathDecides) {
    TempFolder dir{"ipc"};
    using K = ListenError::Kind;
    // A socket without a listener: left by a program that was killed.
    const std::string stale = dir / "stale.sock";
    testutil::MakeStaleSocket(stale);
    ListenError error;
    auto replaced = LineServer::Listen(stale, error);
    EXPECT_TRUE(replaced) << error.message;

    // A live listener and a regular file are refused and left as they are.
    auto second = LineServer::Listen(stale, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error.kind, K::InUse);
    EXPECT_NE(error.message.find(stale), std::string::npos) << error.message;
    EXPECT_TRUE(S_ISSOCK(ModeOf(stale)));

    const std::string file = dir / "notes.txt";
    std::ofstream(file) << "keep me\n";
    EXPECT_FALSE(LineServer::Listen(file, error));
    EXPECT_EQ(error.kind, K::NotASocket);
    EXPECT_NE(error.message.find(file), std::string::npos) << error.message;
    std::stringstream kept;
    kept << std::ifstream(file).rdbuf();
    EXPECT_EQ(kept.str(), "keep me\n");

    EXPECT_FALSE(LineServer::Listen(dir / "no/such/folder.sock", error));
    EXPECT_EQ(error.kind, K::Failed);
    EXPECT_FALSE(LineServer::Listen("/tmp/" + std::string(ipc::MaxSocketPathLength(), 'l'), error));
    EXPECT_EQ(error.kind, K::Failed);
}

TEST(LineServer, WhatIsQueuedWhenItStopsStillGoesOut) {
    TempFolder dir{"ipc"};
    Served s(dir / "ctl.sock");
    ASSERT_TRUE(s.server);
    Client silent(s.server->Path());
    silent.Write("hello\n");
    Client asking(s.server->Path());
    asking.Write("quit\n");
    auto lines = s.TakeLines(2);
    ASSERT_EQ(lines.size(), 2u);
    if (lines[0].text != "hello") std::swap(lines[0], lines[1]);
    // More than the silent client's socket takes, less than the limit: it
    // holds the end up for a second at most.
    const std::string chunk(65536, 'x');
    for (int i = 0; i < 15; ++i) s.server->Send(lines[0].client, chunk);
    s.server->Send(lines[1].client, "bye");
    s.server->Stop();
    EXPECT_EQ(asking.ReadLine(), "bye");
    EXPECT_TRUE(asking.AtEnd());
}

TEST(LineServer, LeavesASocketThatReplacedItsOwnAlone) {
    TempFolder dir{"ipc"};
    const std::string path = dir / "ctl.sock";
    ListenError error;
    auto server = LineServer::Listen(path, error);
    ASSERT_TRUE(server) << error.message;
    unlink(path.c_str());
    testutil::MakeStaleSocket(path);  // another program's now
    server->Stop();
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
}

TEST(LineClient, AsksOnceAndTellsEachWayItCanEnd) {
    TempFolder dir{"ipc"};
    using O = ipc::Exchange::Outcome;
    const std::string path = dir / "ctl.sock";
    EXPECT_EQ(ipc::ExchangeLine(path, "x", 1000).outcome, O::NoListener) << "no file";
    testutil::MakeStaleSocket(path);
    EXPECT_EQ(ipc::ExchangeLine(path, "x", 1000).outcome, O::NoListener) << "a stale socket";
    unlink(path.c_str());

    Served s(path);
    ASSERT_TRUE(s.server);
    std::thread answerer([&] {
        const auto lines = s.TakeLines(1);
        if (!lines.empty()) s.server->Send(lines[0].client, "answer to " + lines[0].text);
    });
    const ipc::Exchange ex = ipc::ExchangeLine(path, "question", 5000);
    answerer.join();
    EXPECT_EQ(ex.outcome, O::Answered) << ex.message;
    EXPECT_EQ(ex.text, "answer to question");

    const ipc::Exchange unanswered = ipc::ExchangeLine(path, "anyone?", 200);
    EXPECT_EQ(unanswered.outcome, O::TimedOut);
    EXPECT_NE(unanswered.message.find(path), std::string::npos) << unanswered.message;
    s.server->Take();
    s.server->Stop();

    ipc::ServerLimits refusing;
    refusing.acceptPeer = [](uid_t) { return false; };
    Served closed(path, refusing);
    EXPECT_EQ(ipc::ExchangeLine(path, "x", 5000).outcome, O::Closed);
    closed.server->Stop();

    // A listener the client's own check refuses gets nothing: the request
    // is never sent, so a server that would answer it stays unasked.
    Served impostor(path);
    ASSERT_TRUE(impostor.server);
    const ipc::Exchange refused = ipc::ExchangeLine(path, "secret", 1000, [](uid_t) { return false; });
    EXPECT_EQ(refused.outcome, O::Impostor);
    EXPECT_NE(refused.message.find("another user"), std::string::npos) << refused.message;
    EXPECT_TRUE(impostor.TakeLines(1, 300).empty()) << "the request reached the listener";
}

}  // namespace
