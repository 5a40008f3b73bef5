// How deep a JSON text nests its arrays and objects, counted without
// parsing it. Everything the tool reads as JSON from outside (a request on
// the control socket, a reply to --send) is counted first: a text nested
// deeper than kMaxJsonNesting is refused before a parser builds, copies or
// destroys a value that deep, each of which recurses once a level.
#pragma once

#include <string_view>

namespace qp {

inline constexpr int kMaxJsonNesting = 64;

// Whether `text` nests arrays and objects deeper than `limit` (brackets
// inside strings, escaped quotes included, do not count). Text that is not
// JSON is counted all the same: the parser refuses it afterwards.
bool NestsDeeperThan(std::string_view text, int limit = kMaxJsonNesting);

}  // namespace qp
