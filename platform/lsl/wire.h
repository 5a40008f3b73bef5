// The bytes of LSL's protocol 1.10 that are not XML: samples on the data
// port, and the UDP requests and answers.
//
// A sample (data protocol 110, little-endian, as both sides agree with
// "Byte-Order: 1234"):
//
//   tag        1 byte: 1 = timestamp deduced by the inlet (not sent here),
//              2 = timestamp follows
//   timestamp  8 bytes, an IEEE 754 double (LSL clock seconds)
//   values     double64: 8 bytes each;
//              string: a size byte (1, 4 or 8), the length in that many
//              bytes, then the bytes of the text
//
// Before the first sample of a feed go two test-pattern samples, which
// liblsl's inlet checks to make sure both sides read the format alike:
// timestamp 123456.789, and for offset 4 and then 2
//
//   double64   channel k: (16777217 + offset + k), negated for odd k
//              (16777221, -16777222, 16777223, ... then 16777219, ...)
//   string     channel k: the decimal text of (10 + k), negated for odd k
//              ("10", "-11", "12", ... both times)
//
// Discovery request (UDP):   "LSL:shortinfo\r\n<query>\r\n<port> <id>\r\n"
//   answer, to the sender's address at <port>: "<id>\r\n<short info XML>"
// Time request (UDP):        "LSL:timedata\r\n<wave-id> <t0>\r\n"
//   answer, to the sender:   " <wave-id> <t0> <t1> <t2>"
//   t1: when the request came, t2: when the answer left (LSL clock)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stream_info.h"

namespace lsl {

constexpr std::uint8_t kTagDeducedTimestamp = 1;
constexpr std::uint8_t kTagTransmittedTimestamp = 2;
constexpr double kTestPatternTimestamp = 123456.789;

void AppendSample(std::string& out, double timestamp, std::span<const double> values);
void AppendSample(std::string& out, double timestamp, std::span<const std::string> values);

// The test pattern's values for `offset` (4, then 2).
std::vector<double> TestPatternNumbers(int channelCount, int offset);
std::vector<std::string> TestPatternTexts(int channelCount);
// Both test-pattern samples of a feed, as they go out.
void AppendTestPatterns(std::string& out, ChannelFormat format, int channelCount);

struct ShortinfoRequest {
    std::string query;
    std::uint16_t returnPort = 0;
    std::string queryId;
};
// The request in a datagram, or nullopt when it is not one (or malformed).
std::optional<ShortinfoRequest> ParseShortinfoRequest(std::string_view packet);
// The answer to it for one stream.
std::string ShortinfoAnswer(const ShortinfoRequest& request, std::string_view shortInfo);

struct TimeRequest {
    long long waveId = 0;
    double t0 = 0;
};
std::optional<TimeRequest> ParseTimeRequest(std::string_view packet);
std::string TimeAnswer(const TimeRequest& request, double t1, double t2);

// The first line of a datagram or request, without its "\r\n" and spaces
// around it ("LSL:shortinfo", "LSL:timedata", ...).
std::string_view MethodOf(std::string_view packet);

}  // namespace lsl
