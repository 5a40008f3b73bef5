// Discovery queries: the shapes that are evaluated, the ones that match
// nothing, and matching against an info's fields.
#include <gtest/gtest.h>

#include "platform/lsl/query.h"

namespace {

const lsl::InfoFields kFields{{"name", "Mouse"},         {"type", "Position"}, {"source_id", "quill 1"},
                              {"session_id", "default"}, {"channel_count", "2"}, {"hostname", "lab-pc"},
                              {"v4address", ""}};

TEST(LslQuery, MatchesAndJoinedEqualityTests) {
    const std::pair<const char*, bool> cases[] = {
        {"session_id='default'", true},
        {"name='Mouse'", true},
        {"session_id='default' and name='Mouse'", true},
        {"session_id='default' and type='Position' and source_id='quill 1' and hostname='lab-pc'", true},
        {"channel_count='2' and name='Mouse'", true},
        {"  name = \"Mouse\"  and\ttype='Position' ", true},
        {"v4address=''", true},
        {"name='mouse'", false},  // case matters
        {"name='Mouse' and type='EEG'", false},
        {"session_id='lab7'", false},
        {"unknown_field='x'", false},
    };
    for (const auto& [query, matches] : cases) EXPECT_EQ(lsl::Matches(query, kFields), matches) << query;
}

TEST(LslQuery, AnyOtherShapeMatchesNothing) {
    for (const char* query : {"", "   ", "name", "name=", "name='Mouse", "name=Mouse", "name='Mouse' or type='x'",
                              "name='Mouse' and", "and name='Mouse'", "name='Mouse' andtype='Position'",
                              "starts-with(name,'M')", "desc/label='x'", "name!='x'", "name='Mouse'extra",
                              "channel_count=2", "(name='Mouse')", "9name='x'"}) {
        EXPECT_FALSE(lsl::ParseQuery(query)) << query;
        EXPECT_FALSE(lsl::Matches(query, kFields)) << query;
    }
}

TEST(LslQuery, ParsesTheTestsInOrder) {
    const auto tests = lsl::ParseQuery("session_id='a b' and name=\"it's\"");
    ASSERT_TRUE(tests);
    ASSERT_EQ(tests->size(), 2u);
    EXPECT_EQ((*tests)[0].field, "session_id");
    EXPECT_EQ((*tests)[0].value, "a b");
    EXPECT_EQ((*tests)[1].field, "name");
    EXPECT_EQ((*tests)[1].value, "it's");
}

}  // namespace
