// CList as a bounded history: append at the tail, trim at the head, walk
// from any index.

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/clist.h"

namespace {

std::vector<double> Walk(const CList<double, const double&>& list, POSITION from) {
    std::vector<double> out;
    for (POSITION pos = from; pos;) out.push_back(list.GetNext(pos));
    return out;
}

}  // namespace

TEST(CList, BoundedHistoryKeepsTheNewestEntriesInOrder) {
    CList<double, const double&> history;
    history.AddTail(0.0);
    const int limit = 5;
    for (int i = 1; i <= 12; ++i) {
        history.AddTail(i * 0.5);
        while (history.GetCount() > limit) history.RemoveHead();
    }
    EXPECT_EQ(history.GetCount(), limit);
    EXPECT_EQ(Walk(history, history.GetHeadPosition()), (std::vector<double>{4.0, 4.5, 5.0, 5.5, 6.0}));
    EXPECT_EQ(history.GetHead(), 4.0);
    EXPECT_EQ(history.GetTail(), 6.0);
    EXPECT_EQ(Walk(history, history.FindIndex(3)), (std::vector<double>{5.5, 6.0}));
    EXPECT_EQ(history.FindIndex(5), nullptr);
    EXPECT_EQ(history.FindIndex(-1), nullptr);
    history.GetAt(history.FindIndex(0)) = 9.0;
    EXPECT_EQ(history.GetHead(), 9.0);
}

TEST(CList, BothEndsAndEmptying) {
    CList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(2);
    list.AddHead(1);
    list.AddTail(3);
    EXPECT_EQ(list.RemoveTail(), 3);
    EXPECT_EQ(list.RemoveHead(), 1);
    EXPECT_EQ(list.GetHead(), 2);
    EXPECT_EQ(list.GetTail(), 2);
    EXPECT_EQ(list.RemoveHead(), 2);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    // Usable again after emptying, and RemoveAll frees everything.
    for (int i = 0; i < 100; ++i) list.AddTail(i);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    list.AddTail(7);
    EXPECT_EQ(list.GetHead(), 7);
}
