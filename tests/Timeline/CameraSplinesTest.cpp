/*
 * Exercises the camera spline code from kind lookup and spline creation through encoding, saving,
 * loading and applying. Records are built by hand as little-endian bytes, so the file layout is
 * checked against fixed numbers and not only against the encoder's own output. The tests use a
 * small camera whose floats the slices point at, and a slice list that usually also holds ordinary
 * slices, to show that these survive a load and are left out of a save. The failure tests encode
 * the list before and after a rejected load and require both results to match.
 */
#include "Timeline/CameraSplines.h"

#include "TimelineTestFiles.h"

#include <gtest/gtest.h>

namespace {

struct Camera {
    float position[3] = {};
    float rotation[3] = {};
    // The result points into this object, so the Camera must stay in place for as long as a slice
    // built from it is applied. Position comes first here, while the kind table starts with
    // rotation: an index into one order doesn't fit the other.
    sCameraTargets Targets() {
        return {&position[0], &position[1], &position[2], &rotation[0], &rotation[1], &rotation[2]};
    }
};

CKTimeLineSlice<float>* FloatAt(const sSliceList& list, int i) {
    // The cast gives null for a slice of another type. Most callers use the result unchecked, so
    // the index must be that of a float slice; ordinary effect slices in front shift it.
    return dynamic_cast<CKTimeLineSlice<float>*>(list.SliceAt(i));
}

// Float bit patterns used in the hand-built files.
constexpr std::uint32_t kF0 = 0x00000000, kF05 = 0x3F000000, kF1 = 0x3F800000, kF2 = 0x40000000,
                        kF3 = 0x40400000, kF5 = 0x40A00000, kF9 = 0x41100000;

// One record, field by field, as the file stores it.
void PutRecord(std::vector<std::uint8_t>& b, std::uint32_t kind, std::uint32_t mode,
               std::uint32_t start, std::uint32_t end, std::vector<std::uint32_t> colour,
               std::uint8_t enabled, std::uint32_t set,
               std::vector<std::vector<std::uint32_t>> segments) {
    // The fixed part takes 41 bytes: four words (16), four colour words (16), the enabled byte
    // (1), the set number (4) and the segment count (4). Each segment adds 16 bytes in the order
    // t0, t1, k0, k1. The sizes of the inner vectors aren't checked, so a caller must pass four
    // colours and four values per segment for the layout to hold.
    PutU32(b, kind);
    PutU32(b, mode);
    PutU32(b, start);
    PutU32(b, end);
    for (std::uint32_t c : colour)
        PutU32(b, c);
    b.push_back(enabled);
    PutU32(b, set);
    // The count comes from the vector, so a record built here agrees with itself; wrong counts are
    // patched in afterwards.
    PutU32(b, static_cast<std::uint32_t>(segments.size()));
    for (const auto& s : segments)
        for (std::uint32_t v : s)
            PutU32(b, v);
}

TEST(CameraSplines, KindTableAndTargets) {
    Camera camera;
    const sCameraTargets targets = camera.Targets();
    // Each value joins a group bit with an axis bit: 0x01 with 0x02, 0x04 or 0x08 for rotation,
    // and 0x10 with 0x20, 0x40 or 0x80 for position.
    const std::int32_t flags[6] = {0x03, 0x05, 0x09, 0x30, 0x50, 0x90};
    float* fields[6] = {&camera.rotation[0], &camera.rotation[1], &camera.rotation[2],
                        &camera.position[0], &camera.position[1], &camera.position[2]};
    const char16_t* names[6] = {u"rx", u"ry", u"rz", u"x", u"y", u"z"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kCameraSplineKinds[i].kindFlags, flags[i]);
        EXPECT_EQ(cameraSplineTarget(targets, flags[i]), fields[i]) << i;
        EXPECT_EQ(findCameraSplineKind(CKWString(names[i])), &kCameraSplineKinds[i]);
    }
    // A name outside the six gives null, and matching is case-sensitive: "x" is found, "X" isn't.
    EXPECT_EQ(findCameraSplineKind(CKWString(u"set")), nullptr);
    EXPECT_EQ(findCameraSplineKind(CKWString(u"X")), nullptr);
    // The first bit in the order px, py, pz, rx, ry, rz wins; no axis bit, no target.
    EXPECT_EQ(cameraSplineTarget(targets, 0x02 | 0x40), &camera.position[1]);
    // 0x01 and 0x10 are the group bits alone, which don't say which axis to write.
    EXPECT_EQ(cameraSplineTarget(targets, 0x01), nullptr);
    EXPECT_EQ(cameraSplineTarget(targets, 0x10), nullptr);
}

TEST(CameraSplines, NewSetAppendsSixSplinesInKindOrder) {
    sSliceList list;
    Camera camera;
    addEffectSlice(&list, nullptr, 0.0f, 1.0f);
    list.SliceAt(0)->m_splineSet = 4; // an ordinary slice can carry a set number too
    // The new set takes 5, one past the 4 on the ordinary slice, so numbering looks at more than
    // camera splines.
    EXPECT_EQ(createCameraSplineSet(&list, camera.Targets(), 120.0f), 5);
    ASSERT_EQ(list.SliceCount(), 7);
    for (int i = 0; i < 6; ++i) {
        // Index 0 is the ordinary slice, so kind i sits at i + 1.
        const auto* s = FloatAt(list, i + 1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_kindFlags, kCameraSplineKinds[i].kindFlags);
        EXPECT_EQ(s->m_mode, kSliceModeCatmullRom);
        EXPECT_EQ(s->m_splineSet, 5);
        EXPECT_EQ(s->m_startTime, 0.0f);
        EXPECT_EQ(s->m_endTime, 120.0f);
        ASSERT_EQ(s->SegmentCount(), 1);
        EXPECT_EQ(s->SegmentAt(0).k0, 0.0f);
        EXPECT_EQ(s->SegmentAt(0).k1, 0.0f);
        EXPECT_EQ(s->m_colour[1], kCameraSplineKinds[i].colour[1]);
        EXPECT_EQ(s->m_list, &list);
    }
    EXPECT_EQ(FloatAt(list, 3)->m_target, &camera.rotation[2]);
    EXPECT_EQ(FloatAt(list, 4)->m_target, &camera.position[0]);
    sSliceList empty;
    // With nothing in the list, numbering starts at 0.
    EXPECT_EQ(nextSplineSetNumber(&empty), 0);
}

TEST(CameraSplines, WritesTheDocumentedBytes) {
    TempFolder folder;
    sSliceList list;
    Camera camera;
    addEffectSlice(&list, nullptr, 0.0f, 1.0f); // not a camera spline: not written
    auto* x = createCameraSpline(&list, kCameraSplineKinds[3], camera.Targets(), 5.0f, 2);
    // The key splits the single segment from 0 to 5 in two: 0 to 3 rising from 0 to 9, and 3 to 5
    // falling back to 0. The bytes expected below follow from that.
    x->insertKey(3.0f, 9.0f);
    auto* rz = createCameraSpline(&list, kCameraSplineKinds[2], camera.Targets(), 5.0f, -1);
    rz->m_enabled = false;
    ASSERT_EQ(saveCameraSplines(&list, folder.WideFile("cam.dat")), S_OK);

    std::vector<std::uint8_t> expected;
    // Two of the three slices are camera splines, and the count covers just those.
    PutU32(expected, 2);
    PutRecord(expected, 0x30, 4, kF0, kF5, {kF0, kF05, kF05, kF1}, 1, 2,
              {{kF0, kF3, kF0, kF9}, {kF3, kF5, kF9, kF0}});
    // A disabled spline is still written, with 0 in its enabled byte, and set -1 is stored as
    // 0xFFFFFFFF.
    PutRecord(expected, 0x09, 4, kF0, kF5, {kF1, kF1, kF0, kF1}, 0, 0xFFFFFFFF,
              {{kF0, kF5, kF0, kF0}});
    // 4 + 73 + 57 = 134 bytes, which guards the hand-built layout before it is compared with the
    // file.
    EXPECT_EQ(expected.size(), 4u + (41 + 32) + (41 + 16));
    EXPECT_EQ(ReadBytes(folder.File("cam.dat")), expected);

    sSliceList none;
    // An empty list still gives a valid file: four zero bytes, the record count.
    ASSERT_EQ(saveCameraSplines(&none, folder.WideFile("none.dat")), S_OK);
    EXPECT_EQ(ReadBytes(folder.File("none.dat")), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Saving doesn't create missing folders; it fails.
    EXPECT_EQ(saveCameraSplines(&none, folder.WideFile("missing/folder/x.dat")), E_FAIL);
}

TEST(CameraSplines, ReadsHandBuiltBytesAndReplacesTheOldSplines) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, 3);
    // Stored start and end (9, 9) are not used: the slice spans its segments.
    PutRecord(bytes, 0x50, 1, kF9, kF9, {kF1, kF0, kF05, kF1}, 1, 7,
              {{kF1, kF2, kF5, kF3}, {kF2, kF5, kF3, kF1}});
    // The kind has no axis bit. The record is kept, but with a null target.
    PutRecord(bytes, 0x01, 4, kF0, kF0, {kF1, kF1, kF1, kF1}, 0, 7, {{kF0, kF1, kF0, kF1}});
    PutRecord(bytes, 0x90, 4, kF0, kF0, {kF1, kF1, kF1, kF1}, 2, 0xFFFFFFFF, {});
    WriteBytes(folder.File("in.dat"), bytes);

    sSliceList list;
    Camera camera;
    addEffectSlice(&list, nullptr, 0.0f, 1.0f);
    // These six must be gone after the load, while the ordinary slices on either side of them stay
    // in order.
    createCameraSplineSet(&list, camera.Targets(), 60.0f);
    addEffectSlice(&list, nullptr, 2.0f, 3.0f);
    ASSERT_EQ(loadCameraSplineFile(&list, folder.WideFile("in.dat"), camera.Targets()), S_OK);
    ASSERT_EQ(list.SliceCount(), 5); // the two ordinary slices, then the three records
    EXPECT_EQ(list.SliceAt(1)->m_startTime, 2.0f);
    const auto* y = FloatAt(list, 2);
    EXPECT_EQ(y->m_kindFlags, 0x50);
    EXPECT_EQ(y->m_mode, 1);
    // Start is the first segment's t0 (1) and end the last one's t1 (5), not the stored 9s.
    EXPECT_EQ(y->m_startTime, 1.0f);
    EXPECT_EQ(y->m_endTime, 5.0f);
    EXPECT_EQ(y->m_colour[2], 0.5f);
    EXPECT_TRUE(y->m_enabled);
    EXPECT_EQ(y->m_splineSet, 7);
    EXPECT_EQ(y->m_target, &camera.position[1]);
    EXPECT_EQ(y->m_list, &list);
    EXPECT_EQ(y->m_effect, nullptr);
    ASSERT_EQ(y->SegmentCount(), 2);
    EXPECT_EQ(y->SegmentAt(1).k0, 3.0f);
    const auto* rotationOnly = FloatAt(list, 3);
    EXPECT_EQ(rotationOnly->m_target, nullptr);
    EXPECT_FALSE(rotationOnly->m_enabled);
    const auto* empty = FloatAt(list, 4);
    // With no segment to span, the slice ends up with its start after its end, so no time lies
    // inside it.
    EXPECT_EQ(empty->m_startTime, 10000.0f);
    EXPECT_EQ(empty->m_endTime, 0.0f);
    EXPECT_TRUE(empty->m_enabled); // any non-zero byte
    EXPECT_EQ(empty->m_splineSet, -1);

    // Both fields get a value the file can't produce, so a write, or the lack of one, shows.
    camera.position[1] = -1.0f;
    camera.position[2] = -1.0f;
    // At 2 s the y spline is on the key shared by its two segments, whose value is 3.
    applySlices(&list, 2.0f);
    EXPECT_EQ(camera.position[1], 3.0f);
    EXPECT_EQ(camera.position[2], -1.0f); // no segments: never written
}

TEST(CameraSplines, SaveAndLoadRoundTrip) {
    TempFolder folder;
    sSliceList list;
    Camera camera;
    createCameraSplineSet(&list, camera.Targets(), 30.0f);
    for (int i = 0; i < 6; ++i) {
        auto* s = FloatAt(list, i);
        s->insertKey(10.0f, static_cast<float>(i));
        // This value goes into the saved bytes, yet the loaded slices must start at 0, their first
        // segment's t0.
        s->m_startTime = 2.0f; // stored but not used on loading
    }
    FloatAt(list, 4)->m_enabled = false;
    // Encoded before the loaded list is touched, as the reference for the last check.
    const std::vector<std::uint8_t> saved = encodeCameraSplines(&list);
    ASSERT_EQ(saveCameraSplines(&list, folder.WideFile("rt.dat")), S_OK);
    sSliceList loaded;
    addEffectSlice(&loaded, nullptr, 0.0f, 1.0f);
    ASSERT_EQ(loadCameraSplineFile(&loaded, folder.WideFile("rt.dat"), camera.Targets()), S_OK);
    ASSERT_EQ(loaded.SliceCount(), 7);
    for (int i = 0; i < 6; ++i) {
        const auto* a = FloatAt(list, i);
        const auto* b = FloatAt(loaded, i + 1);
        EXPECT_EQ(b->m_kindFlags, a->m_kindFlags);
        EXPECT_EQ(b->m_enabled, a->m_enabled);
        EXPECT_EQ(b->m_startTime, 0.0f);
        EXPECT_EQ(b->m_endTime, 30.0f);
        EXPECT_EQ(b->m_target, a->m_target);
        ASSERT_EQ(b->SegmentCount(), 2);
        EXPECT_EQ(b->SegmentAt(1).k0, static_cast<float>(i));
    }
    // Saving what was loaded gives the same bytes apart from the start times.
    for (int i = 0; i < 6; ++i)
        FloatAt(loaded, i + 1)->m_startTime = 2.0f;
    EXPECT_EQ(encodeCameraSplines(&loaded), saved);
}

// The file every bad-file case below is cut from or corrupts: two records.
std::vector<std::uint8_t> GoodFile() {
    // Offsets that the cases below rely on: record count at 0, first record at 4 with its segment
    // count at 41 and its segment from 45 to 60, second record at 61, end at 134.
    std::vector<std::uint8_t> b;
    PutU32(b, 2);
    PutRecord(b, 0x30, 4, kF0, kF5, {kF1, kF1, kF1, kF1}, 1, 0, {{kF0, kF5, kF1, kF2}});
    PutRecord(b, 0x50, 4, kF0, kF5, {kF1, kF1, kF1, kF1}, 1, 0,
              {{kF0, kF2, kF1, kF2}, {kF2, kF5, kF2, kF3}});
    return b;
}

void Patch(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v) {
    // Overwrites four bytes, lowest first as in the file. There is no bounds check, so offset + 4
    // must not exceed the size.
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CameraSplines, BadFilesLeaveTheListExactlyAsItWasAndAreLogged) {
    TempFolder folder;
    CapturedLog log(folder);
    std::vector<std::vector<std::uint8_t>> bad;
    const std::vector<std::uint8_t> good = GoodFile();
    // The cuts fall inside the record count (3), right after it (4), within the first record's
    // fixed part (20, 44), before its segment (45), one byte short of its end (60), between the
    // records (61) and inside the second one's segment count (100).
    for (std::size_t cut : {0u, 3u, 4u, 20u, 44u, 45u, 60u, 61u, 100u})
        bad.emplace_back(good.begin(), good.begin() + cut);
    bad.emplace_back(good.begin(), good.end() - 1);
    auto withCount = [&](std::size_t offset, std::uint32_t v) {
        // Works on a copy, so each case has exactly one wrong field.
        auto b = good;
        Patch(b, offset, v);
        bad.push_back(b);
    };
    withCount(0, 0xFFFFFFFF);  // negative record count
    withCount(0, 0x7FFFFFFF);  // more records than the file holds
    withCount(0, 3);           // one record more than stored
    withCount(41, 0xFFFFFFFF); // negative segment count
    withCount(41, 0x10000000); // more segments than the file holds
    // The extra segment swallows bytes 61 to 76, so the second record is read from 77. Its segment
    // count then falls on offset 114, the key value 2.0, which as an integer is 0x40000000: far
    // more segments than the file holds.
    withCount(41, 2);          // the first record claims the second's bytes
    // Floats that are not numbers: a segment's time and key, a colour, the stored start.
    withCount(45, 0x7FC00000); // NaN t0
    withCount(49, 0x7F800000); // infinite t1
    withCount(57, 0xFF800000); // key k1 of minus infinity
    withCount(20, 0x7FC00001); // NaN red
    withCount(12, 0x7F800000); // infinite start time

    Camera camera;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        sSliceList list;
        createCameraSplineSet(&list, camera.Targets(), 10.0f);
        // An extra key makes the old list differ from a freshly created set, so rebuilding default
        // splines after a failure wouldn't pass.
        FloatAt(list, 2)->insertKey(4.0f, 1.5f);
        const std::vector<std::uint8_t> before = encodeCameraSplines(&list);
        WriteBytes(folder.File("bad.dat"), bad[i]);
        EXPECT_EQ(loadCameraSplineFile(&list, folder.WideFile("bad.dat"), camera.Targets()), E_FAIL)
            << "case " << i;
        EXPECT_EQ(list.SliceCount(), 6) << "case " << i;
        // The encoding covers times, keys, colours, flags and set numbers, but not targets or
        // ordinary slices.
        EXPECT_EQ(encodeCameraSplines(&list), before) << "case " << i;
    }
    // Read once after the loop, so this shows that the message was logged, not that it was logged
    // for each case.
    const std::string text = log.Text();
    const std::string message = "Couldn't load camera splines from file: " + folder.File("bad.dat");
    EXPECT_NE(text.find(message), std::string::npos) << text;
    EXPECT_NE(text.find(" -- (Func CKFxTimeLine::loadCameraSplines on Line "), std::string::npos);

    // Trailing bytes after the last record are not read.
    auto longer = good;
    longer.push_back(0xAB);
    WriteBytes(folder.File("long.dat"), longer);
    sSliceList list;
    EXPECT_EQ(loadCameraSplineFile(&list, folder.WideFile("long.dat"), camera.Targets()), S_OK);
    EXPECT_EQ(list.SliceCount(), 2);
}

TEST(CameraSplines, MissingFileIsLoggedAndChangesNothing) {
    TempFolder folder;
    CapturedLog log(folder);
    sSliceList list;
    Camera camera;
    // Splines exist beforehand, so a loader that cleared the list before opening the file would be
    // caught.
    createCameraSplineSet(&list, camera.Targets(), 10.0f);
    EXPECT_EQ(loadCameraSplineFile(&list, folder.WideFile("absent.dat"), camera.Targets()), E_FAIL);
    EXPECT_EQ(list.SliceCount(), 6);
    EXPECT_NE(
        log.Text().find("Couldn't load camera splines from file: " + folder.File("absent.dat")),
        std::string::npos);
}

} // namespace
