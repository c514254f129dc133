/*
 * Checks how a time-line slice turns a time into a value: it finds the segment for the time,
 * interpolates between that segment's keys by its mode and writes the result to its target.
 * FloatSlice resets the target before it calls ApplyMode, so that a missing write can be told from
 * a written value. The search remembers its position between calls, and several tests read
 * m_searchPosition to pin that down. Later tests split segments with insertKey and insertKeys and
 * read values with valueAt, which leaves the target alone.
 */
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/sSliceList.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include <cmath>
#include <vector>

namespace {

// No curve in these tests reaches this value, so finding it in the target means that nothing was
// written.
constexpr float kUnset = -12345.0f;

// A float slice over its own target, with the given segments.
struct FloatSlice {
    // Without segments the range is still 10 .. 20, so times inside and outside it can be tried.
    // The slice points at this object's own target, so a FloatSlice must not be copied or moved.
    explicit FloatSlice(std::int32_t mode, std::vector<sSliceSegment<float>> segments) {
        slice.m_target = &target;
        slice.m_mode = mode;
        slice.m_startTime = segments.empty() ? 10.0f : segments.front().t0;
        slice.m_endTime = segments.empty() ? 20.0f : segments.back().t1;
        for (const auto& s : segments)
            slice.AppendSegment(s);
    }
    // Applies the slice at t the way the slice list does and reports what the target holds.
    float At(float t) {
        target = kUnset;
        slice.ApplyMode(t);
        return target;
    }
    float target = kUnset;
    CKTimeLineSlice<float> slice;
};

struct ModeCase {
    std::int32_t mode;
    float t;
    float expected; // kUnset: nothing written
};

class SingleSegmentModes : public ::testing::TestWithParam<ModeCase> {};

// One segment 10 s .. 20 s with keys 0 -> 1 (step: 3 -> 7).
TEST_P(SingleSegmentModes, WritesInsideAndOutsideTheRange) {
    const ModeCase c = GetParam();
    const bool step = c.mode == kSliceModeStep;
    FloatSlice s(c.mode, {{10.0f, 20.0f, step ? 3.0f : 0.0f, step ? 7.0f : 1.0f}});
    EXPECT_FLOAT_EQ(s.At(c.t), c.expected) << "mode " << c.mode << " at " << c.t;
}

// Outside the range linear and cosine hold the nearer end key, while cubic and Catmull-Rom write
// nothing. Step writes k0 from 10 up to and including 20, k1 after that and nothing before 10.
// Cosine at 12.5 has u = 0.25 and gives (1 - cos(pi / 4)) / 2 = 0.146. Modes 5 and -1 write
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Modes, SingleSegmentModes,
    ::testing::Values(
        ModeCase{kSliceModeLinear, 5.0f, 0.0f}, ModeCase{kSliceModeLinear, 15.0f, 0.5f},
        ModeCase{kSliceModeLinear, 25.0f, 1.0f}, ModeCase{kSliceModeLinear, 12.5f, 0.25f},
        ModeCase{kSliceModeCosine, 5.0f, 0.0f}, ModeCase{kSliceModeCosine, 25.0f, 1.0f},
        ModeCase{kSliceModeCosine, 15.0f, 0.5f},
        ModeCase{kSliceModeCosine, 12.5f,
                 static_cast<float>((1.0 - std::cos(0.25 * 3.1415927)) * 0.5)},
        ModeCase{kSliceModeCatmullRom, 5.0f, kUnset}, ModeCase{kSliceModeCatmullRom, 25.0f, kUnset},
        ModeCase{kSliceModeCubic, 5.0f, kUnset}, ModeCase{kSliceModeCubic, 25.0f, kUnset},
        ModeCase{kSliceModeStep, 9.0f, kUnset}, ModeCase{kSliceModeStep, 10.0f, 3.0f},
        ModeCase{kSliceModeStep, 20.0f, 3.0f}, ModeCase{kSliceModeStep, 20.5f, 7.0f},
        ModeCase{kSliceModeStep, 15.0f, 3.0f}, ModeCase{5, 15.0f, kUnset},
        ModeCase{-1, 15.0f, kUnset}));

// y0..y3 around the middle segment of keys 1, 2, 4, 8 at 0, 1, 2, 3 s.
TEST(CKTimeLineSlice, CubicAndCatmullRomUseTheNeighbouringKeys) {
    const std::vector<sSliceSegment<float>> segments = {
        {0.0f, 1.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 2.0f, 4.0f}, {2.0f, 3.0f, 4.0f, 8.0f}};
    const float u = 0.25f;
    // With keys 1, 2, 4, 8 and u = 0.25: a0 = 5, a1 = -6, a2 = 3, so 0.078 - 0.375 + 0.75 + 2 =
    // 2.453. Catmull-Rom gives 2.383 for the same keys, so the two modes can be told apart.
    auto cubic = [](float y0, float y1, float y2, float y3, float u) {
        const float a0 = y3 - y2 - y0 + y1, a1 = y0 - y1 - a0, a2 = y2 - y0;
        return a0 * u * u * u + a1 * u * u + a2 * u + y1;
    };
    auto catmull = [](float y0, float y1, float y2, float y3, float u) {
        return 0.5f * (2 * y1 + (y2 - y0) * u + (2 * y0 - 5 * y1 + 4 * y2 - y3) * u * u +
                       (3 * y1 - y0 - 3 * y2 + y3) * u * u * u);
    };
    FloatSlice c(kSliceModeCubic, segments);
    FloatSlice r(kSliceModeCatmullRom, segments);
    EXPECT_FLOAT_EQ(c.At(1.25f), cubic(1, 2, 4, 8, u));
    EXPECT_FLOAT_EQ(r.At(1.25f), catmull(1, 2, 4, 8, u));
    // First segment: its own k0 stands in for y0; last segment: its own k1 for y3.
    FloatSlice c0(kSliceModeCubic, segments), r0(kSliceModeCatmullRom, segments);
    EXPECT_FLOAT_EQ(c0.At(0.25f), cubic(1, 1, 2, 4, u));
    EXPECT_FLOAT_EQ(r0.At(0.25f), catmull(1, 1, 2, 4, u));
    FloatSlice c2(kSliceModeCubic, segments), r2(kSliceModeCatmullRom, segments);
    EXPECT_FLOAT_EQ(c2.At(2.25f), cubic(2, 4, 8, 8, u));
    EXPECT_FLOAT_EQ(r2.At(2.25f), catmull(2, 4, 8, 8, u));
}

TEST(CKTimeLineSlice, SliceWithoutSegmentsNeverWrites) {
    for (std::int32_t mode = 0; mode <= 4; ++mode) {
        FloatSlice s(mode, {});
        for (float t : {5.0f, 15.0f, 25.0f})
            EXPECT_EQ(s.At(t), kUnset) << mode << " " << t;
    }
}

TEST(CKTimeLineSlice, SliceWithoutTargetIsNotWritten) {
    CKTimeLineSlice<float> slice;
    initValueSlice(nullptr, &slice, nullptr, 0.0f, 1.0f, 0.0f, 1.0f, kSliceModeLinear);
    slice.ApplyMode(0.5f); // must not crash
    EXPECT_EQ(slice.m_searchPosition, 0);
}

TEST(CKTimeLineSlice, AJumpBackShowsItsMomentAtOnce) {
    for (std::int32_t mode :
         {kSliceModeLinear, kSliceModeCosine, kSliceModeCubic, kSliceModeCatmullRom}) {
        const std::vector<sSliceSegment<float>> segments = {
            {0, 1, 0, 10}, {1, 2, 10, 20}, {2, 3, 20, 30}, {3, 4, 30, 40}, {4, 5, 40, 50}};
        FloatSlice jumped(mode, segments);
        jumped.At(4.5f);
        // The position is one past the segment in use: 5 for the segment at index 4, then 2 and 1
        // after the jumps back.
        EXPECT_EQ(jumped.slice.m_searchPosition, 5) << mode;
        // The first call after the jump gives what a slice that never went further gives.
        FloatSlice fresh(mode, segments);
        EXPECT_EQ(jumped.At(1.5f), fresh.At(1.5f)) << mode;
        EXPECT_EQ(jumped.slice.m_searchPosition, 2) << mode;
        EXPECT_EQ(jumped.At(0.25f), FloatSlice(mode, segments).At(0.25f)) << mode;
        EXPECT_EQ(jumped.slice.m_searchPosition, 1) << mode;
    }
}

TEST(CKTimeLineSlice, ForwardTimeVisitsFromTheRememberedPosition) {
    FloatSlice s(kSliceModeLinear, {{0, 1, 0, 10}, {1, 2, 10, 20}, {2, 3, 20, 30}});
    EXPECT_FLOAT_EQ(s.At(0.5f), 5.0f);
    EXPECT_EQ(s.slice.m_searchPosition, 1);
    EXPECT_FLOAT_EQ(s.At(2.5f), 25.0f); // passes through segments 0 .. 2, the last one wins
    EXPECT_EQ(s.slice.m_searchPosition, 3);
    EXPECT_FLOAT_EQ(s.At(2.75f), 27.5f);
    // Outside the range linear slices hold their end values without moving the search.
    EXPECT_FLOAT_EQ(s.At(9.0f), 30.0f);
    EXPECT_FLOAT_EQ(s.At(-1.0f), 0.0f);
    EXPECT_EQ(s.slice.m_searchPosition, 3);
}

TEST(CKTimeLineSlice, IntCosineTruncatesTowardZero) {
    std::int32_t value = -1;
    CKTimeLineSlice<std::int32_t> slice;
    // No mode is passed, and cosine is the default. Half way the curve gives 127.5, cut to 127;
    // towards -255 it gives -127.5, cut to -127, where rounding down would give -128.
    initValueSlice(&value, &slice, nullptr, 0.0f, 5.0f, 0, 255);
    EXPECT_EQ(slice.m_mode, kSliceModeCosine);
    slice.ApplyMode(2.5f);
    EXPECT_EQ(value, 127);
    CKTimeLineSlice<std::int32_t> down;
    initValueSlice(&value, &down, nullptr, 0.0f, 5.0f, 0, -255);
    down.ApplyMode(2.5f);
    EXPECT_EQ(value, -127);
}

TEST(CKTimeLineSlice, IntSlicesClampWhatOvershootsTheIntRange) {
    std::int32_t value = 0;
    CKTimeLineSlice<std::int32_t> slice;
    slice.m_target = &value;
    slice.m_mode = kSliceModeCatmullRom;
    slice.m_startTime = 0.0f;
    slice.m_endTime = 3.0f;
    // With M = 2147483647 the four keys are -M, M, M, -M, and at u = 0.5 Catmull-Rom gives 0.5 *
    // (2M + M - 0.5M) = 1.25M. An int can't hold that, and converting it unclamped would be
    // undefined.
    slice.AppendSegment({0, 1, -2147483647, 2147483647});
    slice.AppendSegment({1, 2, 2147483647, 2147483647});
    slice.AppendSegment({2, 3, 2147483647, -2147483647});
    slice.ApplyMode(1.5f);
    EXPECT_EQ(value, 2147483647);
    // A zero-length segment gives no number; an int slice writes 0 for it.
    CKTimeLineSlice<std::int32_t> empty;
    initValueSlice(&value, &empty, nullptr, 4.0f, 4.0f, 1, 9);
    empty.ApplyMode(4.0f);
    EXPECT_EQ(value, 0);
}

TEST(CKTimeLineSlice, InitValueSliceAppendsToTheList) {
    sSliceList list;
    float target = 0.0f;
    auto* slice = new CKTimeLineSlice<float>();
    EXPECT_EQ(initValueSlice(&target, slice, &list, 1.0f, 2.0f, 3.0f, 4.0f, kSliceModeCubic), S_OK);
    ASSERT_EQ(list.SliceCount(), 1);
    EXPECT_EQ(list.SliceAt(0), slice);
    EXPECT_EQ(slice->m_list, &list);
    EXPECT_EQ(slice->m_mode, kSliceModeCubic);
    ASSERT_EQ(slice->SegmentCount(), 1);
    EXPECT_EQ(slice->SegmentAt(0).t0, 1.0f);
    EXPECT_EQ(slice->SegmentAt(0).k1, 4.0f);
    // An unset start or end makes a slice without segments.
    auto* open = new CKTimeLineSlice<float>();
    initValueSlice(&target, open, &list, -1.0f, 2.0f, 3.0f, 4.0f, kSliceModeLinear);
    EXPECT_EQ(open->SegmentCount(), 0);
}

TEST(CKTimeLineSlice, ConstructedWithTheDocumentedDefaults) {
    CKTimeLineSlice<float> slice;
    EXPECT_EQ(slice.m_startTime, -1.0f);
    EXPECT_EQ(slice.m_endTime, -1.0f);
    EXPECT_EQ(slice.m_mode, 0);
    EXPECT_EQ(slice.m_effect, nullptr);
    EXPECT_EQ(slice.m_list, nullptr);
    EXPECT_EQ(slice.ColourARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(slice.m_kindFlags, 0);
    EXPECT_TRUE(slice.m_enabled);
    EXPECT_EQ(slice.m_splineSet, -1);
    EXPECT_EQ(slice.m_target, nullptr);
    EXPECT_EQ(slice.SegmentCount(), 0);
    EXPECT_EQ(slice.m_searchPosition, 0);
    // Channels are clamped at 0, scaled by 255 and cut: 0.5 gives 127 (7F), -1 gives 0, 0.999
    // gives 254 (FE). The fourth entry, alpha, lands in the top byte, followed by the first three
    // in order.
    slice.m_colour[0] = 0.5f;
    slice.m_colour[1] = -1.0f;
    slice.m_colour[2] = 0.999f;
    slice.m_colour[3] = 1.0f;
    EXPECT_EQ(slice.ColourARGB(), 0xFF7F00FEu);
}

TEST(CKTimeLineSlice, InsertKeySplitsTheSegmentThatContainsIt) {
    CKTimeLineSlice<float> slice;
    float target = 0.0f;
    initValueSlice(&target, &slice, nullptr, 10.0f, 20.0f, 0.0f, 1.0f, kSliceModeLinear);
    // 12 lies inside 10 .. 20, so that segment becomes 10 .. 12 with keys 0 to 5 and 12 .. 20 with
    // keys 5 to 1. The outer keys stay.
    EXPECT_EQ(slice.insertKey(12.0f, 5.0f), 0);
    ASSERT_EQ(slice.SegmentCount(), 2);
    const auto a = slice.SegmentAt(0), b = slice.SegmentAt(1);
    EXPECT_EQ((std::vector<float>{a.t0, a.t1, a.k0, a.k1}), (std::vector<float>{10, 12, 0, 5}));
    EXPECT_EQ((std::vector<float>{b.t0, b.t1, b.k0, b.k1}), (std::vector<float>{12, 20, 5, 1}));
    // A key on an existing boundary is accepted with 0 but ignored: the value there stays 5 and
    // does not become 9.
    EXPECT_EQ(slice.insertKey(12.0f, 9.0f), 0);
    EXPECT_EQ(slice.SegmentCount(), 2);
    EXPECT_EQ(slice.SegmentAt(0).k1, 5.0f);
    EXPECT_EQ(slice.insertKey(25.0f, 9.0f), -2);
    EXPECT_EQ(slice.insertKey(9.0f, 9.0f), -2);
    EXPECT_EQ(slice.insertKey(20.0f, 9.0f), 0); // the end boundary changes nothing
    EXPECT_EQ(slice.SegmentCount(), 2);
    EXPECT_EQ(slice.m_startTime, 10.0f);
    EXPECT_EQ(slice.m_endTime, 20.0f);
    CKTimeLineSlice<float> effect;
    // The address merely marks the slice as having an effect and doesn't point at a real one.
    // insertKey then answers -1, though 12 lies inside the range.
    effect.m_effect = reinterpret_cast<CKFx*>(&target);
    effect.m_startTime = 0;
    effect.m_endTime = 100;
    EXPECT_EQ(effect.insertKey(12.0f, 1.0f), -1);
    CKTimeLineSlice<std::int32_t> ints;
    std::int32_t value = 0;
    initValueSlice(&value, &ints, nullptr, 0.0f, 4.0f, 0, 8);
    EXPECT_EQ(ints.insertKey(1.0f, 3), 0);
    EXPECT_EQ(ints.SegmentAt(0).k1, 3);
    EXPECT_EQ(ints.SegmentAt(1).k0, 3);
}

// Segments as flat numbers, to compare two slices whole.
std::vector<float> SegmentNumbers(const CKTimeLineSlice<float>& slice) {
    std::vector<float> numbers;
    for (std::int32_t i = 0; i < slice.SegmentCount(); ++i) {
        const auto& s = slice.SegmentAt(i);
        // The numbers are compared exactly, and NaN differs from itself, so a NaN time that got
        // into a segment would fail the comparison even if both slices had it.
        numbers.insert(numbers.end(), {s.t0, s.t1, s.k0, s.k1});
    }
    return numbers;
}

TEST(CKTimeLineSlice, InsertKeysAtOnceGivesWhatInsertingThemOneByOneGives) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Keys in any order, repeated times (the first wins), times on the ends and outside the
    // range, a NaN time; slices of well-ordered, overlapping, reversed and empty segments.
    const std::vector<std::pair<float, float>> keys = {
        {15.0f, 1.0f}, {12.0f, 2.0f}, {15.0f, 3.0f}, {10.0f, 4.0f}, {20.0f, 5.0f}, {25.0f, 6.0f},
        {nan, 7.0f},   {-0.0f, 8.0f}, {11.0f, 9.0f}, {18.5f, 10.f}, {12.0f, 11.f}, {0.0f, 12.0f}};
    const std::vector<std::vector<sSliceSegment<float>>> layouts = {
        {{10, 20, 0, 1}},
        {{0, 10, 0, 1}, {10, 20, 1, 2}},
        {{0, 16, 0, 1}, {11, 20, 1, 2}, {20, 14, 3, 4}, {13, 13, 5, 6}},
        {},
    };
    for (std::size_t l = 0; l < layouts.size(); ++l) {
        CKTimeLineSlice<float> oneByOne, atOnce;
        for (CKTimeLineSlice<float>* slice : {&oneByOne, &atOnce}) {
            // The range is wider than the first layout's one segment, so the key at 0 is in range
            // but in no segment. In that layout the first two keys, 15 and 12, leave 10 .. 12, 12
            // .. 15 and 15 .. 20.
            slice->m_startTime = 0.0f;
            slice->m_endTime = 20.0f;
            for (const auto& segment : layouts[l])
                slice->AppendSegment(segment);
        }
        for (const auto& [t, v] : keys)
            oneByOne.insertKey(t, v);
        // Answers 0 although the key at 25 lies outside the range, for which insertKey alone gives
        // -2.
        EXPECT_EQ(atOnce.insertKeys(keys), 0);
        EXPECT_EQ(SegmentNumbers(atOnce), SegmentNumbers(oneByOne)) << "layout " << l;
    }
    CKTimeLineSlice<float> effect;
    effect.m_effect = reinterpret_cast<CKFx*>(&effect);
    EXPECT_EQ(effect.insertKeys(keys), -1);
}

TEST(CKTimeLineSlice, ValueAtMatchesApplicationWithoutWritingTheTarget) {
    CKTimeLineSlice<float> slice;
    float target = 42.0f;
    initValueSlice(&target, &slice, nullptr, 10.0f, 20.0f, 0.0f, 1.0f, kSliceModeLinear);
    slice.insertKey(15.0f, 3.0f);
    // The key at 15 makes 10 .. 15 run from 0 to 3 and 15 .. 20 from 3 to 1, so both times lie
    // half way: 1.5 and 2.
    EXPECT_FLOAT_EQ(slice.valueAt(12.5f), 1.5f);
    EXPECT_FLOAT_EQ(slice.valueAt(17.5f), 2.0f);
    // valueAt moves the same search position that ApplyMode uses, even though the target stays
    // untouched.
    EXPECT_EQ(slice.m_searchPosition, 2);
    EXPECT_EQ(target, 42.0f);
    // Unlike ApplyMode, which holds the end keys in linear mode, valueAt gives 0 here; at 25 the
    // held key would be 1.
    EXPECT_EQ(slice.valueAt(5.0f), 0.0f); // outside the range
    EXPECT_EQ(slice.valueAt(25.0f), 0.0f);
    slice.m_mode = kSliceModeStep;
    EXPECT_EQ(slice.valueAt(17.0f), 0.0f); // the first segment's k0
    slice.m_mode = 9;
    EXPECT_EQ(slice.valueAt(17.0f), 17.0f); // nothing computed: t itself
    // The effect takes precedence over the mode: mode 9 alone gave 17, and now the answer is 0.
    slice.m_effect = reinterpret_cast<CKFx*>(&target);
    EXPECT_EQ(slice.valueAt(17.0f), 0.0f);
}

} // namespace
