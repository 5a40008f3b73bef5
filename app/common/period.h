// The sampling period a recording takes unless told otherwise: the period
// edit's value at start, the command line's and the recorder's default.
#pragma once

namespace qp {

inline constexpr int kDefaultPeriodMs = 50;

}  // namespace qp
