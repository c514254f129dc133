// The timeline view's mapping, geometry and editing, on a window without a device: the view
// keeps its geometry itself, so every count and place can be read back without drawing.
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct sDemoState {
    std::int32_t playMode = kPlayModePlay;
    std::vector<float> seeks;
    std::vector<std::string> said;
};

// The view passes its owning demo back; the tests' demo is this record.
sDemoState* State(CKDemo* demo) {
    return reinterpret_cast<sDemoState*>(demo);
}
std::int32_t PlayModeOf(CKDemo* demo) {
    return State(demo)->playMode;
}
KResult SeekOf(CKDemo* demo, float seconds) {
    State(demo)->seeks.push_back(seconds);
    return S_OK;
}
void SayOf(CKDemo* demo, const CKWString& line) {
    State(demo)->said.push_back(line.ToUtf8());
}
std::int32_t BeatsPerMinuteOf(CKDemo*) {
    return 183;
}
const sTimeLineLink kLink{&PlayModeOf, &SeekOf, &SayOf, &BeatsPerMinuteOf};

using Keys = std::vector<std::pair<float, float>>;

class TimeLineView : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.m_width = 1000;
        m_window.m_height = 600;
        m_timeline.SetDemo(reinterpret_cast<CKDemo*>(&m_state));
        m_timeline.SetTimeLineLink(&kLink);
        m_timeline.SetSliceList(&m_list);
        m_timeline.SetLength(100.0f);
        ASSERT_EQ(m_timeline.Init(&m_window), S_OK);
        m_timeline.SetVisible(true);
    }

    // A camera spline through the keys, shown in the view; returns it.
    CKTimeLineSlice<float>* Show(const Keys& keys, std::int32_t set = -1, float* target = nullptr,
                                 std::int32_t kind = kSplinePosition | kSplinePositionX) {
        auto* slice = new CKTimeLineSlice<float>;
        initValueSlice(target, slice, &m_list, keys.front().first, keys.back().first,
                       keys[0].second, keys[1].second, kSliceModeCatmullRom);
        for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
            slice->SegmentAt(slice->SegmentCount() - 1).t1 = keys[i].first;
            slice->SegmentAt(slice->SegmentCount() - 1).k1 = keys[i].second;
            slice->AppendSegment(
                {keys[i].first, keys[i + 1].first, keys[i].second, keys[i + 1].second});
        }
        slice->m_kindFlags = kind;
        slice->m_splineSet = set;
        slice->m_colour[0] = 1.0f;
        slice->m_colour[1] = 0.5f;
        slice->m_colour[2] = 0.0f;
        slice->m_colour[3] = 1.0f;
        EXPECT_EQ(m_timeline.addSpline(m_list.SliceCount() - 1), S_OK);
        return slice;
    }
    static Keys KeysOf(const CKTimeLineSlice<float>& slice) {
        Keys keys;
        for (std::int32_t i = 0; i < slice.SegmentCount(); ++i)
            keys.emplace_back(slice.SegmentAt(i).t0, slice.SegmentAt(i).k0);
        const auto& last = slice.SegmentAt(slice.SegmentCount() - 1);
        keys.emplace_back(last.t1, last.k1);
        return keys;
    }
    void Frame(float t) { m_timeline.Update(&m_window, 0, nullptr, nullptr, 0, 16.0f, t); }
    const CKFxTimeLine::sScreenPoint& Point(std::int32_t i) { return m_timeline.m_screenPoints[i]; }
    const CKFxTimeLine::sViewSegment& Segment(std::int32_t k) { return m_timeline.ViewSegment(k); }

    sDemoState m_state;
    CKD3DWindow m_window{nullptr};
    sSliceList m_list;
    CKFxTimeLine m_timeline;
};

TEST_F(TimeLineView, HundredSecondsOverAThousandPixels) {
    EXPECT_EQ(m_timeline.m_top, 400.0f);
    EXPECT_EQ(m_timeline.m_bandWidth, 1000.0f);
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});
    Frame(25.0f);
    EXPECT_EQ(m_timeline.m_cursorX, 250.0f);
    EXPECT_EQ(m_timeline.m_horizontalScale, 10.0f);
    EXPECT_EQ(m_timeline.Mid(), 500.0f);
    ASSERT_EQ(m_timeline.m_screenPoints.GetCount(), 3);
    EXPECT_EQ(Point(1).x, 400.0f);
    // Larger values lie lower: 1 pixel per unit, then 4 after three notches without Shift.
    EXPECT_EQ(Point(1).y, 501.0f);
    for (int notch = 0; notch < 3; ++notch)
        m_timeline.OnMouseWheel(120, 10, 450, 0);
    m_timeline.OnMouseWheel(120, 10, 450, CKFxTimeLine::kKeyStateShift);
    Frame(25.0f);
    EXPECT_EQ(Point(1).y, 504.0f);
    EXPECT_EQ(Point(1).splineIndex, 0.0f);
    EXPECT_EQ(Point(1).keyIndex, 1.0f);
}

TEST_F(TimeLineView, AKeyIsPickedWithinThreePixels) {
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});
    Frame(0.0f);
    m_timeline.OnMouseDown(403, 501); // 3 pixels away
    EXPECT_EQ(m_timeline.m_selectedPoint, -1);
    m_timeline.OnMouseDown(400, 499); // 2 pixels away
    EXPECT_EQ(m_timeline.m_selectedPoint, 1);
    m_timeline.OnMouseDown(700, 500); // nothing there: the pick stays
    EXPECT_EQ(m_timeline.m_selectedPoint, 1);
    m_timeline.OnMouseUp(700, 500);
    EXPECT_EQ(m_timeline.m_selectedPoint, -1);
}

TEST_F(TimeLineView, PageUpAndDownSeekFromKeyToKey) {
    Show({{0.0f, 0.0f}, {20.0f, 1.0f}, {60.0f, 0.0f}});
    Show({{0.0f, 0.0f}, {30.0f, 1.0f}, {70.0f, 0.0f}});
    struct sCase {
        float cursor;
        int key;
        float expected;
    };
    for (const sCase& c : {sCase{25.0f, CKFxTimeLine::kKeyPageDown, 30.0f},
                           sCase{30.005f, CKFxTimeLine::kKeyPageDown, 60.0f},
                           sCase{65.0f, CKFxTimeLine::kKeyPageDown, 70.0f},
                           sCase{70.0f, CKFxTimeLine::kKeyPageDown, 100000.0f},
                           sCase{65.0f, CKFxTimeLine::kKeyPageUp, 30.0f},
                           sCase{30.0f, CKFxTimeLine::kKeyPageUp, 20.0f},
                           sCase{20.0f, CKFxTimeLine::kKeyPageUp, 0.0f}}) {
        m_state.seeks.clear();
        m_timeline.SetCursorTime(c.cursor);
        EXPECT_EQ(m_timeline.OnKeyUp(c.key), 0);
        EXPECT_EQ(m_timeline.GetCursorTime(), c.expected) << c.cursor;
        EXPECT_EQ(m_state.seeks, std::vector<float>{c.expected}) << c.cursor;
    }
}

TEST_F(TimeLineView, OutsideEditTheKeysAtTheCursorStay) {
    CKTimeLineSlice<float>* slice = Show({{0.0f, 1.0f}, {5.0f, 2.0f}, {9.0f, 4.0f}});
    const Keys before = KeysOf(*slice);
    for (std::int32_t mode : {kPlayModePlay, kPlayModePause}) {
        m_state.playMode = mode;
        for (float cursor : {5.0f, 7.0f}) {
            m_timeline.SetCursorTime(cursor);
            for (int key :
                 {CKFxTimeLine::kKeyInsert, CKFxTimeLine::kKeyDelete, CKFxTimeLine::kKeyHome})
                m_timeline.OnKeyUp(key);
        }
        EXPECT_EQ(KeysOf(*slice), before);
    }
    m_state.seeks.clear();
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyPageDown);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyPageUp);
    EXPECT_EQ(m_state.seeks, (std::vector<float>{9.0f, 5.0f}));
}

TEST_F(TimeLineView, InsertingAndDeletingKeysAtTheCursor) {
    m_state.playMode = kPlayModeEdit;
    CKTimeLineSlice<float>* slice = Show({{0.0f, 1.0f}, {5.0f, 2.0f}, {9.0f, 4.0f}});
    // Deleting the middle key joins its two segments.
    m_timeline.SetCursorTime(5.0005f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyDelete);
    EXPECT_EQ(KeysOf(*slice), (Keys{{0.0f, 1.0f}, {9.0f, 4.0f}}));
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints.GetCount(), 2);
    // The first key cannot go, nor can the last of a single segment.
    m_timeline.SetCursorTime(0.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyDelete);
    m_timeline.SetCursorTime(9.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyDelete);
    EXPECT_EQ(KeysOf(*slice), (Keys{{0.0f, 1.0f}, {9.0f, 4.0f}}));
    // An inserted key takes the value the curve had there, so the curve keeps its shape.
    const float value = slice->valueAt(3.0f);
    m_timeline.SetCursorTime(3.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert);
    EXPECT_EQ(KeysOf(*slice), (Keys{{0.0f, 1.0f}, {3.0f, value}, {9.0f, 4.0f}}));
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert); // a key is there already
    EXPECT_EQ(slice->SegmentCount(), 2);
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints.GetCount(), 3);
}

// Page Up and Down leave the music a sample off the key: Insert there adds no second key a hair
// after it, first, middle or last; a little further off it inserts one.
TEST_F(TimeLineView, InsertOnAKeysOwnTimeAddsNothing) {
    m_state.playMode = kPlayModeEdit;
    CKTimeLineSlice<float>* slice = Show({{0.0f, 1.0f}, {5.0f, 2.0f}, {9.0f, 4.0f}});
    const Keys keys = KeysOf(*slice);
    for (float cursor : {0.0f, 0.0004f, 5.0f, 5.000015f, 4.9995f, 8.9996f, 9.0f}) {
        m_timeline.SetCursorTime(cursor);
        m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert);
        EXPECT_EQ(KeysOf(*slice), keys) << cursor;
    }
    m_timeline.SetCursorTime(5.002f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert);
    EXPECT_EQ(slice->SegmentCount(), 3);
}

TEST_F(TimeLineView, KeysInsertedRightAfterAJumpBackKeepTheCurve) {
    m_state.playMode = kPlayModeEdit;
    float target = 0.0f;
    CKTimeLineSlice<float>* slice =
        Show({{0.0f, 1.0f}, {5.0f, 2.0f}, {9.0f, 4.0f}, {20.0f, 3.0f}, {30.0f, 0.0f}}, -1, &target);
    CKTimeLineSlice<float> copy;
    copy.m_mode = slice->m_mode;
    copy.m_startTime = slice->m_startTime;
    copy.m_endTime = slice->m_endTime;
    for (std::int32_t i = 0; i < slice->SegmentCount(); ++i)
        copy.AppendSegment(slice->SegmentAt(i));
    const float expected = copy.valueAt(2.0f);
    // The frame at 25 s leaves the search at the last segment.
    applySlices(&m_list, 25.0f);
    m_timeline.SetCursorTime(2.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert);
    ASSERT_EQ(slice->SegmentCount(), 5);
    EXPECT_EQ(slice->SegmentAt(0).k1, expected);
    EXPECT_EQ(slice->SegmentAt(1).k0, expected);
}

TEST_F(TimeLineView, DraggingKeysInEdit) {
    CKTimeLineSlice<float>* slice = Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {80.0f, 0.0f}});
    Frame(0.0f);
    // The last key, at x = 800.
    m_timeline.OnMouseDown(800, 500);
    ASSERT_EQ(m_timeline.m_selectedPoint, 2);
    m_timeline.OnMouseMove(900, 520); // not in EDIT: nothing moves
    EXPECT_EQ(KeysOf(*slice).back(), std::make_pair(80.0f, 0.0f));
    m_state.playMode = kPlayModeEdit;
    m_timeline.OnMouseMove(900, 520);
    EXPECT_EQ(KeysOf(*slice).back(), std::make_pair(90.0f, 20.0f));
    EXPECT_EQ(slice->m_endTime, 90.0f);
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints[2].time, 90.0f);
    // Left of the previous key only the value follows.
    m_timeline.OnMouseMove(300, 490);
    EXPECT_EQ(KeysOf(*slice).back(), std::make_pair(90.0f, -10.0f));
    EXPECT_EQ(slice->m_endTime, 90.0f);
    m_timeline.OnMouseUp(300, 490);
    // The middle key moves both segments' ends; the first key moves the slice's start.
    Frame(0.0f);
    m_timeline.OnMouseDown(400, 501);
    m_timeline.OnMouseMove(555, 505);
    EXPECT_EQ(KeysOf(*slice), (Keys{{0.0f, 0.0f}, {55.5f, 5.0f}, {90.0f, -10.0f}}));
    m_timeline.OnMouseUp(555, 505);
    Frame(0.0f);
    m_timeline.OnMouseDown(0, 500);
    m_timeline.OnMouseMove(120, 500);
    EXPECT_EQ(KeysOf(*slice).front(), std::make_pair(12.0f, 0.0f));
    EXPECT_EQ(slice->m_startTime, 12.0f);
}

TEST_F(TimeLineView, DraggedKeysSnapToOtherKeysNearby) {
    m_state.playMode = kPlayModeEdit;
    CKTimeLineSlice<float>* a = Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {80.0f, 0.0f}});
    Show({{0.0f, 0.0f}, {50.0f, 30.0f}, {100.0f, 0.0f}});
    Frame(0.0f);
    m_timeline.OnMouseDown(400, 501);
    // Within 10 pixels of the other spline's key at x = 500 the time becomes exactly its time.
    m_timeline.OnMouseMove(493, 510);
    EXPECT_EQ(KeysOf(*a)[1], std::make_pair(50.0f, 10.0f));
    m_timeline.OnMouseMove(489, 510);
    EXPECT_EQ(KeysOf(*a)[1], std::make_pair(48.9f, 10.0f));
    // Snapping onto a neighbour of its own slice would leave a segment without length: the
    // mouse's own time is taken instead.
    m_timeline.OnMouseMove(795, 510);
    EXPECT_EQ(KeysOf(*a)[1], std::make_pair(79.5f, 10.0f));
    Frame(0.0f);
    m_timeline.OnMouseMove(805, 512);
    EXPECT_EQ(KeysOf(*a)[1], std::make_pair(79.5f, 12.0f));
    m_timeline.OnMouseMove(800, 512);
    EXPECT_EQ(KeysOf(*a)[1], std::make_pair(79.5f, 12.0f));
}

TEST_F(TimeLineView, GeometryCountsAndColours) {
    m_timeline.SetVisible(false);
    Frame(10.0f);
    EXPECT_TRUE(Segment(CKFxTimeLine::kBackground).vertices.empty()); // hidden: nothing built
    m_timeline.SetVisible(true);
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});                // 3 keys, 100 samples
    CKTimeLineSlice<float>* off = Show({{0.0f, 2.0f}, {100.0f, 2.0f}}); // 2 keys, 50 samples
    off->m_enabled = false;
    m_timeline.rebuildSplinePoints();
    Frame(10.0f);

    const auto& bg = Segment(CKFxTimeLine::kBackground);
    ASSERT_EQ(bg.vertices.size(), 8u);
    EXPECT_EQ(bg.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(bg.primitiveCount, 4);
    EXPECT_EQ(bg.vertices[3].x, 1000.0f);
    EXPECT_EQ(bg.vertices[3].y, 600.0f);
    EXPECT_EQ(bg.vertices[0].y, 400.0f);
    EXPECT_EQ(bg.vertices[0].color, 0xB4000000u);
    EXPECT_EQ(bg.vertices[4].color, 0u); // no pick: an invisible highlight

    const auto& curves = Segment(CKFxTimeLine::kSplines);
    ASSERT_EQ(curves.vertices.size(), 150u);
    EXPECT_EQ(curves.primitiveCount, 99 + 49);
    EXPECT_EQ(curves.vertices[0].color, 0xFFFF7F00u);
    EXPECT_EQ(curves.vertices[100].color, 0xFF646464u);
    // Sample j of a pair lies at j / 50 of it; the end of the pair is the next pair's start.
    EXPECT_FLOAT_EQ(curves.vertices[25].x, 200.0f);
    EXPECT_FLOAT_EQ(curves.vertices[50].x, 400.0f);
    EXPECT_FLOAT_EQ(curves.vertices[50].y, 501.0f);
    EXPECT_FLOAT_EQ(curves.vertices[149].x, 980.0f);
    EXPECT_EQ(curves.indices[2 * 99], 100u); // the second curve is not joined to the first

    const auto& misc = Segment(CKFxTimeLine::kMiscBG);
    ASSERT_EQ(misc.vertices.size(), 6u);
    EXPECT_EQ(misc.primitiveCount, 3);
    EXPECT_EQ(misc.vertices[1].x, 1000.0f);
    EXPECT_EQ(misc.vertices[1].color, 0xFFC8C8C8u);
    EXPECT_FLOAT_EQ(misc.vertices[2].y, 500.0f - 3.1415927f);
    EXPECT_FLOAT_EQ(misc.vertices[4].y, 500.0f + 3.1415927f);
    EXPECT_EQ(misc.vertices[4].color, 0xFF646464u);

    const auto& fg = Segment(CKFxTimeLine::kMiscFG);
    ASSERT_EQ(fg.vertices.size(), 4u * 5u + 2u);
    EXPECT_EQ(fg.primitiveCount, 4 * 5 + 1);
    EXPECT_EQ(fg.vertices[4].x, 397.0f); // the second key's square
    EXPECT_EQ(fg.vertices[7].y, 504.0f);
    EXPECT_EQ(fg.vertices[4].color, 0xFFFF0000u);
    EXPECT_EQ(fg.vertices[20].x, 100.0f); // the cursor
    EXPECT_EQ(fg.vertices[20].y, 400.0f);
    EXPECT_EQ(fg.vertices[21].y, 600.0f);
    EXPECT_EQ(fg.vertices[21].color, 0xFFFFFFFFu);

    // A picked key lights the stretch up to the next key, the last key the one before it.
    m_timeline.OnMouseDown(400, 501);
    Frame(10.0f);
    EXPECT_EQ(bg.vertices[4].x, 400.0f);
    EXPECT_EQ(bg.vertices[5].x, 1000.0f);
    EXPECT_EQ(bg.vertices[6].color, 0x96646464u);
    m_timeline.OnMouseUp(0, 0);
    m_timeline.OnMouseDown(1000, 500);
    Frame(10.0f);
    EXPECT_EQ(bg.vertices[4].x, 1000.0f);
    EXPECT_EQ(bg.vertices[5].x, 400.0f);
}

TEST_F(TimeLineView, TextsOfTheCursorTimeAndTheMode) {
    struct sCase {
        float time;
        const char* text;
    };
    for (const sCase& c :
         {sCase{123.456f, "123.4"}, sCase{12.5f, "12.5"}, sCase{3.0f, "3"}, sCase{0.0f, "0"}}) {
        Frame(c.time);
        EXPECT_EQ(m_timeline.CursorTimeText().ToUtf8(), c.text);
    }
    EXPECT_EQ(CKWString(m_timeline.ModeName()).ToUtf8(), "PLAY");
    EXPECT_EQ(m_timeline.ModeColour(), 0xFF00FF00u);
    m_state.playMode = kPlayModePause;
    EXPECT_EQ(CKWString(m_timeline.ModeName()).ToUtf8(), "PAUSE");
    EXPECT_EQ(m_timeline.ModeColour(), 0xFFFFFF00u);
    m_state.playMode = kPlayModeEdit;
    EXPECT_EQ(CKWString(m_timeline.ModeName()).ToUtf8(), "EDIT");
    EXPECT_EQ(m_timeline.ModeColour(), 0xFFFFFF00u);
}

TEST_F(TimeLineView, InEditTheKeyAtTheCursorFollowsTheCamera) {
    CKCamera camera;
    const sCameraTargets targets = CKFxTimeLine::CameraTargets(&camera);
    createCameraSplineSet(&m_list, targets, 100.0f);
    createCameraSplineSet(&m_list, targets, 100.0f);
    ASSERT_EQ(m_timeline.addSplineSet(0), S_OK);
    ASSERT_EQ(m_timeline.addSplineSet(1), S_OK);
    m_timeline.disableSpline(1); // set 0's ry
    m_state.playMode = kPlayModeEdit;
    m_timeline.SetCursorTime(50.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyInsert);
    auto slice = [&](std::int32_t i) {
        return static_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(i));
    };
    ASSERT_EQ(slice(0)->SegmentCount(), 2);

    camera.m_position = {1.0f, 2.0f, 3.0f};
    camera.m_rotation = {0.1f, 0.2f, 0.3f};
    // Arriving on the key puts the camera there; flying it from there keys it.
    Frame(50.0f);
    EXPECT_EQ(slice(3)->SegmentAt(1).k0, 0.0f);
    EXPECT_EQ(camera.m_position.x, 0.0f);
    camera.m_position = {1.0f, 2.0f, 3.0f};
    camera.m_rotation = {0.1f, 0.2f, 0.3f};
    Frame(50.0f);
    // Set 0 is rx ry rz x y z: every enabled one keys the camera at 50 s; set 1 is keyed as well.
    EXPECT_EQ(slice(0)->SegmentAt(1).k0, 0.1f);
    EXPECT_EQ(slice(0)->SegmentAt(0).k1, 0.1f);
    EXPECT_EQ(slice(1)->SegmentAt(1).k0, 0.0f); // disabled
    EXPECT_EQ(slice(5)->SegmentAt(1).k0, 3.0f);
    EXPECT_EQ(slice(9)->SegmentAt(1).k0, 1.0f);
    EXPECT_EQ(m_timeline.GetSplines()[3].keyPoints[1].value, 1.0f);
    // Off the key nothing is recorded; outside EDIT neither.
    camera.m_position.x = 7.0f;
    Frame(60.0f);
    m_state.playMode = kPlayModePause;
    Frame(50.0f);
    EXPECT_EQ(slice(3)->SegmentAt(1).k0, 1.0f);
    // Home zeroes the targets and the keys, in EDIT only.
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyHome);
    EXPECT_EQ(camera.m_position.x, 7.0f);
    m_state.playMode = kPlayModeEdit;
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyHome);
    EXPECT_EQ(camera.m_position.x, 0.0f);
    EXPECT_EQ(slice(3)->SegmentAt(1).k0, 0.0f);
    EXPECT_EQ(slice(0)->SegmentAt(0).k1, 0.0f);
}

TEST_F(TimeLineView, SeekingOntoAKeyInEditKeepsIt) {
    CKCamera camera;
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&camera), 100.0f);
    ASSERT_EQ(m_timeline.addSplineSet(0), S_OK);
    auto x = static_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(3));
    x->insertKey(10.0f, 1.0f);
    x->insertKey(20.0f, 4.0f);
    m_timeline.rebuildSplinePoints();
    m_state.playMode = kPlayModeEdit;
    // The camera sits on the key at 20 s; Page Up goes to 10 s.
    camera.m_position.x = 4.0f;
    Frame(20.0f);
    Frame(20.0f);
    m_timeline.OnKeyUp(CKFxTimeLine::kKeyPageUp);
    ASSERT_EQ(m_state.seeks, std::vector<float>{10.0f});
    Frame(10.0f);
    EXPECT_EQ(x->SegmentAt(1).k0, 1.0f);
    EXPECT_EQ(camera.m_position.x, 1.0f);
    // The slice list, after the jump back, writes the key's own value at once.
    applySlices(&m_list, 10.0f);
    EXPECT_EQ(camera.m_position.x, 1.0f);
    Frame(10.0f);
    EXPECT_EQ(x->SegmentAt(1).k0, 1.0f);
    camera.m_position.x = 1.5f; // flown
    Frame(10.0f);
    EXPECT_EQ(x->SegmentAt(1).k0, 1.5f);
    EXPECT_EQ(x->SegmentAt(2).k0, 4.0f);
}

// F6 and F9 answer in the console, a failure with its reason; a camera spline file by the same
// name is told apart.
TEST_F(TimeLineView, TheKeyPointKeysSayWhatTheyDid) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("kvt_keypoints_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});
    Show({{0.0f, 0.0f}, {100.0f, 2.0f}}, -1, nullptr, kSplinePosition | kSplinePositionY);
    const struct {
        const char* setUp;
        int key;
        std::string said;
    } cases[] = {
        {"", CKFxTimeLine::kKeyF6, "-- Key points of 2 splines saved to camera.dat"},
        {"", CKFxTimeLine::kKeyF9, "-- Key points of 2 splines loaded from camera.dat"},
        {"remove", CKFxTimeLine::kKeyF9,
         "-- Couldn't load the key points from camera.dat: No such file or directory"},
        {"camera", CKFxTimeLine::kKeyF9,
         "-- Couldn't load the key points from camera.dat: it is a camera spline file (timeline "
         "load camera.dat reads it); nothing changed"},
        {"garbage", CKFxTimeLine::kKeyF9,
         "-- Couldn't load the key points from camera.dat: not a whole key point file; nothing "
         "changed"},
        {"folder", CKFxTimeLine::kKeyF6,
         "-- Couldn't save the key points to camera.dat: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        fs::remove_all("camera.dat");
        if (std::string(c.setUp) == "camera") {
            // A relative name would be taken beside the executable.
            ASSERT_EQ(
                saveCameraSplines(&m_list, CKWString::FromUtf8((folder / "camera.dat").string())),
                S_OK);
        } else if (std::string(c.setUp) == "garbage") {
            std::ofstream("camera.dat") << "\x07";
        } else if (std::string(c.setUp) == "folder") {
            fs::create_directories("camera.dat/inside");
        } else if (std::string(c.setUp).empty() && c.key == CKFxTimeLine::kKeyF9) {
            ASSERT_EQ(m_timeline.saveKeyPoints(), S_OK);
        }
        m_state.said.clear();
        m_timeline.OnKeyUp(c.key);
        EXPECT_EQ(m_state.said, std::vector<std::string>{c.said});
        EXPECT_EQ(m_timeline.GetSplines().GetCount(), 2);
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}

// Control and the wheel zoom the time axis around the pointer, within the music; the view
// follows a cursor that plays or seeks out of it, not one that stands still.
TEST_F(TimeLineView, ControlAndTheWheelZoomAroundThePointer) {
    constexpr int kControl = CKFxTimeLine::kKeyStateControl;
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});
    Frame(20.0f);
    const struct {
        int delta;
        int x;
        float zoom;
        float left;
    } steps[] = {
        {120, 400, 1.25f, -100.0f},     // 40 s stays under the pointer
        {120, 400, 1.5625f, -225.0f},   //
        {-240, 400, 1.0f, 0.0f},        // no further out than the whole music
        {120, 1000, 1.25f, -250.0f},    // the end stays at the band's end
        {-120, 0, 1.0f, 0.0f},          //
        {120 * 7, 0, 4.7683716f, 0.0f}, // 0 s stays at the band's start
    };
    for (const auto& step : steps) {
        m_timeline.OnMouseWheel(step.delta, step.x, 500, kControl);
        EXPECT_FLOAT_EQ(m_timeline.m_zoom, step.zoom) << step.delta << " at " << step.x;
        EXPECT_FLOAT_EQ(m_timeline.m_left, step.left) << step.delta << " at " << step.x;
    }
    EXPECT_EQ(m_timeline.m_verticalScale, 1.0f);
    Frame(20.0f);
    const float scale = 10.0f * 4.7683716f;
    EXPECT_FLOAT_EQ(Point(1).x, 40.0f * scale);
    EXPECT_FLOAT_EQ(m_timeline.m_cursorX, 20.0f * scale);
    // The centre line covers the band, not the whole zoomed axis.
    EXPECT_EQ(Segment(CKFxTimeLine::kMiscBG).vertices[0].x, 0.0f);
    EXPECT_EQ(Segment(CKFxTimeLine::kMiscBG).vertices[1].x, 1000.0f);
    // Played on past the band's end, the cursor brings the band with it, to its middle.
    Frame(60.0f);
    EXPECT_FLOAT_EQ(m_timeline.m_cursorX, 500.0f);
    // Zoomed elsewhere with the music standing still, the view stays where it was zoomed.
    m_timeline.OnMouseWheel(-120 * 7, 500, 500, kControl);
    m_timeline.OnMouseWheel(120 * 7, 0, 500, kControl);
    Frame(60.0f);
    EXPECT_FLOAT_EQ(m_timeline.m_left, 0.0f);
    // A drag in the zoomed band takes its time from the zoomed axis.
    m_state.playMode = kPlayModeEdit;
    m_timeline.OnMouseDown(static_cast<int>(Point(1).x), static_cast<int>(Point(1).y));
    m_timeline.OnMouseMove(static_cast<int>(45.0f * scale), 501);
    EXPECT_NEAR(m_timeline.GetSplines()[0].keyPoints[1].time, 45.0f, 1.0f / scale);
}

// The key under the pointer, or the one being dragged, is read out: axis, time, beat, value.
TEST_F(TimeLineView, TheKeyUnderThePointerIsReadOut) {
    Show({{0.0f, 0.0f}, {40.0f, 1.5f}, {100.0f, 0.0f}});
    Show({{0.0f, -5.0f}, {100.0f, 4.25f}}, -1, nullptr, kSplineRotation | kSplineRotationZ);
    Frame(20.0f);
    const struct {
        int x, y;
        std::int32_t point;
        const char* readout;
    } cases[] = {
        {403, 502, 1, "x  40.00 s  beat 122.00  1.500"},
        {1000, 503, 4, "rz  100.00 s  beat 305.00  4.250"}, // the nearest of two
        {1000, 501, 2, "x  100.00 s  beat 305.00  0.000"},
        {406, 502, -1, ""},
        {700, 500, -1, ""},
    };
    for (const auto& c : cases) {
        m_timeline.SetPointer(c.x, c.y);
        EXPECT_EQ(m_timeline.ReadoutPoint(), c.point) << c.x << ", " << c.y;
        EXPECT_EQ(m_timeline.KeyReadout(c.point).ToUtf8(), c.readout);
    }
    m_timeline.OnMouseDown(0, 495);
    EXPECT_EQ(m_timeline.ReadoutPoint(), 3);
}

// At 1920x1080 the band, its keys and how near a click must be grow by half.
TEST_F(TimeLineView, AtTenEightyTheBandAndItsKeysAreHalfAgainAsLarge) {
    m_window.m_width = 1920;
    m_window.m_height = 1080;
    ASSERT_EQ(m_timeline.Init(&m_window), S_OK);
    EXPECT_EQ(m_timeline.m_bandHeight, 300.0f);
    EXPECT_EQ(m_timeline.m_top, 780.0f);
    Show({{0.0f, 0.0f}, {50.0f, 0.0f}, {100.0f, 0.0f}});
    Frame(0.0f);
    ASSERT_EQ(m_timeline.Mid(), 930.0f);
    const auto& box = Segment(CKFxTimeLine::kMiscFG).vertices;
    EXPECT_FLOAT_EQ(box[4].x, 960.0f - 4.5f);
    EXPECT_EQ(box[7].y, 930.0f + 4.5f);
    m_timeline.OnMouseDown(964, 930); // 4 pixels off: inside 4.5
    EXPECT_EQ(m_timeline.m_selectedPoint, 1);
}

TEST_F(TimeLineView, WithoutALengthTheViewHasNoTimeAxis) {
    Show({{0.0f, 0.0f}, {40.0f, 1.0f}, {100.0f, 0.0f}});
    m_timeline.SetLength(0.0f);
    Frame(5.0f);
    EXPECT_EQ(m_timeline.m_cursorX, 0.0f);
    EXPECT_EQ(m_timeline.m_horizontalScale, 0.0f);
    for (const auto& v : Segment(CKFxTimeLine::kSplines).vertices)
        ASSERT_TRUE(std::isfinite(v.x));
    m_state.playMode = kPlayModeEdit;
    m_timeline.OnMouseDown(0, 501); // every key is at x = 0: the first one is picked
    m_timeline.OnMouseMove(50, 502);
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints[0].time, 0.0f);
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints[0].value, 2.0f);
}

} // namespace
