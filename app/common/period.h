// The sampling period a recording takes unless told otherwise (the period
// edit's value at start, the command line's and the recorder's default), and
// the one check every way in (the edit, --period, the control channel's
// `period`) passes a period through.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qp {

inline constexpr int kDefaultPeriodMs = 50;
inline constexpr int kMaxPeriodMs = 2147483647;

// The period when `ms` lies in 1..kMaxPeriodMs; nothing else is taken (no
// clamping: a period of 0 or past the limit is a mistake to be told).
std::optional<int> PeriodMs(std::int64_t ms);

// The period written as a whole number in decimal digits, spaces and tabs
// around it allowed: no sign, point, exponent or trailing words.
std::optional<int> PeriodMs(std::string_view text);

}  // namespace qp
