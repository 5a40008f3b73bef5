// Outlets against the tests' own inlet (test_inlet.h) on real sockets:
// discovery by every route and query, machine scope with two outlets, the
// full info, feeds of both formats with their test patterns, time
// correction, many inlets and late ones, a stalled inlet, and hostile input
// on every socket. Every test runs only in a private network namespace.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lsl/test_inlet.h"
#include "platform/lsl/clock.h"
#include "platform/lsl/outlet.h"

namespace {

using lsl::ChannelFormat;
using lsl::Config;
using lsl::Outlet;
using lsl::StreamDescription;
using lsltest::Connection;
using lsltest::Feed;
using lsltest::Field;
using lsltest::Resolve;
using lsltest::Sample;

class OutletTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lsltest::PrivateNetwork(why)) GTEST_SKIP() << why;
    }

    static StreamDescription Describe(std::string name, ChannelFormat format = ChannelFormat::Double64,
                                      int channels = 2) {
        StreamDescription d;
        d.name = std::move(name);
        d.type = "Mouse";
        d.channelCount = channels;
        d.format = format;
        d.nominalSrate = 100;
        d.sourceId = "src-" + d.name;
        return d;
    }

    static std::unique_ptr<Outlet> Open(StreamDescription d, const Config& config = {},
                                        lsl::OutletOptions options = {}) {
        std::string error;
        auto outlet = Outlet::Create(std::move(d), error, options, config);
        EXPECT_TRUE(outlet) << error;
        return outlet;
    }

    static Config MachineScope() {
        Config c;
        c.scope = lsl::Scope::Machine;
        return c;
    }
};

// ---- discovery

TEST_F(OutletTest, IsFoundByEveryPropertyAtEveryAddressOfTheScope) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    const std::string uid = outlet->Endpoint().uid;
    struct Case {
        const char* query;
        const char* to;
    };
    const Case cases[] = {
        {"session_id='default'", "127.0.0.1"},  // the list-all query of recorders
        {"session_id='default' and name='Alpha'", "127.0.0.1"},
        {"session_id='default' and type='Mouse'", "224.0.0.1"},
        {"session_id='default' and source_id='src-Alpha'", "224.0.0.183"},
        {"name = \"Alpha\" and channel_format='double64'", "239.255.172.215"},
        {"session_id='default' and name='Alpha'", "255.255.255.255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " to " + c.to);
        const auto answers = Resolve(c.query, c.to, 16571, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(Field(answers[0], "uid"), uid);
        EXPECT_EQ(Field(answers[0], "name"), "Alpha");
    }
}

TEST_F(OutletTest, ShortInfoCarriesTheFieldsLiblslReads) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    const auto answers = Resolve("name='Alpha'", "127.0.0.1", 16571, 1);
    ASSERT_EQ(answers.size(), 1u);
    const std::string& xml = answers[0];
    EXPECT_EQ(xml, outlet->ShortInfo());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<info>\n", 0), 0u) << xml;
    const std::pair<const char*, std::string> expected[] = {
        {"type", "Mouse"},
        {"channel_count", "2"},
        {"channel_format", "double64"},
        {"source_id", "src-Alpha"},
        {"version", "1.10"},
        {"session_id", "default"},
        {"v4address", ""},
        {"v4data_port", std::to_string(outlet->Endpoint().dataPort)},
        {"v4service_port", std::to_string(outlet->Endpoint().servicePort)},
        {"v6data_port", "0"},
        {"v6service_port", "0"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(Field(xml, name), value) << name;
    EXPECT_NE(xml.find("<desc />"), std::string::npos) << xml;
    // ports from the configured range
    EXPECT_GE(outlet->Endpoint().dataPort, 16572);
    EXPECT_LT(outlet->Endpoint().dataPort, 16572 + 32);
    EXPECT_GE(outlet->Endpoint().servicePort, 16572);
    EXPECT_LT(outlet->Endpoint().servicePort, 16572 + 32);
}

TEST_F(OutletTest, AnswersOnlyTheQueriesItMatches) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    // Each refused query goes out before a matching one from the same
    // socket: had it been answered, that answer would have come first.
    const char* refused[] = {
        "name='Nobody'",
        "session_id='other'",
        "session_id='default' and name='Alpha' and type='EEG'",
        "name='Alpha' or name='Beta'",
        "starts-with(name,'Al')",
        "",
        "name=Alpha",
        "desc/channels='x'",
    };
    for (const char* query : refused) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(Resolve(query, "127.0.0.1", 16571, 1, 300).empty());
    }
    EXPECT_EQ(Resolve("name='Alpha'", "127.0.0.1", 16571, 1).size(), 1u);
}

TEST_F(OutletTest, MachineScopeFindsBothOutletsOfOneProcess) {
    const Config machine = MachineScope();
    auto first = Open(Describe("First"), machine);
    auto second = Open(Describe("Second", ChannelFormat::String, 1), machine);
    ASSERT_TRUE(first && second);
    const auto answers = Resolve("session_id='default'", "127.0.0.1", 16571, 2);
    ASSERT_EQ(answers.size(), 2u);
    std::set<std::string> uids{Field(answers[0], "uid"), Field(answers[1], "uid")};
    EXPECT_EQ(uids, (std::set<std::string>{first->Endpoint().uid, second->Endpoint().uid}));
    // by name, each alone
    const auto byName = Resolve("name='Second'", "127.0.0.1", 16571, 2, 500);
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(Field(byName[0], "uid"), second->Endpoint().uid);
}

TEST_F(OutletTest, SessionIdOfTheConfigurationSeparatesStreams) {
    Config lab;
    lab.sessionId = "lab7";
    auto outlet = Open(Describe("Alpha"), lab);
    ASSERT_TRUE(outlet);
    EXPECT_TRUE(Resolve("session_id='default'", "127.0.0.1", 16571, 1, 300).empty());
    const auto answers = Resolve("session_id='lab7'", "127.0.0.1", 16571, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Field(answers[0], "session_id"), "lab7");
}

TEST_F(OutletTest, AnOutletGoneIsNoLongerFound) {
    auto staying = Open(Describe("Staying"));
    auto leaving = Open(Describe("Leaving"));
    ASSERT_TRUE(staying && leaving);
    leaving.reset();
    const auto answers = Resolve("session_id='default'", "127.0.0.1", 16571, 2, 500);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Field(answers[0], "name"), "Staying");
}

// ---- the data port

TEST_F(OutletTest, FullInfoCarriesTheDescriptionTheOwnerFilled) {
    StreamDescription d = Describe("Alpha");
    auto& channels = d.desc.AppendChild("channels");
    for (const char* label : {"X", "Y"}) {
        auto& channel = channels.AppendChild("channel");
        channel.AppendChildValue("label", label);
        channel.AppendChildValue("unit", "grid <-1..1> & more");
    }
    auto outlet = Open(std::move(d));
    ASSERT_TRUE(outlet);
    Connection c(outlet->Endpoint().dataPort);
    c.Send("LSL:fullinfo\r\n");
    const std::string xml = c.ReadToEnd();  // and the outlet closes
    EXPECT_EQ(xml, outlet->FullInfo());
    EXPECT_NE(xml.find("\t<desc>\n\t\t<channels>\n\t\t\t<channel>\n\t\t\t\t<label>X</label>\n"
                       "\t\t\t\t<unit>grid &lt;-1..1&gt; &amp; more</unit>\n"),
              std::string::npos)
        << xml;
    EXPECT_EQ(Field(xml, "uid"), outlet->Endpoint().uid);
}

TEST_F(OutletTest, ShortInfoOnTheDataPortWhenTheQueryMatches) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    Connection matching(outlet->Endpoint().dataPort);
    matching.Send("LSL:shortinfo\r\nname='Alpha'\r\n");
    EXPECT_EQ(matching.ReadToEnd(), outlet->ShortInfo());
    Connection other(outlet->Endpoint().dataPort);
    other.Send("LSL:shortinfo\r\nname='Beta'\r\n");
    EXPECT_EQ(other.ReadToEnd(), "");
}

TEST_F(OutletTest, Double64FeedSendsTheTestPatternsThenEverySample) {
    auto outlet = Open(Describe("Numbers", ChannelFormat::Double64, 3));
    ASSERT_TRUE(outlet);
    Feed feed(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, 3);
    EXPECT_EQ(feed.Status(), "LSL/110 200 OK");
    const std::map<std::string, std::string> headers{{"uid", outlet->Endpoint().uid},
                                                     {"byte-order", "1234"},
                                                     {"suppress-subnormals", "0"},
                                                     {"data-protocol-version", "110"}};
    EXPECT_EQ(feed.Headers(), headers);
    Sample s;
    ASSERT_TRUE(feed.Next(s));
    EXPECT_EQ(s.timestamp, 123456.789);
    EXPECT_EQ(s.numbers, (std::vector<double>{16777221, -16777222, 16777223}));
    ASSERT_TRUE(feed.Next(s));
    EXPECT_EQ(s.timestamp, 123456.789);
    EXPECT_EQ(s.numbers, (std::vector<double>{16777219, -16777220, 16777221}));

    const std::vector<std::vector<double>> pushed{{0.5, -1.25, 3e300}, {-0.0, 1e-310, 42}};
    EXPECT_TRUE(outlet->PushSample(pushed[0], 1000.125));
    EXPECT_TRUE(outlet->PushSample(pushed[1], 1000.25));
    ASSERT_TRUE(feed.Next(s));
    EXPECT_EQ(s.timestamp, 1000.125);
    EXPECT_EQ(s.numbers, pushed[0]);
    ASSERT_TRUE(feed.Next(s));
    EXPECT_EQ(s.timestamp, 1000.25);
    EXPECT_EQ(s.numbers, pushed[1]);
    EXPECT_EQ(outlet->Inlets(), 1u);

    // A chunk arrives as its samples, each with its own stamp; one whose
    // sizes do not fit the stream is refused whole.
    const std::vector<double> chunk{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(outlet->PushChunk(std::span(chunk).first(8), std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(outlet->PushChunk(chunk, std::vector<double>{1, 2}));
    const std::vector<double> stamps{2000.5, 2000.75, 2001};
    EXPECT_TRUE(outlet->PushChunk(chunk, stamps));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(feed.Next(s)) << i;
        EXPECT_EQ(s.timestamp, stamps[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(s.numbers, (std::vector<double>{3.0 * i + 1, 3.0 * i + 2, 3.0 * i + 3})) << i;
    }
}

TEST_F(OutletTest, StringFeedSendsTheTestPatternsThenEverySample) {
    auto outlet = Open(Describe("Texts", ChannelFormat::String, 3));
    ASSERT_TRUE(outlet);
    Feed feed(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::String, 3);
    EXPECT_EQ(feed.Status(), "LSL/110 200 OK");
    Sample s;
    for (int pattern = 0; pattern < 2; ++pattern) {
        ASSERT_TRUE(feed.Next(s));
        EXPECT_EQ(s.timestamp, 123456.789);
        EXPECT_EQ(s.texts, (std::vector<std::string>{"10", "-11", "12"}));
    }
    // lengths of one byte, of four (past 255), and empty
    const std::vector<std::string> pushed{"start", std::string(300, 'x') + "\xE2\x82\xAC", ""};
    EXPECT_TRUE(outlet->PushSample(pushed, 7.5));
    ASSERT_TRUE(feed.Next(s));
    EXPECT_EQ(s.timestamp, 7.5);
    EXPECT_EQ(s.texts, pushed);
}

TEST_F(OutletTest, PushOfTheWrongShapeIsRefused) {
    auto numbers = Open(Describe("Numbers", ChannelFormat::Double64, 2));
    auto texts = Open(Describe("Texts", ChannelFormat::String, 2));
    ASSERT_TRUE(numbers && texts);
    const std::vector<double> three{1, 2, 3};
    const std::vector<std::string> two{"a", "b"};
    const std::vector<double> twoNumbers{1, 2};
    EXPECT_FALSE(numbers->PushSample(three, 1));
    EXPECT_FALSE(numbers->PushSample(two, 1));
    EXPECT_FALSE(texts->PushSample(twoNumbers, 1));
    EXPECT_TRUE(texts->PushSample(two, 1));
}

TEST_F(OutletTest, EightInletsAtOnceGetEverySampleAndALateOneFromThenOn) {
    auto outlet = Open(Describe("Many", ChannelFormat::Double64, 1));
    ASSERT_TRUE(outlet);
    std::vector<std::unique_ptr<Feed>> feeds;
    for (int i = 0; i < 8; ++i) {
        feeds.push_back(std::make_unique<Feed>(outlet->Endpoint().dataPort, outlet->Endpoint().uid,
                                               Feed::Format::Double64, 1));
        Sample pattern;
        ASSERT_TRUE(feeds.back()->Next(pattern) && feeds.back()->Next(pattern));
    }
    EXPECT_EQ(outlet->Inlets(), 8u);
    constexpr int kSamples = 2000;
    for (int i = 0; i < kSamples / 2; ++i) outlet->PushSample(std::vector<double>{double(i)}, 100.0 + i);
    Feed late(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, 1);
    Sample s;
    ASSERT_TRUE(late.Next(s) && late.Next(s));  // its test patterns
    for (int i = kSamples / 2; i < kSamples; ++i) outlet->PushSample(std::vector<double>{double(i)}, 100.0 + i);

    for (auto& feed : feeds) {
        for (int i = 0; i < kSamples; ++i) {
            ASSERT_TRUE(feed->Next(s)) << "sample " << i;
            ASSERT_EQ(s.numbers, std::vector<double>{double(i)});
            ASSERT_EQ(s.timestamp, 100.0 + i);
        }
    }
    for (int i = kSamples / 2; i < kSamples; ++i) {
        ASSERT_TRUE(late.Next(s)) << "sample " << i;
        ASSERT_EQ(s.numbers, std::vector<double>{double(i)});
    }
    EXPECT_EQ(outlet->Dropped(), 0u);
}

// An inlet that leaves while samples are pushed to it (its socket refuses
// the next send) is let go; the one that stays gets every sample in order.
TEST_F(OutletTest, AnInletThatLeavesMidStreamIsLetGoAndTheOtherGetsEverySample) {
    auto outlet = Open(Describe("Leaving", ChannelFormat::Double64, 1));
    ASSERT_TRUE(outlet);
    Feed staying(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, 1);
    auto leaving = std::make_unique<Feed>(outlet->Endpoint().dataPort, outlet->Endpoint().uid,
                                          Feed::Format::Double64, 1);
    Sample s;
    ASSERT_TRUE(staying.Next(s) && staying.Next(s) && leaving->Next(s) && leaving->Next(s));
    ASSERT_EQ(outlet->Inlets(), 2u);
    constexpr int kSamples = 2000;
    for (int i = 0; i < kSamples; ++i) {
        if (i == kSamples / 4) leaving.reset();
        outlet->PushSample(std::vector<double>{double(i)}, 100.0 + i);
    }
    for (int i = 0; i < kSamples; ++i) {
        ASSERT_TRUE(staying.Next(s)) << "sample " << i;
        ASSERT_EQ(s.numbers, std::vector<double>{double(i)});
    }
    const double until = lsl::LocalClock() + 5;
    while (outlet->Inlets() != 1 && lsl::LocalClock() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(outlet->Inlets(), 1u);
}

TEST_F(OutletTest, AStalledInletLosesOnlyItsOwnOldestSamplesAndNeverHoldsThePusher) {
    // Wide samples, so that the stalled inlet's socket buffers fill soon.
    constexpr int kChannels = 128;
    constexpr int kSamples = 20000;  // about 20 MB
    constexpr int kStalledBound = 100;
    auto outlet = Open(Describe("Wide", ChannelFormat::Double64, kChannels));
    ASSERT_TRUE(outlet);
    Feed healthy(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, kChannels);
    Feed stalled(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, kChannels,
                 kStalledBound, 4096);
    ASSERT_EQ(stalled.Status(), "LSL/110 200 OK");
    Sample s;
    ASSERT_TRUE(healthy.Next(s) && healthy.Next(s) && stalled.Next(s) && stalled.Next(s));

    // The healthy inlet reads on its own thread while the stalled one reads
    // nothing until every sample has been pushed.
    std::atomic<int> healthyGot{0};
    std::atomic<bool> healthyInOrder{true};
    std::thread reader([&] {
        Sample r;
        for (int i = 0; i < kSamples; ++i) {
            if (!healthy.Next(r)) return;
            if (r.numbers[0] != i) healthyInOrder = false;
            healthyGot = i + 1;
        }
    });
    std::vector<double> values(kChannels, 0.25);
    for (int i = 0; i < kSamples; ++i) {
        values[0] = i;
        ASSERT_TRUE(outlet->PushSample(values, i));
    }
    reader.join();
    EXPECT_EQ(healthyGot.load(), kSamples);
    EXPECT_TRUE(healthyInOrder.load());

    // Now the stalled inlet reads what was kept for it: samples in order,
    // ending with the last one, and with the dropped ones adding up.
    const std::uint64_t dropped = outlet->Dropped();
    EXPECT_GT(dropped, 0u);
    int received = 0;
    double previous = -1;
    while (stalled.Next(s)) {
        ASSERT_GT(s.numbers[0], previous);
        previous = s.numbers[0];
        ++received;
        if (previous == kSamples - 1) break;
    }
    EXPECT_EQ(previous, kSamples - 1);
    EXPECT_EQ(received + dropped, std::uint64_t(kSamples));
}

TEST_F(OutletTest, InletThatAsksForNoSamplesGetsOnlyTheTestPatterns) {
    auto outlet = Open(Describe("Alpha", ChannelFormat::Double64, 1));
    ASSERT_TRUE(outlet);
    Feed probe(outlet->Endpoint().dataPort, outlet->Endpoint().uid, Feed::Format::Double64, 1, 0);
    EXPECT_EQ(probe.Status(), "LSL/110 200 OK");
    Sample s;
    ASSERT_TRUE(probe.Next(s) && probe.Next(s));
    EXPECT_EQ(outlet->Inlets(), 0u);
}

// ---- the service port

TEST_F(OutletTest, ServicePortAnswersTimeRequestsOnTheLslClock) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    const double before = lsl::LocalClock();
    const auto answers =
        lsltest::Exchange("LSL:timedata\r\n1234 100.25\r\n", "127.0.0.1", outlet->Endpoint().servicePort, 1);
    const double after = lsl::LocalClock();
    ASSERT_EQ(answers.size(), 1u);
    long long wave = 0;
    double t0 = 0, t1 = 0, t2 = 0;
    ASSERT_EQ(std::sscanf(answers[0].c_str(), " %lld %lf %lf %lf", &wave, &t0, &t1, &t2), 4) << answers[0];
    EXPECT_EQ(answers[0][0], ' ');
    EXPECT_EQ(wave, 1234);
    EXPECT_EQ(t0, 100.25);
    EXPECT_LE(before, t1);
    EXPECT_LE(t1, t2);
    EXPECT_LE(t2, after);
}

TEST_F(OutletTest, ServicePortAnswersQueriesForItsOwnStream) {
    auto outlet = Open(Describe("Alpha"));
    auto other = Open(Describe("Beta"));
    ASSERT_TRUE(outlet && other);
    EXPECT_TRUE(Resolve("name='Beta'", "127.0.0.1", outlet->Endpoint().servicePort, 1, 300).empty());
    const auto answers = Resolve("session_id='default'", "127.0.0.1", outlet->Endpoint().servicePort, 2, 500);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Field(answers[0], "uid"), outlet->Endpoint().uid);
}

// ---- hostile input

TEST_F(OutletTest, DataPortRefusesOrClosesOnMalformedRequests) {
    auto outlet = Open(Describe("Alpha", ChannelFormat::Double64, 1));
    ASSERT_TRUE(outlet);
    const std::string uid = outlet->Endpoint().uid;
    struct Case {
        const char* what;
        std::string request;
        bool shutWrite;
        std::string answer;  // the whole answer before the outlet closes
    };
    const std::string binary("\x00\xff\x13\x80LSL\r\n\r\n", 11);
    const Case cases[] = {
        {"data protocol 1.00", "LSL:streamfeed/100 " + uid + "\r\n\r\n", false,
         "LSL/110 505 Version not supported\r\n"},
        {"unversioned feed (1.00)", "LSL:streamfeed\r\n100 0\r\n", false, "LSL/110 505 Version not supported\r\n"},
        {"next major version", "LSL:streamfeed/200 " + uid + "\r\n\r\n", false,
         "LSL/110 505 Version not supported\r\n"},
        {"protocol header 1.00", "LSL:streamfeed/110 " + uid + "\r\nProtocol-Version: 100\r\n\r\n", false,
         "LSL/110 505 Version not supported\r\n"},
        {"float values of 4 bytes", "LSL:streamfeed/110 " + uid + "\r\nValue-Size: 4\r\n\r\n", false,
         "LSL/110 505 Version not supported\r\n"},
        {"another stream's uid", "LSL:streamfeed/110 0000-wrong\r\n\r\n", false, "LSL/110 404 Not found\r\n"},
        {"unreadable number", "LSL:streamfeed/110 " + uid + "\r\nMax-Buffer-Length: lots\r\n\r\n", false,
         "LSL/110 400 Bad request\r\n"},
        {"version not a number", "LSL:streamfeed/1x0 " + uid + "\r\n\r\n", false, ""},
        {"not LSL", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", false, ""},
        {"binary", binary, false, ""},
        {"over-long line", std::string(20000, 'A'), false, ""},
        {"over-long headers", "LSL:streamfeed/110 " + uid + "\r\n" + std::string(20000, 'h') + "\r\n\r\n", false,
         ""},
        {"cut short", "LSL:streamfeed/110 " + uid + "\r\nMax-Buf", true, ""},
        {"query cut short", "LSL:shortinfo\r\nname='Alp", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection(outlet->Endpoint().dataPort);
        connection.Send(c.request);
        if (c.shutWrite) connection.ShutdownWrite();
        EXPECT_EQ(connection.ReadToEnd(), c.answer);
    }
    // and it still serves
    Feed feed(outlet->Endpoint().dataPort, uid, Feed::Format::Double64, 1);
    EXPECT_EQ(feed.Status(), "LSL/110 200 OK");
}

TEST_F(OutletTest, InletThatCannotTakeSubnormalsIsToldToSuppressThem) {
    auto outlet = Open(Describe("Alpha", ChannelFormat::Double64, 1));
    ASSERT_TRUE(outlet);
    Connection c(outlet->Endpoint().dataPort);
    c.Send("LSL:streamfeed/110 " + outlet->Endpoint().uid + "\r\nsupports-subnormals: 0 ; a comment\r\n\r\n");
    EXPECT_EQ(c.ReadLine(), "LSL/110 200 OK");
    EXPECT_EQ(c.ReadLine(), "UID: " + outlet->Endpoint().uid);
    EXPECT_EQ(c.ReadLine(), "Byte-Order: 1234");
    EXPECT_EQ(c.ReadLine(), "Suppress-Subnormals: 1");
}

TEST_F(OutletTest, MalformedDatagramsGoUnansweredAndHarmNothing) {
    auto outlet = Open(Describe("Alpha"));
    ASSERT_TRUE(outlet);
    const std::string binary("\x00\x01\x02\xff\r\n\r\n", 8);
    const std::string packets[] = {
        "LSL:shortinfo\r\nname='Alpha'",               // no return port
        "LSL:shortinfo\r\nname='Alpha'\r\n0 1\r\n",     // port 0
        "LSL:shortinfo\r\nname='Alpha'\r\n70000 1\r\n", // past the ports
        "LSL:shortinfo\r\nname='Alpha'\r\n16000\r\n",   // no query id
        "LSL:shortinfo\r\nname='Alpha'\r\n16000 " + std::string(100, '9') + "\r\n",
        "LSL:shortinfo\r\n" + std::string(20000, 'q') + "\r\n16000 1\r\n",  // over-long
        "LSL:timedata\r\nabc def\r\n",
        "LSL:timedata\r\n12\r\n",
        "LSL:whatever\r\n",
        binary,
    };
    for (const std::uint16_t port : {std::uint16_t(16571), outlet->Endpoint().servicePort}) {
        for (const std::string& packet : packets) {
            SCOPED_TRACE(packet.substr(0, 40));
            EXPECT_TRUE(lsltest::Exchange(packet, "127.0.0.1", port, 1, 200).empty());
        }
        EXPECT_EQ(Resolve("name='Alpha'", "127.0.0.1", port, 1).size(), 1u);
    }
}

}  // namespace
