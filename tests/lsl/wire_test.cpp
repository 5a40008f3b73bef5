// The protocol's bytes: samples of both formats byte by byte, the two test
// patterns liblsl checks, and the UDP requests and answers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/lsl/wire.h"

namespace {

// A double's eight bytes, little-endian, as the wire carries it.
std::string Le(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    std::string out;
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

TEST(LslWire, NumericSampleIsTagTimestampValues) {
    std::string out;
    lsl::AppendSample(out, 2.0, std::vector<double>{1.0, -0.5});
    EXPECT_EQ(Hex(out), "02"                 // tag: timestamp follows
                        "0000000000000040"   // 2.0
                        "000000000000f03f"   // 1.0
                        "000000000000e0bf");  // -0.5
}

TEST(LslWire, StringSampleHasLengthsOfOneFourAndNoBytes) {
    std::string out;
    const std::vector<std::string> values{"ab", std::string(256, 'z'), ""};
    lsl::AppendSample(out, 1.5, values);
    const std::string expected = std::string("\x02", 1) + Le(1.5) + std::string("\x01\x02", 2) + "ab" +
                                 std::string("\x04\x00\x01\x00\x00", 5) + std::string(256, 'z') +
                                 std::string("\x01\x00", 2);
    EXPECT_EQ(Hex(out), Hex(expected));
}

TEST(LslWire, TestPatternsAreLiblsls) {
    EXPECT_EQ(lsl::TestPatternNumbers(4, 4), (std::vector<double>{16777221, -16777222, 16777223, -16777224}));
    EXPECT_EQ(lsl::TestPatternNumbers(1, 2), (std::vector<double>{16777219}));
    EXPECT_EQ(lsl::TestPatternTexts(3), (std::vector<std::string>{"10", "-11", "12"}));

    std::string numbers;
    lsl::AppendTestPatterns(numbers, lsl::ChannelFormat::Double64, 2);
    EXPECT_EQ(Hex(numbers), Hex(std::string("\x02") + Le(123456.789) + Le(16777221) + Le(-16777222) + "\x02" + Le(123456.789) +
                                Le(16777219) + Le(-16777220)));
    std::string texts;
    lsl::AppendTestPatterns(texts, lsl::ChannelFormat::String, 1);
    EXPECT_EQ(Hex(texts), Hex(std::string("\x02") + Le(123456.789) + "\x01\x02" "10" "\x02" + Le(123456.789) + "\x01\x02" "10"));
}

TEST(LslWire, ShortinfoRequestsAsResolversSendThem) {
    const auto r = lsl::ParseShortinfoRequest("LSL:shortinfo\r\nsession_id='default' and name='M'\r\n16574 9834750293\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->query, "session_id='default' and name='M'");
    EXPECT_EQ(r->returnPort, 16574);
    EXPECT_EQ(r->queryId, "9834750293");
    EXPECT_EQ(lsl::ShortinfoAnswer(*r, "<info/>"), "9834750293\r\n<info/>");
    // plain "\n" line ends are taken as well
    EXPECT_TRUE(lsl::ParseShortinfoRequest("LSL:shortinfo\nname='M'\n1 x\n"));
}

TEST(LslWire, MalformedShortinfoRequestsAreNone) {
    for (const char* packet : {"", "LSL:shortinfo", "LSL:shortinfo\r\nname='M'\r\n",
                               "LSL:shortinfo\r\nname='M'\r\n0 1\r\n", "LSL:shortinfo\r\nname='M'\r\n65536 1\r\n",
                               "LSL:shortinfo\r\nname='M'\r\n-5 1\r\n", "LSL:shortinfo\r\nname='M'\r\nport 1\r\n",
                               "LSL:shortinfo\r\nname='M'\r\n16574\r\n", "LSL:fullinfo\r\nname='M'\r\n16574 1\r\n"})
        EXPECT_FALSE(lsl::ParseShortinfoRequest(packet)) << packet;
    EXPECT_FALSE(lsl::ParseShortinfoRequest("LSL:shortinfo\r\nq\r\n16574 " + std::string(65, '1')));
    EXPECT_FALSE(lsl::ParseShortinfoRequest(std::string("LSL:shortinfo\r\nq\r\n16574 a") + '\x01'));
}

TEST(LslWire, TimeRequestsAndAnswers) {
    const auto r = lsl::ParseTimeRequest("LSL:timedata\r\n1804289383 5123.456789012345\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->waveId, 1804289383);
    EXPECT_EQ(r->t0, 5123.456789012345);
    EXPECT_EQ(lsl::TimeAnswer(*r, 7000.25, 7000.5), " 1804289383 5123.456789012345 7000.25 7000.5");
    for (const char* packet : {"LSL:timedata\r\n", "LSL:timedata\r\n12\r\n", "LSL:timedata\r\nx 1.5\r\n",
                               "LSL:timedata\r\n1 y\r\n", "LSL:shortinfo\r\n1 1.5\r\n"})
        EXPECT_FALSE(lsl::ParseTimeRequest(packet)) << packet;
}

}  // namespace
