/*
 * Checks a growable array through its public calls: how capacity grows, what insertion and removal
 * do to the neighbouring elements, what a refused request leaves behind, and how a copy differs
 * from a move. Strings of two kinds, inline and too long for that, go through the growth,
 * insertion and copy tests, so moving elements is tried on both. Destruction is checked with an
 * element type that keeps a static tally of its live objects.
 */
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "TestText.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct sKey {
    float time;
    float value;
    int flags;
    int index;
};

// Both constructors add one and the destructor takes one off, so elements relocated by copying
// still balance. Assignment leaves the tally alone because no object begins or ends there.
struct Counted {
    static int alive;
    int value = 0;
    Counted() { ++alive; }
    Counted(const Counted& other) : value(other.value) { ++alive; }
    ~Counted() { --alive; }
    Counted& operator=(const Counted&) = default;
};
int Counted::alive = 0;

std::u16string Text(int i) {
    // Every third text is too long for the inline buffer.
    std::u16string text = u"item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    // Text(0) has 45 characters and Text(3) has 48, while Text(1) is just itemB.
    if (i % 3 == 0) {
        text += std::u16string(40 + i, u'#');
    }
    return text;
}

} // namespace

TEST(CKArrayTest, GrowthCapacities) {
    CKArray<sKey> array;
    std::vector<int> capacities;
    for (int i = 0; i < 47; ++i) {
        sKey* slot = array.Append();
        ASSERT_NE(slot, nullptr);
        *slot = {i * 0.5f, -float(i), i * 3, i};
        capacities.push_back(array.GetCapacity());
    }
    // Each pair is a count and the capacity seen right after that append. The first append
    // allocates exactly one slot; later an append to a full array takes twice the new count, so 2
    // gives 4, 5 gives 10 and 11 gives 22.
    const int expected[][2] = {{1, 1},   {2, 4},   {4, 4},   {5, 10}, {10, 10},
                               {11, 22}, {23, 46}, {46, 46}, {47, 94}};
    for (const auto& e : expected) {
        EXPECT_EQ(capacities[static_cast<std::size_t>(e[0] - 1)], e[1]) << "count " << e[0];
    }
    ASSERT_EQ(array.GetCount(), 47);
    for (int i = 0; i < 47; ++i) {
        EXPECT_EQ(array[i].time, i * 0.5f);
        EXPECT_EQ(array[i].value, -float(i));
        EXPECT_EQ(array[i].flags, i * 3);
        EXPECT_EQ(array[i].index, i);
    }
}

TEST(CKArrayTest, FirstReservationIsExactLaterOnesDouble) {
    CKArray<int> array;
    EXPECT_EQ(array.Reserve(7), 0);
    EXPECT_EQ(array.GetCapacity(), 7);
    EXPECT_EQ(array.Reserve(5), 0);
    EXPECT_EQ(array.GetCapacity(), 7);
    // Growth doubles the requested count, not the old capacity: 8 gives 16, where doubling 7 would
    // give 14.
    EXPECT_EQ(array.Reserve(8), 0);
    EXPECT_EQ(array.GetCapacity(), 16);
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(CKArrayTest, StringElementsSurviveGrowth) {
    CKArray<CKWString> array;
    for (int i = 0; i < 30; ++i) {
        CKWString* slot = array.Append();
        ASSERT_NE(slot, nullptr);
        *slot = Text(i).c_str();
    }
    ASSERT_EQ(array.GetCount(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(std::u16string(array[i].c_str()), Text(i)) << i;
        EXPECT_EQ(array[i].IsInline(), i % 3 != 0) << i;
    }
}

TEST(CKArrayTest, InsertAtMovesTheTail) {
    CKArray<CKWString> array;
    for (int i = 0; i < 5; ++i) {
        *array.Append() = Text(i).c_str();
    }
    // Old elements 2, 3 and 4 must end up at 5, 6 and 7, with the returned pointer at the first of
    // the three new slots.
    CKWString* slots = array.InsertAt(2, 3);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots, &array[2]);
    for (int i = 0; i < 3; ++i) {
        // New slots must be empty strings, not leftovers of the elements that were shifted away.
        EXPECT_EQ(slots[i].GetLength(), 0);
        EXPECT_TRUE(slots[i].IsInline());
        slots[i] = u"new";
    }
    const int order[] = {0, 1, -1, -1, -1, 2, 3, 4};
    ASSERT_EQ(array.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        std::u16string expected = order[i] < 0 ? u"new" : Text(order[i]);
        EXPECT_EQ(std::u16string(array[i].c_str()), expected) << i;
    }
    // An index beyond the count of 8, a negative index and a zero count are refused, and the count
    // stays put.
    EXPECT_EQ(array.InsertAt(9, 1), nullptr);
    EXPECT_EQ(array.InsertAt(-1, 1), nullptr);
    EXPECT_EQ(array.InsertAt(0, 0), nullptr);
    EXPECT_EQ(array.GetCount(), 8);

    EXPECT_TRUE(array.RemoveAt(0));
    // Seven elements remain, so 6 is now the last valid index.
    EXPECT_FALSE(array.RemoveAt(7));
    EXPECT_EQ(std::u16string(array[0].c_str()), Text(1));
    EXPECT_EQ(array.GetCount(), 7);
}

TEST(CKArrayTest, RemoveAll) {
    CKArray<sKey> empty;
    empty.RemoveAll();
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);

    {
        CKArray<Counted> counted;
        for (int i = 0; i < 6; ++i) {
            counted.Append()->value = i;
        }
        EXPECT_EQ(Counted::alive, 6);
        counted.RemoveAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(counted.GetData(), nullptr);
        // The array stays usable after RemoveAll. This element is left for the array's destructor,
        // which the tally after the block confirms.
        counted.Append();
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(CKArrayTest, FailedReservationLeavesTheArray) {
    struct sBig {
        char bytes[4096];
    };
    CKArray<sBig> array;
    for (int i = 0; i < 3; ++i) {
        array.Append()->bytes[0] = static_cast<char>('a' + i);
    }
    const int capacity = array.GetCapacity();
    // Twice this does not fit the capacity's 32 bits.
    EXPECT_EQ(array.Reserve(INT_MAX / 2 + 1), -1);
    // Three elements plus INT_MAX - 2 is INT_MAX + 1, one more than an int count can hold.
    EXPECT_EQ(array.InsertAt(0, INT_MAX - 2), nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // A terabyte block: the allocator refuses it (the sanitizer would stop the run instead).
    EXPECT_EQ(array.Reserve(1 << 28), -1);
#endif
    EXPECT_EQ(array.GetCapacity(), capacity);
    ASSERT_EQ(array.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array[i].bytes[0], 'a' + i);
    }
}

TEST(CKArrayTest, CopyAndMove) {
    CKArray<CKWString> array;
    for (int i = 0; i < 4; ++i) {
        *array.Append() = Text(i).c_str();
    }
    CKArray<CKWString> copy(array);
    ASSERT_EQ(copy.GetCount(), 4);
    // Element 0 is one of the long texts, so differing pointers show that the copy has its own
    // character buffer. An inline text would differ in any case.
    EXPECT_NE(copy[0].GetData(), array[0].GetData());
    CKArray<CKWString> moved(std::move(array));
    EXPECT_EQ(array.GetCount(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::u16string(copy[i].c_str()), Text(i));
        EXPECT_EQ(std::u16string(moved[i].c_str()), Text(i));
    }
    CKWString value(u"appended");
    EXPECT_EQ(U8(*moved.Append(value)), "appended");
}
