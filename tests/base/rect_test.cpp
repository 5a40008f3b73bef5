// Rectangle helpers: right and bottom edges excluded, empty results zeroed.

#include <gtest/gtest.h>

#include "platform/base/types.h"

TEST(Rects, IntersectAndUnion) {
    struct Case {
        RECT a, b, intersection, uni;
        bool overlaps;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, false},  // touching edges
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
        {{0, 0, 0, 10}, {2, 3, 4, 5}, {0, 0, 0, 0}, {2, 3, 4, 5}, false},        // empty a
        {{-5, -5, -1, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {-5, -5, -1, -1}, false},
        {{3, 3, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},         // both empty
    };
    for (const Case& k : cases) {
        RECT r{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&r, &k.a, &k.b), k.overlaps);
        EXPECT_EQ(CRect(r), CRect(k.intersection));
        RECT u{};
        UnionRect(&u, &k.a, &k.b);
        EXPECT_EQ(CRect(u), CRect(k.uni));
    }
    RECT same{1, 1, 8, 8};
    IntersectRect(&same, &same, &cases[0].b);  // output may alias an input
    EXPECT_EQ(CRect(same), CRect(5, 5, 8, 8));
    UnionRect(&same, &same, &cases[0].a);
    EXPECT_EQ(CRect(same), CRect(0, 0, 10, 10));
}
