// Discovery queries: what a resolver asks for, evaluated against an info's
// children. liblsl evaluates them as XPath; the queries LSL programs send
// are equality tests joined by "and":
//
//   session_id='default'                            (list every stream)
//   session_id='default' and name='Mouse'           (resolve by a property)
//   channel_count='2' and name='Mouse' and ...      (an inlet recovering)
//
// Each test is a child's name, "=", and a text in single or double quotes;
// spaces may stand around "=" and "and". A test of a child the info lacks is
// false. Any other query (empty, "or", functions, paths, numbers without
// quotes) matches nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stream_info.h"

namespace lsl {

struct QueryTest {
    std::string field;
    std::string value;
};

// The tests of a query, or nullopt when it is not of the shape above.
std::optional<std::vector<QueryTest>> ParseQuery(std::string_view query);

bool Matches(const std::vector<QueryTest>& tests, const InfoFields& fields);
bool Matches(std::string_view query, const InfoFields& fields);

}  // namespace lsl
