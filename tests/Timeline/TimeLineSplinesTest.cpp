/*
 * Checks the array of shown splines that is kept beside a slice list, and the key point file that
 * carries it to disk. Showing a spline copies its slice's keys and colour and remembers the
 * slice's index, so later edits to the slice appear after a rebuild. Enabling and disabling write
 * to the slice and to its shown copy. Saving writes the shown splines in the order they are shown,
 * while loading matches entries to slices by kind and replaces what is shown. Functions on sets
 * take a set number, those on single splines a slice index.
 */
#include "Timeline/TimeLineSplines.h"
#include "Timeline/CameraSplines.h"
#include "Timeline/KeyPointFile.h"

#include "TimelineTestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Keys = std::vector<std::pair<float, float>>;

// Turns the key points into plain pairs, so that a whole spline, its length included, is compared
// in one expectation.
Keys KeysOf(const sTimeLineSpline& s) {
    Keys keys;
    for (const sKeyPoint& k : s.keyPoints)
        keys.emplace_back(k.time, k.value);
    return keys;
}

// Gives null if the slice is not a float slice; the tests pass indices of float slices and use the
// result unchecked.
CKTimeLineSlice<float>* FloatAt(const sSliceList& list, int i) {
    return dynamic_cast<CKTimeLineSlice<float>*>(list.SliceAt(i));
}

// Slice 0: an ordinary value slice; then four spline sets of six (indices 1..24); then a single
// x spline (25).
class TimeLineSplinesTest : public ::testing::Test {
protected:
    // The order of creation fixes the indices the tests rely on: set n starts at slice 1 + 6n, so
    // set 1 starts at 7 and set 3 at 19.
    void SetUp() override {
        auto* ordinary = new CKTimeLineSlice<float>();
        initValueSlice(&m_value, ordinary, &m_list, 0.0f, 1.0f, 0.0f, 1.0f, kSliceModeLinear);
        for (int i = 0; i < 4; ++i)
            createCameraSplineSet(&m_list, m_targets, 10.0f);
        // The -1 puts this spline in no set, so it can be shown by its index but not through a set
        // number.
        createCameraSpline(&m_list, kCameraSplineKinds[3], m_targets, 10.0f, -1);
    }
    float m_value = 0.0f;
    float m_camera[6] = {};
    // Six floats of one array serve as targets, so no camera object is needed.
    sCameraTargets m_targets{&m_camera[0], &m_camera[1], &m_camera[2],
                             &m_camera[3], &m_camera[4], &m_camera[5]};
    sSliceList m_list;
    TimeLineSplines m_splines;
};

TEST_F(TimeLineSplinesTest, GroupsFollowTheFirstAppearanceOfEachNumber) {
    // 9 is the highest number but comes first in the list, which tells order of appearance from
    // numeric order.
    m_list.SliceAt(0)->m_splineSet = 9;
    CKArray<sSplineSetGroup> groups;
    // Five groups: 9, then 0 to 3. Slice 25 belongs to no set and adds none.
    ASSERT_EQ(groupSplineSets(&m_list, &groups), 5);
    EXPECT_EQ(groups[0].splineSet, 9);
    EXPECT_EQ(groups[0].sliceIndices.GetCount(), 1);
    EXPECT_EQ(groups[1].splineSet, 0);
    ASSERT_EQ(groups[1].sliceIndices.GetCount(), 6);
    EXPECT_EQ(groups[1].sliceIndices[0], 1);
    // The last slice of set 3: 1 + 3 * 6 + 5 = 24.
    EXPECT_EQ(groups[4].sliceIndices[5], 24);
    sSliceList empty;
    // The array still holds the five groups from above when it is passed in again.
    EXPECT_EQ(groupSplineSets(&empty, &groups), 0);
}

TEST_F(TimeLineSplinesTest, AddSplineSetShowsTheSetsSlices) {
    FloatAt(m_list, 7)->insertKey(5.0f, 2.0f);
    ASSERT_EQ(addSplineSet(&m_splines, &m_list, 1), S_OK);
    ASSERT_EQ(m_splines.GetCount(), 6);
    EXPECT_EQ(m_splines[0].sliceIndex, 7);
    // The new key splits the span from 0 to 10, and the end keys keep their value of 0.
    EXPECT_EQ(KeysOf(m_splines[0]), (Keys{{0, 0}, {5, 2}, {10, 0}}));
    EXPECT_EQ(m_splines[5].colour[0], 0.5f);
    EXPECT_EQ(addSplineSet(&m_splines, &m_list, 1), S_OK); // shown twice
    EXPECT_EQ(m_splines.GetCount(), 12);
    // Sets run from 0 to 3, so 4 and -1 fail and the shown splines stay at 12.
    EXPECT_EQ(addSplineSet(&m_splines, &m_list, 4), E_FAIL);
    EXPECT_EQ(addSplineSet(&m_splines, &m_list, -1), E_FAIL);
    EXPECT_EQ(m_splines.GetCount(), 12);
}

TEST_F(TimeLineSplinesTest, AddSplineShowsOnlyCameraSplines) {
    // Slice 0 exists but is no camera spline: the call succeeds and shows nothing. An index
    // outside the list is an error instead.
    EXPECT_EQ(addSpline(&m_splines, &m_list, 0), S_OK);
    EXPECT_EQ(m_splines.GetCount(), 0);
    EXPECT_EQ(addSpline(&m_splines, &m_list, 25), S_OK);
    EXPECT_EQ(m_splines.GetCount(), 1);
    // 26 is one past the last slice.
    EXPECT_EQ(addSpline(&m_splines, &m_list, 26), E_FAIL);
    EXPECT_EQ(addSpline(&m_splines, &m_list, -1), E_FAIL);
    EXPECT_EQ(m_splines.GetCount(), 1);
}

TEST_F(TimeLineSplinesTest, RemoveSetAndSpline) {
    addSplineSet(&m_splines, &m_list, 0);
    addSpline(&m_splines, &m_list, 25);
    addSplineSet(&m_splines, &m_list, 2);
    // Shown at this point are slices 1 to 6, 25, and 13 to 18, thirteen in all; taking out set 2
    // leaves seven.
    EXPECT_EQ(removeSplineSet(&m_splines, &m_list, 2), S_OK);
    EXPECT_EQ(m_splines.GetCount(), 7);
    // The set is still in the list, but none of its splines is shown any more, so there is nothing
    // to remove.
    EXPECT_EQ(removeSplineSet(&m_splines, &m_list, 2), E_FAIL);
    EXPECT_EQ(removeSpline(&m_splines, &m_list, 25), S_OK);
    EXPECT_EQ(m_splines.GetCount(), 6);
    EXPECT_EQ(removeSpline(&m_splines, &m_list, 25), E_FAIL);
    EXPECT_EQ(removeSpline(&m_splines, &m_list, 3), S_OK);
    // Removal closes the gap and keeps the order: slice 3 stood at position 2, and slice 4 has
    // moved into its place.
    EXPECT_EQ(m_splines[2].sliceIndex, 4);
    clearSplines(&m_splines);
    EXPECT_EQ(m_splines.GetCount(), 0);
}

TEST_F(TimeLineSplinesTest, EnableAndDisable) {
    addSplineSet(&m_splines, &m_list, 0);
    // A slice that is not shown is still disabled; the shown copy follows when it is shown.
    EXPECT_EQ(disableSpline(&m_splines, &m_list, 9), S_OK);
    EXPECT_FALSE(m_list.SliceAt(9)->m_enabled);
    EXPECT_EQ(disableSpline(&m_splines, &m_list, 3), S_OK);
    EXPECT_FALSE(m_list.SliceAt(3)->m_enabled);
    // Set 0 starts at slice 1, so slice 3 is shown at position 2.
    EXPECT_FALSE(m_splines[2].enabled);
    EXPECT_EQ(disableSpline(&m_splines, &m_list, 26), E_FAIL);
    EXPECT_EQ(enableSpline(&m_splines, &m_list, -1), E_FAIL);
    EXPECT_EQ(enableSpline(&m_splines, &m_list, 3), S_OK);
    EXPECT_TRUE(m_splines[2].enabled);
    // Sets act on the shown splines of the set only.
    EXPECT_EQ(disableSplineSet(&m_splines, &m_list, 7), E_FAIL);
    // Slice 9 of this set could be disabled singly above, but the set call fails when none of its
    // splines is shown.
    EXPECT_EQ(disableSplineSet(&m_splines, &m_list, 1), E_FAIL); // set 1 is not shown
    EXPECT_EQ(disableSplineSet(&m_splines, &m_list, 0), S_OK);
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(m_list.SliceAt(i)->m_enabled) << i;
    EXPECT_FALSE(m_splines[5].enabled);
    EXPECT_EQ(enableSplineSet(&m_splines, &m_list, 0), S_OK);
    EXPECT_TRUE(m_list.SliceAt(6)->m_enabled);
}

TEST_F(TimeLineSplinesTest, RebuildCopiesKeysAndSurvivesStaleIndices) {
    auto* slice = FloatAt(m_list, 25);
    // Drops the segment the spline was created with, so that the keys come from the two added
    // below alone.
    slice->m_segments.RemoveAll();
    slice->AppendSegment({0, 5, 1, 2});
    slice->AppendSegment({5, 9, 2, 4});
    addSpline(&m_splines, &m_list, 25);
    // Two segments that meet at 5 give three keys, the shared one listed once.
    EXPECT_EQ(KeysOf(m_splines[0]), (Keys{{0, 1}, {5, 2}, {9, 4}}));
    slice->m_segments.RemoveAll();
    slice->m_colour[0] = 0.25f;
    // The shown spline holds copies, so the emptied segments and the new colour reach it through
    // this call.
    rebuildSplinePoints(&m_splines, &m_list);
    EXPECT_TRUE(KeysOf(m_splines[0]).empty());
    EXPECT_EQ(m_splines[0].colour[0], 0.25f);
    m_splines[0].sliceIndex = 400; // a list that shrank under a shown spline
    rebuildSplinePoints(&m_splines, &m_list);
    EXPECT_TRUE(KeysOf(m_splines[0]).empty());
    // With no slice at index 400 to read from, the keys are emptied and the colour stays as last
    // copied.
    EXPECT_EQ(m_splines[0].colour[0], 0.25f);
}

TEST_F(TimeLineSplinesTest, KeyPointFileBytes) {
    TempFolder folder;
    addSpline(&m_splines, &m_list, 25);        // x: keys (0, 0) (10, 0)
    // The key goes in before the spline is shown, as showing it is what copies the keys.
    FloatAt(m_list, 2)->insertKey(4.0f, 0.5f); // ry of set 0: three keys
    addSpline(&m_splines, &m_list, 2);
    ASSERT_EQ(saveKeyPoints(&m_splines, &m_list, folder.WideFile("camera.dat")), S_OK);
    std::vector<std::uint8_t> expected;
    // The file starts with the number of splines. Each spline then has its kind, its number of
    // keys, and a time and a value per key as float bits; 0x41200000 is 10.
    PutU32(expected, 2);
    PutU32(expected, 0x30);
    PutU32(expected, 2);
    for (std::uint32_t v : {0x00000000u, 0x00000000u, 0x41200000u, 0x00000000u})
        PutU32(expected, v);
    // The entry for slice 2 follows that of slice 25 because it was shown later; the list order
    // plays no part.
    PutU32(expected, 0x05);
    PutU32(expected, 3);
    for (std::uint32_t v :
         {0x00000000u, 0x00000000u, 0x40800000u, 0x3F000000u, 0x41200000u, 0x00000000u})
        PutU32(expected, v);
    EXPECT_EQ(ReadBytes(folder.File("camera.dat")), expected);

    // Three and five key points: 4 + (8 + 24) + (8 + 40) bytes.
    FloatAt(m_list, 1)->insertKey(1.0f, 0.0f);
    FloatAt(m_list, 1)->insertKey(2.0f, 0.0f);
    FloatAt(m_list, 1)->insertKey(3.0f, 0.0f);
    // Without this the two splines shown earlier would be encoded too and add to the size.
    clearSplines(&m_splines);
    addSpline(&m_splines, &m_list, 2);
    addSpline(&m_splines, &m_list, 1);
    EXPECT_EQ(encodeKeyPoints(&m_splines, &m_list).size(), 84u);
}

TEST_F(TimeLineSplinesTest, KeyPointFileLoadsIntoTheFirstSliceOfEachKind) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, 3);
    PutU32(bytes, 0x50); // y: goes to slice 5, the first y spline
    PutU32(bytes, 2);
    for (std::uint32_t v : {0x40000000u, 0x3F800000u, 0x41200000u, 0x40400000u})
        PutU32(bytes, v);  // (2, 1) and (10, 3): 10 is a boundary, so only 2 becomes a key
    PutU32(bytes, 0x7777); // no slice of this kind: dropped
    PutU32(bytes, 1);
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    PutU32(bytes, 0x30); // x: slice 4
    PutU32(bytes, 0);
    WriteBytes(folder.File("camera.dat"), bytes);
    // Six splines of another set are shown beforehand, so the count of 2 below proves that loading
    // replaces them rather than adding to them.
    addSplineSet(&m_splines, &m_list, 3);
    ASSERT_EQ(loadKeyPoints(&m_splines, &m_list, folder.WideFile("camera.dat")), S_OK);
    ASSERT_EQ(m_splines.GetCount(), 2);
    EXPECT_EQ(m_splines[0].sliceIndex, 5);
    EXPECT_EQ(m_splines[0].colour[1], 0.5f);
    EXPECT_TRUE(m_splines[0].enabled);
    EXPECT_EQ(KeysOf(m_splines[0]), (Keys{{2, 1}, {10, 3}})); // as read, not rebuilt
    // An entry with no points still shows its spline.
    EXPECT_EQ(m_splines[1].sliceIndex, 4);
    const auto* y = FloatAt(m_list, 5);
    // The key at 2 splits the single segment from 0 to 10 into two.
    ASSERT_EQ(y->SegmentCount(), 2);
    EXPECT_EQ(y->SegmentAt(0).t1, 2.0f);
    EXPECT_EQ(y->SegmentAt(0).k1, 1.0f);
    EXPECT_EQ(y->SegmentAt(1).k1, 0.0f); // the end key keeps its value
}

TEST_F(TimeLineSplinesTest, BadKeyPointFilesChangeNothing) {
    TempFolder folder;
    // These six shown splines must outlast every failed load below.
    addSplineSet(&m_splines, &m_list, 0);
    std::vector<std::uint8_t> good;
    PutU32(good, 1);
    PutU32(good, 0x30);
    PutU32(good, 1);
    PutU32(good, 0x40000000);
    PutU32(good, 0x3F800000);
    std::vector<std::vector<std::uint8_t>> bad;
    // The good file is 20 bytes: the count, the kind, the number of points and one point of 8
    // bytes. The cuts fall inside and between these fields, and the last lacks a single byte.
    for (std::size_t cut : {0u, 2u, 4u, 8u, 12u, 16u, 19u})
        bad.emplace_back(good.begin(), good.begin() + cut);
    // With a count of 2, the four bytes left after the first spline are too few for a second kind
    // and number of points. The huge counts would be negative or overflow in careless size
    // arithmetic.
    for (std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 2u}) {
        auto b = good;
        PutU32(b, 0); // keep the size; patch the count
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<std::uint8_t>(count >> (8 * i));
        bad.push_back(b);
    }
    // At 8 bytes a point, 0x20000000 points come to 2^32 bytes, which wraps to 0 in 32 bits and
    // would slip past a size check done that way. Two points need 16 bytes where 8 remain.
    for (std::uint32_t points : {0xFFFFFFFFu, 0x20000000u, 2u}) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[8 + i] = static_cast<std::uint8_t>(points >> (8 * i));
        bad.push_back(b);
    }
    // A time or a value that is not a number.
    for (const auto& [offset, bits] : {std::pair{12, 0x7FC00000u}, std::pair{12, 0xFF800000u},
                                       std::pair{16, 0x7F800000u}, std::pair{16, 0xFFC00000u}}) {
        // Offset 12 is the point's time and 16 its value. The bits are NaNs and infinities, so
        // infinite numbers are refused as well.
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        bad.push_back(b);
    }
    for (std::size_t i = 0; i < bad.size(); ++i) {
        WriteBytes(folder.File("camera.dat"), bad[i]);
        EXPECT_EQ(loadKeyPoints(&m_splines, &m_list, folder.WideFile("camera.dat")), E_FAIL)
            << "case " << i;
        EXPECT_EQ(m_splines.GetCount(), 6) << "case " << i;
        // Slice 4 is the first x spline, the one this file would change: its point at time 2 would
        // have split the segment in two.
        EXPECT_EQ(FloatAt(m_list, 4)->SegmentCount(), 1) << "case " << i;
    }
    EXPECT_EQ(loadKeyPoints(&m_splines, &m_list, folder.WideFile("absent.dat")), E_FAIL);
    EXPECT_EQ(m_splines.GetCount(), 6);
}

} // namespace
