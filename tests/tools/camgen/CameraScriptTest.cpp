// The camera path source: what it accepts, the splines it makes, and the source it writes back.
#include "tools/camgen/CameraScript.h"

#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using CameraScript::BeatToSeconds;
using CameraScript::DegreesToRadians;

// The list hands out slices without their value type, so the cast is needed to reach the float
// segments. It gives null for a slice of another value type, and the tests below use the result
// unchecked, relying on BuildSplines to make float slices.
const CKTimeLineSlice<float>* SliceOf(const sSliceList& list, std::int32_t i) {
    return dynamic_cast<const CKTimeLineSlice<float>*>(list.SliceAt(i));
}

// Parse must return false and its message must contain the given fragment, so the wording around
// it may change freely. Equal beats (8, 8) are refused like falling ones (8, 4), and "nan" is
// refused although C's own number reading takes it. A dash counts as no key: with x given at beat
// 0 and dashed at beat 8, x has one key, too few for a spline.
TEST(CameraScriptTest, RefusesFaultySourceNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 0 0 0 0 0 0\n", "line 1: keys belong to a set"},
        {"set 0\n0 0 0 0 0 0\n", "line 2: a key is a beat and six values"},
        {"set 0\n0 0 0 0 0 0 0\n", "needs at least two keys of x"},
        {"set 0\n0 1 2 3 4 5 6\n8 1 2 3 4 5 x\n", "line 3: 'x' is not a value of rz"},
        {"set 0\n0 1 2 3 4 5 6\n8 1 2 3 4 5 nan\n", "line 3: 'nan' is not a value of rz"},
        {"set 0\n8 1 2 3 4 5 6\n8 1 2 3 4 5 6\n", "line 3: beats must increase"},
        {"set 0\n8 1 2 3 4 5 6\n4 1 2 3 4 5 6\n", "line 3: beats must increase"},
        {"set 0\n-1 1 2 3 4 5 6\n", "line 2: beat -1 lies outside"},
        {"set 0\n0 1 2 3 4 5 6\n40000 1 2 3 4 5 6\n", "line 3: beat 40000 lies outside"},
        {"set 0\n0 1 2 3 4 5 6\n8 - 2 3 4 5 6\n", "needs at least two keys of x"},
        {"set 0\n0 1 2 3 4 5 6\n8 1 2 3 4 5 6\nset 0\n", "line 4: set 0 is given twice"},
        {"set -1\n", "line 1: set takes a whole number"},
        {"set 1.5\n", "line 1: set takes a whole number"},
        {"set 0\n", "set 0 has no keys"},
        {"set 0\n0 1 2 3 4 5 6\n8 1 2 3 4 5 6\ntempo 120\n", "line 4: the tempo comes before"},
        {"tempo 0\n", "line 1: tempo takes one number"},
        {"# nothing but a comment\n", "no set of keys"},
    };
    for (const auto& c : cases) {
        CameraScript::Script script;
        std::string error;
        EXPECT_FALSE(CameraScript::Parse(c.text, &script, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// The source columns run x, y, z, rx, ry, rz, but the built list holds the angles first: slices 0
// to 2 are rx, ry, rz and slices 3 to 5 are x, y, z.
TEST(CameraScriptTest, KeysBecomeOneCatmullRomSliceAnAxisInTheSetOrder) {
    const char* text = "# a comment\n"
                       "tempo 120\n"
                       "set 3 a title of several words\n"
                       "  0   1  2  3    0  90 -  # trailing comment\n"
                       "  2   4  5  6   45   -  10\n"
                       "  3   7  8  9   90 180  20\n";
    CameraScript::Script script;
    std::string error;
    ASSERT_TRUE(CameraScript::Parse(text, &script, &error)) << error;
    ASSERT_EQ(script.shots.size(), 1u);
    EXPECT_EQ(script.shots[0].title, "a title of several words");
    sSliceList list;
    CameraScript::BuildSplines(script, &list);
    ASSERT_EQ(list.SliceCount(), 6);
    for (std::int32_t k = 0; k < 6; ++k) {
        const CKTimeLineSlice<float>* slice = SliceOf(list, k);
        EXPECT_EQ(slice->m_kindFlags, kCameraSplineKinds[k].kindFlags);
        EXPECT_EQ(slice->m_mode, kSliceModeCatmullRom);
        // The slice carries the number written after "set", not the shot's index, which is 0 here.
        EXPECT_EQ(slice->m_splineSet, 3);
        EXPECT_EQ(slice->m_colour[1], kCameraSplineKinds[k].colour[1]);
    }
    // x (slice 3): keys at 0, 1 and 1.5 seconds at 120 beats a minute.
    const CKTimeLineSlice<float>* x = SliceOf(list, 3);
    // Three keys make two segments, each holding its end times and end values. Beat 3 at 120 beats
    // a minute is 3 * 60 / 120 = 1.5 seconds; these times are exact in binary, so plain equality
    // holds.
    ASSERT_EQ(x->SegmentCount(), 2);
    EXPECT_EQ(x->m_startTime, 0.0f);
    EXPECT_EQ(x->m_endTime, 1.5f);
    EXPECT_EQ(x->SegmentAt(0).t1, 1.0f);
    EXPECT_EQ(x->SegmentAt(0).k1, 4.0f);
    EXPECT_EQ(x->SegmentAt(1).k1, 7.0f);
    // ry (slice 1) has no key at beat 2; rz (slice 2) none at beat 0, so it starts later.
    const CKTimeLineSlice<float>* ry = SliceOf(list, 1);
    // The dash at beat 2 joins the keys at beats 0 and 3 into a single segment, from 90 to 180
    // degrees, stored as radians.
    ASSERT_EQ(ry->SegmentCount(), 1);
    EXPECT_FLOAT_EQ(ry->SegmentAt(0).k0, 1.5707964f);
    EXPECT_FLOAT_EQ(ry->SegmentAt(0).k1, 3.1415927f);
    const CKTimeLineSlice<float>* rz = SliceOf(list, 2);
    EXPECT_EQ(rz->m_startTime, 1.0f);
    EXPECT_FLOAT_EQ(rz->SegmentAt(0).k0, DegreesToRadians(10.0));
}

// A round trip: parse, build, write, parse again, rebuild. The value 1.0000001 is the next float
// above 1, so writing too few digits would lose it, and 33.333 degrees has to survive the way
// through radians and back.
TEST(CameraScriptTest, WritesBackSourceThatBuildsTheSameSplines) {
    const char* text = "set 0\n"
                       "0 0.1 0.2 -8 1 2 3\n"
                       "7.25 - 0.4 -7 - 2.5 -\n"
                       "16 0.3 0.6 -6 3 4 5\n"
                       "set 2\n"
                       "160 1 2 3 0 0 0\n"
                       "256.5 1.0000001 2 3 0 33.333 0\n";
    CameraScript::Script script;
    std::string error;
    ASSERT_TRUE(CameraScript::Parse(text, &script, &error)) << error;
    sSliceList list;
    CameraScript::BuildSplines(script, &list);
    std::string written;
    ASSERT_TRUE(CameraScript::Write(&list, 183.0, &written, &error)) << error;
    // A missing key must come back as a dash, not as an interpolated value. Finding 7.25 also
    // shows that the seconds were turned back into the beat the source gave.
    EXPECT_NE(written.find("7.25         -       0.4"), std::string::npos) << written;
    CameraScript::Script again;
    ASSERT_TRUE(CameraScript::Parse(written, &again, &error)) << error << "\n" << written;
    sSliceList rebuilt;
    CameraScript::BuildSplines(again, &rebuilt);
    // The encoded splines are compared, not the text, since the written source may be laid out
    // differently from the original.
    EXPECT_EQ(encodeCameraSplines(&rebuilt), encodeCameraSplines(&list)) << written;
}

// Each case spoils one aspect of a list that Write has just accepted, so the refusal can be put
// down to that change.
TEST(CameraScriptTest, WillNotWriteWhatTheSourceCannotSay) {
    const char* text = "set 0\n0 1 2 3 4 5 6\n8 1 2 3 4 5 6\n";
    const struct {
        const char* what;
        void (*change)(sSliceList*);
        const char* error;
    } cases[] = {
        {"disabled", [](sSliceList* l) { l->SliceAt(0)->m_enabled = false; }, "disabled"},
        {"linear", [](sSliceList* l) { l->SliceAt(4)->m_mode = kSliceModeLinear; }, "mode 1"},
        {"recoloured", [](sSliceList* l) { l->SliceAt(2)->m_colour[0] = 0.5f; }, "colour"},
        {"outside a set", [](sSliceList* l) { l->SliceAt(5)->m_splineSet = -1; }, "no spline set"},
        {"a kind twice",
         [](sSliceList* l) {
             // Slice 5 is z and takes on the kind of y, which slice 4 already has. The colour
             // changes with it, because a colour that does not fit the kind is an error of its
             // own.
             l->SliceAt(5)->m_kindFlags = kSplinePosition | kSplinePositionY;
             l->SliceAt(5)->m_colour[0] = 0.0f;
         },
         "two splines of y"},
        {"a gap",
         [](sSliceList* l) {
             // The new key splits x at 1 second; moving the second segment's start to 1.5 leaves
             // half a second that no segment covers.
             auto* s = static_cast<CKTimeLineSlice<float>*>(l->SliceAt(3));
             s->insertKey(1.0f, 2.0f);
             s->SegmentAt(1).t0 = 1.5f;
         },
         "do not follow"},
        {"past the last second",
         [](sSliceList* l) {
             for (std::int32_t i = 0; i < 6; ++i) {
                 auto* s = static_cast<CKTimeLineSlice<float>*>(l->SliceAt(i));
                 // At 183 beats a minute, 10000 seconds is beat 30500.
                 s->SegmentAt(0).t1 = 10000.0f;
             }
         },
         "outside the music's time"},
        {"before the first second",
         [](sSliceList* l) {
             for (std::int32_t i = 0; i < 6; ++i)
                 static_cast<CKTimeLineSlice<float>*>(l->SliceAt(i))->SegmentAt(0).t0 = -1.0f;
         },
         "outside the music's time"},
        {"a huge value",
         [](sSliceList* l) {
             static_cast<CKTimeLineSlice<float>*>(l->SliceAt(3))->SegmentAt(0).k1 = 2.0e6f;
         },
         "beyond 1e6"},
        {"a huge angle",
         [](sSliceList* l) {
             // Angles are held in radians but limited in degrees: 20000 radians is about 1.15
             // million degrees.
             static_cast<CKTimeLineSlice<float>*>(l->SliceAt(0))->SegmentAt(0).k0 = 2.0e4f;
         },
         "beyond 1e6 degrees"},
        {"no splines",
         [](sSliceList* l) {
             // The count is read afresh on each pass, as each removal from the end shortens the
             // list.
             while (l->SliceCount() > 0)
                 l->RemoveSliceAt(l->SliceCount() - 1);
         },
         "no camera spline set"},
    };
    for (const auto& c : cases) {
        CameraScript::Script script;
        std::string error, written;
        ASSERT_TRUE(CameraScript::Parse(text, &script, &error));
        sSliceList list;
        CameraScript::BuildSplines(script, &list);
        // Writing the unchanged list first proves that the starting point is valid.
        ASSERT_TRUE(CameraScript::Write(&list, 183.0, &written, &error));
        c.change(&list);
        EXPECT_FALSE(CameraScript::Write(&list, 183.0, &written, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << " gave: " << error;
    }
}

TEST(CameraScriptTest, BeatsAndDegreesAreStoredAsTheSequenceWritesThem) {
    // Exact equality asks for the sum to be done in double and rounded to float once; rounding
    // earlier could change the last bit.
    EXPECT_EQ(BeatToSeconds(160.0, 183.0), static_cast<float>(160.0 * 60.0 / 183.0));
    EXPECT_NEAR(BeatToSeconds(160.0, 183.0), 52.459f, 0.001f);
    EXPECT_EQ(DegreesToRadians(180.0), 3.1415927f);
}

} // namespace
