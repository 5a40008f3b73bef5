// The streams' names and texts: source ids that find a stream again and
// tell two copies of the tool apart, and events' JSON that stays JSON
// whatever a label holds.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/lsl/stream_setup.h"

namespace {

using namespace qp;
using Json = nlohmann::json;

TEST(StreamSetup, SourceIdsAreStableAndTellUsersHostsAndSocketsApart) {
    const std::string base = TrajectorySourceId(1000, "lab-pc", "/run/user/1000/qp.sock");
    EXPECT_EQ(TrajectorySourceId(1000, "lab-pc", "/run/user/1000/qp.sock"), base) << "the same after a restart";
    const struct {
        const char* what;
        std::string id;
    } others[] = {
        {"another socket", TrajectorySourceId(1000, "lab-pc", "/run/user/1000/qp2.sock")},
        {"another user", TrajectorySourceId(1001, "lab-pc", "/run/user/1000/qp.sock")},
        {"another host", TrajectorySourceId(1000, "lab-pc2", "/run/user/1000/qp.sock")},
        {"no key", TrajectorySourceId(1000, "lab-pc", "")},
    };
    for (const auto& o : others) EXPECT_NE(o.id, base) << o.what;
    EXPECT_EQ(EventsSourceId(base), base + "-events");
    // Nothing a discovery query would have to quote, whatever the host's name.
    const std::string odd = TrajectorySourceId(0, "it's \"odd\" <host>", "/tmp/a'b");
    EXPECT_EQ(odd.find_first_of("'\"<>& "), std::string::npos) << odd;
}

TEST(StreamSetup, EventTextsAreJsonWithTheControlChannelsNames) {
    const struct {
        std::string text, want;
    } cases[] = {
        {StartEventText(2, "trial \"1\"\n", 41), R"({"event":"start","recording":2,"label":"trial \"1\"\n","firstLine":41})"},
        {StartEventText(1, std::nullopt, 1), R"({"event":"start","recording":1,"label":null,"firstLine":1})"},
        {StopEventText(3, "period changed", 0), R"({"event":"stop","recording":3,"reason":"period changed","lineCount":0})"},
        {NotedEventText("cue", 1, 77), R"({"event":"event","label":"cue","recording":1,"line":77})"},
        {NotedEventText(std::nullopt, std::nullopt, std::nullopt),
         R"({"event":"event","label":null,"recording":null,"line":null})"},
        {MarkerEventText("red", 0.5, -0.25), R"({"event":"marker","colour":"red","grid":[0.5,-0.25]})"},
        {ButtonEventText(1, 9, "middle", false), R"({"event":"button","recording":1,"line":9,"button":"middle","down":false})"},
        // bytes that are not UTF-8 become U+FFFD rather than breaking the text
        {NotedEventText(std::string("a\xff" "b"), 1, 1), "{\"event\":\"event\",\"label\":\"a\xef\xbf\xbd" "b\",\"recording\":1,\"line\":1}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.want);
        EXPECT_TRUE(Json::accept(c.text)) << c.text;
    }
}

}  // namespace
