#include "app/common/period.h"

#include <charconv>

namespace qp {

std::optional<int> PeriodMs(std::int64_t ms) {
    if (ms < 1 || ms > kMaxPeriodMs) return std::nullopt;
    return static_cast<int>(ms);
}

std::optional<int> PeriodMs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Leading zeros may make the text long; the value decides.
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return PeriodMs(value);
}

}  // namespace qp
