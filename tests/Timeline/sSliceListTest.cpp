#include "Timeline/sSliceList.h"
#include "Timeline/CKTimeLineSlice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CKFx* FakeFx(int n) {
    // Steps of 16 give every n its own address, and n = 0 gives 0x1000, so no small index yields
    // null.
    return reinterpret_cast<CKFx*>(static_cast<std::uintptr_t>(0x1000 + 16 * n));
}

TEST(sSliceList, EffectSlicesCoverBothEndsOfTheirRange) {
    sSliceList list;
    ASSERT_EQ(addEffectSlice(&list, FakeFx(1), 10.0f, 20.0f), S_OK);
    auto* slice = list.SliceAt(0);
    EXPECT_EQ(slice->m_effect, FakeFx(1));
    EXPECT_EQ(slice->m_list, &list);
    CKArray<CKFx*> active;
    for (float t : {10.0f, 15.0f, 20.0f}) {
        EXPECT_EQ(collectActiveEffects(&active, &list, t), 1) << t;
        EXPECT_EQ(active[0], FakeFx(1));
    }
    for (float t : {9.99f, 20.01f})
        EXPECT_EQ(collectActiveEffects(&active, &list, t), 0) << t;
}

TEST(sSliceList, OverlappingSlicesYieldTheObjectTwiceInListOrder) {
    sSliceList list;
    addEffectSlice(&list, FakeFx(1), 0.0f, 10.0f);
    addEffectSlice(&list, FakeFx(2), 0.0f, 10.0f);
    addEffectSlice(&list, FakeFx(1), 5.0f, 10.0f);
    CKArray<CKFx*> active;
    ASSERT_EQ(collectActiveEffects(&active, &list, 6.0f), 3);
    EXPECT_EQ(active[0], FakeFx(1));
    EXPECT_EQ(active[1], FakeFx(2));
    EXPECT_EQ(active[2], FakeFx(1));
    // Collecting again empties the array first and keeps its block.
    const CKFx* const* block = active.GetData();
    // At 1 the third slice, which starts at 5, has not begun, so only the two from 0 remain.
    ASSERT_EQ(collectActiveEffects(&active, &list, 1.0f), 2);
    EXPECT_EQ(active.GetData(), block);
}

TEST(sSliceList, DisabledSlicesAreNeitherCollectedNorApplied) {
    sSliceList list;
    addEffectSlice(&list, FakeFx(1), 0.0f, 10.0f);
    float value = 0.0f;
    auto* slice = new CKTimeLineSlice<float>();
    // Value equals time on this slice, so a write at 8 after disabling would show as 8 instead of
    // 5.
    initValueSlice(&value, slice, &list, 0.0f, 10.0f, 0.0f, 10.0f, kSliceModeLinear);
    applySlices(&list, 5.0f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    list.SliceAt(0)->m_enabled = false;
    slice->m_enabled = false;
    CKArray<CKFx*> active;
    EXPECT_EQ(collectActiveEffects(&active, &list, 5.0f), 0);
    applySlices(&list, 8.0f);
    EXPECT_FLOAT_EQ(value, 5.0f); // keeps the last value written
}

TEST(sSliceList, AnObjectsActiveTimeIsTheUnionOfItsSlicesUpToT) {
    sSliceList list;
    addEffectSlice(&list, FakeFx(1), 2.0f, 6.0f);
    addEffectSlice(&list, FakeFx(1), 4.0f, 9.0f); // overlaps the first: counted once
    addEffectSlice(&list, FakeFx(1), 12.0f, 14.0f);
    addEffectSlice(&list, FakeFx(1), 20.0f, 30.0f);
    list.SliceAt(3)->m_enabled = false;
    addEffectSlice(&list, FakeFx(2), -5.0f, 3.0f); // the production starts at 0
    addEffectSlice(&list, FakeFx(3), 1.0f, 1.0f);
    float value = 0.0f;
    // This slice has no effect set and spans most of the queried times, so it must add nothing to
    // any object.
    initValueSlice(&value, new CKTimeLineSlice<float>(), &list, 0.0f, 50.0f, 0.0f, 1.0f,
                   kSliceModeLinear);
    struct Case {
        int object;
        float t;
        double seconds;
    };
    // Object 1 at 13: 2 to 9 gives 7 and 12 to 13 gives 1, so 8. At 25 the third slice is
    // complete, making 9, and the disabled fourth adds nothing. Object 4 has no slice at all.
    const Case cases[] = {{1, 1.0f, 0.0}, {1, 2.0f, 0.0},  {1, 3.5f, 1.5},  {1, 5.0f, 3.0},
                          {1, 9.0f, 7.0}, {1, 10.0f, 7.0}, {1, 13.0f, 8.0}, {1, 25.0f, 9.0},
                          {2, 0.0f, 0.0}, {2, 2.0f, 2.0},  {2, 40.0f, 3.0}, {3, 5.0f, 0.0},
                          {4, 5.0f, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(activeTimeOf(&list, FakeFx(c.object), c.t), c.seconds)
            << c.object << " at " << c.t;
    }
    EXPECT_EQ(activeTimeOf(nullptr, FakeFx(1), 5.0f), 0.0);
    // A NaN time must give 0, not pass NaN on to the caller.
    EXPECT_EQ(activeTimeOf(&list, FakeFx(1), std::nanf("")), 0.0);
}

TEST(sSliceList, LaterSlicesOverwriteEarlierOnesAndModesAreDispatched) {
    sSliceList list;
    float value = 0.0f;
    std::int32_t whole = 0;
    auto* first = new CKTimeLineSlice<float>();
    auto* second = new CKTimeLineSlice<float>();
    auto* ints = new CKTimeLineSlice<std::int32_t>();
    initValueSlice(&value, first, &list, 0.0f, 10.0f, 0.0f, 10.0f, kSliceModeLinear);
    initValueSlice(&value, second, &list, 20.0f, 30.0f, 100.0f, 200.0f, kSliceModeCosine);
    initValueSlice(&whole, ints, &list, 0.0f, 10.0f, 0, 255);
    applySlices(&list, 5.0f); // the cosine slice, before its range, writes its first value
    EXPECT_FLOAT_EQ(value, 100.0f);
    // Halfway from 0 to 255 is 127.5; the integer slice is expected to drop the fraction.
    EXPECT_EQ(whole, 127);
    second->m_mode = kSliceModeCatmullRom; // writes nothing outside its range
    applySlices(&list, 5.0f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    second->m_mode = 7; // unknown modes are skipped
    // 25 lies inside the second slice, so a known mode would write here. The first slice, past its
    // end, holds its last value, 10.
    applySlices(&list, 25.0f);
    EXPECT_FLOAT_EQ(value, 10.0f);
    // Effect slices are never interpolated even when they carry a target.
    auto* effect = new CKTimeLineSlice<float>();
    // Last in the list and covering 25, this slice would leave -1 in value if it were applied.
    initValueSlice(&value, effect, &list, 0.0f, 100.0f, -1.0f, -1.0f, kSliceModeLinear);
    effect->m_effect = FakeFx(3);
    applySlices(&list, 25.0f);
    EXPECT_FLOAT_EQ(value, 10.0f);
    applySlices(nullptr, 1.0f);
}

TEST(sSliceList, RemovingASliceMovesTheLaterOnesDown) {
    sSliceList list;
    for (int i = 0; i < 3; ++i)
        addEffectSlice(&list, FakeFx(i), 0.0f, 1.0f);
    list.RemoveSliceAt(1);
    ASSERT_EQ(list.SliceCount(), 2);
    EXPECT_EQ(list.SliceAt(1)->m_effect, FakeFx(2));
}

} // namespace
