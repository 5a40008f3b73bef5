#include "wire.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace lsl {

static_assert(std::endian::native == std::endian::little, "samples go out in the machine's order, declared 1234");

namespace {

constexpr std::size_t kMaxQueryIdBytes = 64;

void AppendDouble(std::string& out, double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The next line of `s` (up to "\n", without it), removed from `s`.
std::string_view NextLine(std::string_view& s) {
    const auto end = s.find('\n');
    const std::string_view line = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end + 1);
    return line;
}

// The next space-separated word of `s`, removed from `s`.
std::string_view NextWord(std::string_view& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(first);
    const auto end = s.find_first_of(" \t\r\n");
    const std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
    return word;
}

template <typename T>
std::optional<T> Number(std::string_view s) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string ShortestText(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

void AppendSample(std::string& out, double timestamp, std::span<const double> values) {
    out += static_cast<char>(kTagTransmittedTimestamp);
    AppendDouble(out, timestamp);
    for (double v : values) AppendDouble(out, v);
}

void AppendSample(std::string& out, double timestamp, std::span<const std::string> values) {
    out += static_cast<char>(kTagTransmittedTimestamp);
    AppendDouble(out, timestamp);
    for (const std::string& v : values) {
        const std::uint64_t length = v.size();
        const int width = length <= 0xFF ? 1 : length <= 0xFFFFFFFFu ? 4 : 8;
        out += static_cast<char>(width);
        char bytes[8];
        std::memcpy(bytes, &length, sizeof length);  // little-endian: the low bytes first
        out.append(bytes, static_cast<std::size_t>(width));
        out += v;
    }
}

std::vector<double> TestPatternNumbers(int channelCount, int offset) {
    std::vector<double> values;
    for (int k = 0; k < channelCount; ++k) {
        const double v = 16777217.0 + offset + k;
        values.push_back(k % 2 == 0 ? v : -v);
    }
    return values;
}

std::vector<std::string> TestPatternTexts(int channelCount) {
    std::vector<std::string> values;
    for (int k = 0; k < channelCount; ++k) values.push_back(std::to_string(k % 2 == 0 ? 10 + k : -(10 + k)));
    return values;
}

void AppendTestPatterns(std::string& out, ChannelFormat format, int channelCount) {
    for (int offset : {4, 2}) {
        if (format == ChannelFormat::Double64)
            AppendSample(out, kTestPatternTimestamp, TestPatternNumbers(channelCount, offset));
        else
            AppendSample(out, kTestPatternTimestamp, TestPatternTexts(channelCount));
    }
}

std::string_view MethodOf(std::string_view packet) {
    std::string_view rest = packet;
    return Trim(NextLine(rest));
}

std::optional<ShortinfoRequest> ParseShortinfoRequest(std::string_view packet) {
    if (Trim(NextLine(packet)) != "LSL:shortinfo") return std::nullopt;
    ShortinfoRequest request;
    request.query = std::string(Trim(NextLine(packet)));
    const auto port = Number<unsigned>(NextWord(packet));
    const std::string_view id = NextWord(packet);
    if (!port || *port == 0 || *port > 65535 || id.empty() || id.size() > kMaxQueryIdBytes) return std::nullopt;
    for (char c : id)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
    request.returnPort = static_cast<std::uint16_t>(*port);
    request.queryId = std::string(id);
    return request;
}

std::string ShortinfoAnswer(const ShortinfoRequest& request, std::string_view shortInfo) {
    std::string answer = request.queryId + "\r\n";
    answer += shortInfo;
    return answer;
}

std::optional<TimeRequest> ParseTimeRequest(std::string_view packet) {
    if (Trim(NextLine(packet)) != "LSL:timedata") return std::nullopt;
    const auto wave = Number<long long>(NextWord(packet));
    const auto t0 = Number<double>(NextWord(packet));
    if (!wave || !t0) return std::nullopt;
    return TimeRequest{*wave, *t0};
}

std::string TimeAnswer(const TimeRequest& request, double t1, double t2) {
    std::string answer(" ");
    answer.append(std::to_string(request.waveId)).append(" ").append(ShortestText(request.t0));
    answer.append(" ").append(ShortestText(t1)).append(" ").append(ShortestText(t2));
    return answer;
}

}  // namespace lsl
