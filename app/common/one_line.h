// A message of several lines (a file error's text, with its blank line
// before what the system said) as one line, for stderr and for replies.
#pragma once

#include <string>
#include <string_view>

namespace qp {

// Each line break becomes one space; none is doubled and none leads.
std::string OneLine(std::string_view text);

}  // namespace qp
