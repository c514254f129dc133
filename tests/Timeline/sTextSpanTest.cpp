/*
 * Covers the text spans of a slice list, which are added with a text index and a time range and
 * collected by time like effects.
 */
#include "Timeline/sSliceList.h"

#include <gtest/gtest.h>

namespace {

TEST(sTextSpanTest, AddedSpansBelongToTheListInOrder) {
    sSliceList list;
    ASSERT_EQ(addTextSpan(&list, 0, 1.0f, 2.0f), S_OK);
    ASSERT_EQ(addTextSpan(&list, 1, 1.5f, 3.0f), S_OK);
    ASSERT_EQ(list.textEntries.GetCount(), 2);
    const sTextSpan& span = *list.textEntries[1];
    EXPECT_EQ(span.textIndex, 1);
    EXPECT_EQ(span.start, 1.5f);
    EXPECT_EQ(span.end, 3.0f);
    EXPECT_EQ(span.reserved, 0);
    EXPECT_EQ(span.name.GetLength(), 0);
    EXPECT_EQ(span.list, &list);
    // Spans are kept in textEntries, apart from the slices, and do not count as such.
    EXPECT_EQ(list.SliceCount(), 0);
    EXPECT_EQ(addTextSpan(nullptr, 0, 0.0f, 1.0f), E_POINTER);
}

TEST(sTextSpanTest, ActiveSpansCoverTheTimeWithBothEnds) {
    sSliceList list;
    addTextSpan(&list, 0, 1.0f, 2.0f);
    addTextSpan(&list, 1, 1.5f, 3.0f);
    // A span without length is still active at its one moment.
    addTextSpan(&list, 2, 2.0f, 2.0f);
    struct sCase {
        float t;
        std::int32_t count;
        std::int32_t first;
    };
    // At 2.0 span 0 is just ending, span 1 is running and span 2 has its only moment, which makes
    // three. Where none is active, first is -1 and is not compared.
    const sCase cases[] = {{0.99f, 0, -1}, {1.0f, 1, 0}, {1.5f, 2, 0},  {2.0f, 3, 0},
                           {2.01f, 1, 1},  {3.0f, 1, 1}, {3.01f, 0, -1}};
    CKArray<sTextSpan*> active;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(collectActiveTextSpans(&active, &list, c.t), c.count);
        ASSERT_EQ(active.GetCount(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(active[0]->textIndex, c.first);
        }
    }
    // The array keeps its block from one call to the next.
    collectActiveTextSpans(&active, &list, 2.0f);
    const std::int32_t capacity = active.GetCapacity();
    collectActiveTextSpans(&active, &list, 0.0f);
    EXPECT_EQ(active.GetCapacity(), capacity);
    EXPECT_EQ(collectActiveTextSpans(&active, nullptr, 2.0f), 0);
}

} // namespace
