// A message of several lines made one line, for stderr and for replies.
#include "app/common/one_line.h"

#include <gtest/gtest.h>

namespace {

using namespace qp;

TEST(OneLine, MakesEachLineBreakOneSpace) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"one line", "one line"},
        {"Cannot write t.txt.\n\n(No space left on device)", "Cannot write t.txt. (No space left on device)"},
        {"ends with a space \nthen more", "ends with a space then more"},
        {"\nleading break", "leading break"},
        {"trailing break\n", "trailing break "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OneLine(c.text), c.expected) << c.text;
}

}  // namespace
