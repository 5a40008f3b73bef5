// The control protocol on its own: every command's fields read, every kind
// of bad line refused with a message that names the problem (and the id
// echoed where there is one), and replies written as one line.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/control/control_protocol.h"

namespace {

using namespace qp;

using namespace qp::control;

Request Parsed(const std::string& line) {
    auto r = ParseRequest(line);
    if (auto* e = std::get_if<RequestError>(&r)) {
        ADD_FAILURE() << line << " refused: " << e->message;
        return {};
    }
    return std::get<Request>(r);
}

TEST(ControlProtocol, ReadsEveryCommandAndItsFields) {
    EXPECT_EQ(Parsed(R"({"cmd":"status"})").command, Command::Status);
    EXPECT_EQ(Parsed(R"({"cmd":"stop"})").command, Command::Stop);
    EXPECT_EQ(Parsed(R"({"cmd":"quit"})").command, Command::Quit);

    const Request period = Parsed(R"({"cmd":"period","ms":5})");
    EXPECT_EQ(period.command, Command::Period);
    EXPECT_EQ(period.periodMs, 5u);
    EXPECT_EQ(Parsed(R"({"cmd":"period","ms":1})").periodMs, 1u);
    EXPECT_EQ(Parsed(R"({"cmd":"period","ms":2147483647})").periodMs, 2147483647u);
    EXPECT_EQ(Parsed(R"({"cmd":"period","ms":20.0})").periodMs, 20u);

    const Request target = Parsed(R"({"cmd":"target","path":"trials/é 1.txt"})");
    EXPECT_EQ(target.command, Command::Target);
    EXPECT_EQ(target.path, "trials/é 1.txt");

    const Request start = Parsed(R"({"cmd":"start","label":"trial 3","lines":200})");
    EXPECT_EQ(start.command, Command::Start);
    EXPECT_EQ(start.label, "trial 3");
    EXPECT_EQ(start.lines, 200);
    const Request bare = Parsed(R"({"cmd":"start"})");
    EXPECT_FALSE(bare.label);
    EXPECT_FALSE(bare.lines);
    EXPECT_FALSE(Parsed(R"({"cmd":"start","label":null,"lines":null})").label);
    EXPECT_EQ(Parsed(R"({"cmd":"start","lines":9007199254740992})").lines, kMaxLines);

    const Request event = Parsed(R"({"cmd":"event","label":"stimulus on"})");
    EXPECT_EQ(event.command, Command::Event);
    EXPECT_EQ(event.label, "stimulus on");
    EXPECT_EQ(Parsed(R"({"cmd":"event","label":""})").label, "") << "an empty label is a label";
    const std::string longest(1000, 'x');
    EXPECT_EQ(Parsed(R"({"cmd":"event","label":")" + longest + R"("})").label, longest);
    EXPECT_EQ(Parsed(R"({"cmd":"event","label":"Über \u00a0 \ud55c\uae00 \u00a1"})").label,
              "Über \u00a0 한글 ¡") << "letters and spaces beyond ASCII are no controls";

    const Request marker = Parsed(R"({"cmd":"marker","colour":"red","grid":[0.5,-0.25]})");
    EXPECT_EQ(marker.command, Command::Marker);
    EXPECT_EQ(marker.markerColour, MarkerColour::Red);
    EXPECT_EQ(marker.gridX, 0.5);
    EXPECT_EQ(marker.gridY, -0.25);
    EXPECT_FALSE(Parsed(R"({"cmd":"marker","grid":[0,0]})").markerColour) << "the window's colour";
    EXPECT_EQ(Parsed(R"({"cmd":"marker","colour":"white","grid":[1,1]})").markerColour, MarkerColour::White);
}

TEST(ControlProtocol, KeepsTheIdAsGiven) {
    EXPECT_EQ(Parsed(R"({"cmd":"status","id":7})").id, Json(7));
    EXPECT_EQ(Parsed(R"({"id":{"trial":[1,2]},"cmd":"status"})").id, Json::parse(R"({"trial":[1,2]})"));
    EXPECT_EQ(Parsed(R"({"cmd":"status","id":null})").id, Json(nullptr)) << "given as null: echoed as null";
    EXPECT_FALSE(Parsed(R"({"cmd":"status"})").id);
}

struct BadLine {
    std::string line;
    const char* mentions;  // the message names the problem
    bool hasId;
};

TEST(ControlProtocol, RefusesEachKindOfBadLineWithAMessageNamingIt) {
    const BadLine cases[] = {
        {"", "not JSON", false},
        {"status", "not JSON", false},
        {R"({"cmd":"status")", "not JSON", false},
        {R"({"cmd":"status"} {"cmd":"stop"})", "not JSON", false},
        {"[1,2]", "not an array", false},
        {R"("status")", "not a string", false},
        {"42", "not a number", false},
        {R"({"id":3})", "no \"cmd\"", true},
        {R"({"cmd":7,"id":3})", "\"cmd\" must be a string, one of status, period, target, start, stop, event, marker, quit", true},
        {R"({"cmd":"begin","id":"a"})", "unknown cmd \"begin\"; the commands are status, period, target, start, stop, event, marker, quit", true},
        {R"({"cmd":"STATUS"})", "unknown cmd \"STATUS\"", false},
        {R"({"cmd":"start","lable":"x","id":1})", "unknown field \"lable\" for start; its fields are label, lines", true},
        {R"({"cmd":"status","verbose":true})", "unknown field \"verbose\" for status, which takes none", false},
        {R"({"cmd":"period"})", "period needs \"ms\"", false},
        {R"({"cmd":"period","ms":"5"})", "\"ms\" must be a whole number from 1 to 2147483647, not \"5\"", false},
        {R"({"cmd":"period","ms":-1})", "\"ms\" must be a whole number from 1 to 2147483647, not -1", false},
        {R"({"cmd":"period","ms":0})", "from 1 to 2147483647, not 0", false},
        {R"({"cmd":"period","ms":2147483648})", "from 1 to 2147483647, not 2147483648", false},
        {R"({"cmd":"period","ms":4294967295})", "from 1 to 2147483647, not 4294967295", false},
        {R"({"cmd":"period","ms":18446744073709551615})", "from 1 to 2147483647, not 18446744073709551615", false},
        {R"({"cmd":"period","ms":2.5})", "not 2.5", false},
        {R"({"cmd":"period","ms":1e400})", "not JSON: number overflow", false},
        {R"({"cmd":"period","ms":null})", "\"ms\" must be a whole number", false},
        {R"({"cmd":"target"})", "target needs \"path\"", false},
        {R"({"cmd":"target","path":""})", "not an empty one", false},
        {R"({"cmd":"target","path":["a"]})", "not an array", false},
        {R"({"cmd":"target","path":"a\u0000b"})", "NUL", false},
        {R"({"cmd":"start","label":5})", "\"label\" must be a string or null, not a number", false},
        {R"({"cmd":"start","lines":0})", "\"lines\" must be a whole number from 1 to 9007199254740992, not 0", false},
        {R"({"cmd":"start","lines":9007199254740993})", "\"lines\" must be a whole number", false},
        {R"({"cmd":"start","lines":true})", "\"lines\" must be a whole number", false},
        {R"({"cmd":"event","label":{"a":1}})", "not an object", false},
        {R"({"cmd":"marker","colour":"red"})", "marker needs \"grid\"", false},
        {R"({"cmd":"marker","colour":"purple","grid":[0,0]})", "\"colour\" must be \"red\", \"green\", \"blue\" or \"white\", not \"purple\"", false},
        {R"({"cmd":"marker","grid":[0]})", "\"grid\" must be [x, y]", false},
        {R"({"cmd":"marker","grid":[0,"1"]})", "\"grid\" must be [x, y]", false},
        {R"({"cmd":"marker","grid":{"x":0,"y":0}})", "\"grid\" must be [x, y]", false},
        {R"({"cmd":"marker","grid":[0,1e6]})", "far outside the window", false},
        // A member given twice is never read as its last value.
        {R"({"cmd":"start","lines":3,"lines":null})", "member \"lines\" given twice", false},
        {R"({"cmd":"status","cmd":"quit"})", "member \"cmd\" given twice", false},
        {R"({"cmd":"event","id":7,"label":"a","label":"b"})", "member \"label\" given twice", true},
        {R"({"cmd":"status","id":1,"id":2})", "member \"id\" given twice", false},
        {R"({"cmd":"event","label":{"a":1,"a":2}})", "member \"a\" given twice", false},
        // Labels: at most 1,000 bytes, no control characters.
        {R"({"cmd":"event","label":")" + std::string(1001, 'x') + R"("})", "at most 1000 bytes of UTF-8, not 1001",
         false},
        {R"({"cmd":"start","label":")" + std::string(997, 'x') + R"(\u00e9\u00e9"})",
         "at most 1000 bytes of UTF-8, not 1001", false},
        {R"({"cmd":"event","label":"two\nlines"})", "control characters", false},
        {R"({"cmd":"event","label":"a\ttab"})", "control characters", false},
        {R"({"cmd":"event","label":"del\u007f"})", "control characters", false},
        {R"({"cmd":"start","label":"next line \u0085"})", "control characters", false},
    };
    for (const BadLine& c : cases) {
        auto r = ParseRequest(c.line);
        const auto* e = std::get_if<RequestError>(&r);
        ASSERT_NE(e, nullptr) << c.line << " was taken";
        EXPECT_NE(e->message.find(c.mentions), std::string::npos) << c.line << ": " << e->message;
        EXPECT_EQ(e->id.has_value(), c.hasId) << c.line;
    }
}

// Nesting is counted before anything is parsed: 64 levels are read, one
// more is refused, and a line nested 32,000 deep is refused the same way
// (a parser or a copy recursing through it would overflow the stack).
// Brackets inside strings are text.
TEST(ControlProtocol, RefusesLinesNestedDeeperThan64Levels) {
    const auto nested = [](int arrays) {
        return R"({"cmd":"status","id":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
    };
    EXPECT_TRUE(std::holds_alternative<Request>(ParseRequest(nested(63)))) << "the object and 63 arrays";
    for (int arrays : {64, 32000}) {
        auto r = ParseRequest(nested(arrays));
        const auto* e = std::get_if<RequestError>(&r);
        ASSERT_NE(e, nullptr) << arrays;
        EXPECT_EQ(e->message, "nested deeper than 64 arrays and objects: not read");
        EXPECT_FALSE(e->id);
    }
    const std::string brackets(70, '[');
    EXPECT_TRUE(std::holds_alternative<Request>(
        ParseRequest(R"({"cmd":"event","label":"\")" + brackets + R"(\""})")))
        << "brackets and escaped quotes in a string";
}

TEST(ControlProtocol, ParseErrorsReadAsSentences) {
    auto r = ParseRequest("{\"cmd\":\"status\"");
    const std::string message = std::get<RequestError>(r).message;
    EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    EXPECT_NE(message.find("column"), std::string::npos) << message;
}

TEST(ControlProtocol, WritesRepliesAndNoticesAsOneLine) {
    EXPECT_EQ(OkReply(std::nullopt), R"({"ok":true})");
    Json fields = Json::object();
    fields["state"] = "ready";
    fields["target"] = nullptr;
    fields["periodMs"] = 5;
    EXPECT_EQ(OkReply(Json("t1"), fields), R"({"ok":true,"state":"ready","target":null,"periodMs":5,"id":"t1"})");
    EXPECT_EQ(ErrorReply(Json(nullptr), "stop first"), R"({"ok":false,"error":"stop first","id":null})");
    EXPECT_EQ(ErrorReply(std::nullopt, "a\nb \"q\""), R"({"ok":false,"error":"a\nb \"q\""})");
    EXPECT_EQ(RecordingEndedNotice(2, "duration", 300),
              R"({"event":"recording ended","recording":2,"reason":"duration","lineCount":300})");
    const std::string tooLong = TooLongReply(65536);
    EXPECT_EQ(Json::parse(tooLong)["ok"], false);
    EXPECT_NE(tooLong.find("65536"), std::string::npos);
    // A path with bytes that are not UTF-8 still makes a line of JSON.
    Json path = Json::object();
    path["target"] = std::string("/tmp/a\xFF.txt");
    const std::string reply = OkReply(std::nullopt, path);
    EXPECT_EQ(Json::parse(reply)["target"], "/tmp/a\xEF\xBF\xBD.txt");
    EXPECT_EQ(reply.find('\n'), std::string::npos);
}

}  // namespace
