// The sequence as data: which objects are on at a table of times, in drawing order, and what the
// animated variables hold at given times, against values worked out here from the script's beats,
// keys and interpolation modes.
#include "ProductionFixture.h"

#include "Generic/CKWString.h"
#include "Timeline/CKTimeLineSlice.h"

#include <cmath>
#include <string>

using Production::ActiveAt;
using Production::ApplyAt;
using Production::Beat;

namespace {

constexpr float kPi = 3.1415927f;

// Builds an expected drawing order.
class Order {
public:
    Order& operator<<(CKFx* object) {
        m_objects.push_back(object);
        return *this;
    }
    template <typename T>
    Order& All(CKArray<std::unique_ptr<T>>& objects, std::int32_t first = 0,
               std::int32_t last = -1) {
        if (last < 0) {
            last = objects.GetCount() - 1;
        }
        for (std::int32_t i = first; i <= last; ++i) {
            m_objects.push_back(objects[i].get());
        }
        return *this;
    }
    const std::vector<CKFx*>& Objects() const { return m_objects; }

private:
    std::vector<CKFx*> m_objects;
};

float CosineEase(float k0, float k1, float u) {
    const float f = (1.0f - std::cos(u * kPi)) * 0.5f;
    return k0 * (1.0f - f) + k1 * f;
}

float U(float t, float t0, float t1) {
    return (t - t0) / (t1 - t0);
}

class KVTDemoScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo = Production::Demo();
        ASSERT_NE(demo, nullptr);
        ASSERT_NE(demo->m_cubeVolumeB, nullptr);
        length = demo->m_music->GetLength();
    }
    CKKVTDemo* demo = nullptr;
    float length = 0.0f;
};

TEST_F(KVTDemoScriptTest, At40SecondsTheFirstPartDrawsInScriptOrder) {
    CKKVTDemo& d = *demo;
    Order expected;
    expected << d.m_lights.get() << d.m_fibreOverlay2.get() << d.m_titleTag.get()
             << d.m_particlesA.get();
    expected.All(d.m_flowersA).All(d.m_flowersB).All(d.m_linesA);
    expected << d.m_particleCloudA.get()
             << d.m_fibreOverlay1.get()
             // Its slice covers the whole music; at 40 s its alpha is 0, so it draws nothing.
             << d.m_blackOverlayB.get();
    EXPECT_EQ(ActiveAt(d, 40.0f), expected.Objects());
}

TEST_F(KVTDemoScriptTest, ActiveObjectsAtATableOfTimes) {
    CKKVTDemo& d = *demo;
    struct sCase {
        const char* when;
        float t;
        Order order;
    };
    std::vector<sCase> cases;

    cases.push_back({"start", 0.0f, {}});
    cases.back().order << d.m_lights.get() << d.m_fibreOverlay2.get() << d.m_particlesA.get();
    cases.back().order.All(d.m_flowersA).All(d.m_linesA);
    cases.back().order << d.m_fibreOverlay1.get() << d.m_blackOverlayB.get();

    // b 183.3: flowers B and C with 160 + i <= 183 have started.
    cases.push_back({"city", 60.1f, {}});
    cases.back().order << d.m_lights.get() << d.m_cityOverlay.get() << d.m_particleCloudA.get()
                       << d.m_particleCloudB.get();
    cases.back().order.All(d.m_flowersB, 0, 23).All(d.m_flowersC, 0, 23);
    cases.back().order << d.m_grungeOverlay1.get() << d.m_fibreOverlay3.get()
                       << d.m_blackOverlayB.get();

    // b 283.7: the first black stretch, before greeble B joins.
    cases.push_back({"greeble A", 93.0f, {}});
    cases.back().order << d.m_lights.get() << d.m_fibreOverlay2.get() << d.m_greebleA.get()
                       << d.m_grungeOverlay2.get() << d.m_blackOverlayA.get()
                       << d.m_blackOverlayB.get() << d.m_letterbox.get();

    // b 305.
    cases.push_back({"both greebles", 100.0f, {}});
    cases.back().order << d.m_lights.get() << d.m_fibreOverlay2.get() << d.m_greebleA.get()
                       << d.m_greebleB.get() << d.m_grungeOverlay2.get() << d.m_blackOverlayB.get()
                       << d.m_letterbox.get();

    // b 366.
    cases.push_back({"cube volume", 120.0f, {}});
    cases.back().order << d.m_lights.get() << d.m_fibreOverlay2.get() << d.m_cubeVolumeA.get()
                       << d.m_fibreOverlay1.get() << d.m_blackOverlayA.get()
                       << d.m_blackOverlayB.get();

    // Tag i is on from 141.5 + 1.2 i to 146.5 + 1.2 i seconds: at 150 s, tags 3 to 7.
    cases.push_back({"greetings", 150.0f, {}});
    cases.back().order << d.m_lights.get() << d.m_alienOverlay.get() << d.m_particleCloudB.get()
                       << d.m_cubeVolumeB.get();
    cases.back().order.All(d.m_greetingsTags, 3, 7);
    cases.back().order << d.m_fibreOverlay1.get() << d.m_grungeOverlay0.get()
                       << d.m_blackOverlayB.get();

    // The last tag ends at 242.5 s, before the end of the music.
    cases.push_back({"end", length, {}});
    cases.back().order << d.m_lights.get() << d.m_alienOverlay.get() << d.m_particleCloudB.get()
                       << d.m_cubeVolumeB.get() << d.m_fibreOverlay1.get()
                       << d.m_grungeOverlay0.get() << d.m_blackOverlayB.get();

    for (const sCase& c : cases) {
        EXPECT_EQ(ActiveAt(d, c.t), c.order.Objects()) << c.when << " at " << c.t << " s";
    }
}

TEST_F(KVTDemoScriptTest, ObjectsWithoutSlicesAreNeverActive) {
    CKKVTDemo& d = *demo;
    std::vector<CKFx*> never = {d.m_particlesB.get(),    d.m_whiteOverlay.get(),
                                d.m_textWriter2DA.get(), d.m_textWriter2DB.get(),
                                d.m_textWriter3D.get(),  d.m_debris.get()};
    for (auto& line : d.m_linesB) {
        never.push_back(line.get());
    }
    for (std::int32_t i = 0; i < d.m_sliceList->SliceCount(); ++i) {
        CKTimeLineSliceBase* slice = d.m_sliceList->SliceAt(i);
        for (CKFx* object : never) {
            EXPECT_NE(slice->m_effect, object) << "slice " << i;
        }
    }
}

TEST_F(KVTDemoScriptTest, ParticleCloudAHoldsItsSecondSlicesFirstValueUntilB160) {
    CKKVTDemo& d = *demo;
    for (float t : {Beat(96), 35.0f, 40.0f, 50.0f, Beat(159.9)}) {
        ApplyAt(d, t);
        EXPECT_EQ(d.m_particleCloudA->m_position.y, -5.0f) << t;
    }
    // Then it rises from -5 to 5 over b 160 - b 222.
    const float t = Beat(191);
    ApplyAt(d, t);
    EXPECT_FLOAT_EQ(d.m_particleCloudA->m_position.y, -5.0f + 10.0f * U(t, Beat(160), Beat(222)));
    // Its scale grows by cosine over b 90 - b 96.
    const float grow = Beat(93);
    ApplyAt(d, grow);
    EXPECT_FLOAT_EQ(d.m_particleCloudA->m_scale.x,
                    CosineEase(0.0f, 1.0f, U(grow, Beat(90), Beat(96))));
    EXPECT_EQ(d.m_particleCloudA->m_scale.y, d.m_particleCloudA->m_scale.x);
}

TEST_F(KVTDemoScriptTest, FlowersCBeyondTheSixteenthStayClosed) {
    CKKVTDemo& d = *demo;
    for (double beat = 160; beat <= 222; beat += 0.5) {
        ApplyAt(d, Beat(beat));
        for (std::int32_t i = 16; i < 25; ++i) {
            ASSERT_EQ(d.m_flowersC[i]->m_progress, 0.0f) << "flower " << i << " at b " << beat;
        }
    }
    // The earlier ones open fully at b 200 + i and close again by b 216.
    for (std::int32_t i : {0, 7, 15}) {
        ApplyAt(d, Beat(200 + i));
        EXPECT_FLOAT_EQ(d.m_flowersC[i]->m_progress, 1.0f) << i;
        ApplyAt(d, Beat(216));
        EXPECT_FLOAT_EQ(d.m_flowersC[i]->m_progress, 0.0f) << i;
    }
}

TEST_F(KVTDemoScriptTest, FlowersBOfTheSecondPart) {
    CKKVTDemo& d = *demo;
    // Before b 160 their step slices write nothing, so they stay where the script put them
    // (0, 0, 3); in the second section they jump to x 5, z 7, and to 0, 0 after it.
    CKFxPathFlower& flower = *d.m_flowersB[3];
    flower.m_position.x = 123.0f;
    flower.m_position.z = 456.0f;
    ApplyAt(d, Beat(150));
    EXPECT_EQ(flower.m_position.x, 123.0f);
    EXPECT_EQ(flower.m_position.z, 456.0f);
    flower.m_position = {0.0f, 0.0f, 3.0f};
    ApplyAt(d, Beat(200));
    EXPECT_EQ(d.m_flowersB[3]->m_position.x, 5.0f);
    EXPECT_EQ(d.m_flowersB[3]->m_position.z, 7.0f);
    ApplyAt(d, Beat(230));
    EXPECT_EQ(d.m_flowersB[3]->m_position.x, 0.0f);
    EXPECT_EQ(d.m_flowersB[3]->m_position.z, 0.0f);

    // In the first section their second-section progress slices, later in the list, write their
    // first value while t lies before them, so flowers B stay closed although they are on.
    ApplyAt(d, 40.0f);
    for (const auto& closed : d.m_flowersB) {
        EXPECT_EQ(closed->m_progress, 0.0f);
    }
    // Flower 15 reaches 1 at b 215 and holds it to b 216; flower 20 rises over its whole slice.
    ApplyAt(d, Beat(215.5));
    EXPECT_FLOAT_EQ(d.m_flowersB[15]->m_progress, 1.0f);
    const float t = Beat(198);
    ApplyAt(d, t);
    EXPECT_FLOAT_EQ(d.m_flowersB[20]->m_progress,
                    CosineEase(0.0f, 1.0f, U(t, Beat(180), Beat(216))));
}

TEST_F(KVTDemoScriptTest, BlackOverlayBFadesInAndFlashesBlackThreeTimes) {
    CKKVTDemo& d = *demo;
    struct sCase {
        float t;
        std::int32_t alpha;
    };
    const sCase cases[] = {
        {0.0f, 255},
        {Beat(6), 0},
        {Beat(100), 0},
        {Beat(159), 255},
        {Beat(161), 0},
        {Beat(222), 255},
        {Beat(224), 0},
        {Beat(431), 255},
        {Beat(433), 0},
        {length, 0},
        // Halfway up a flash: the cosine's midpoint, 127.5 truncated.
        {Beat(157.5), 127},
    };
    for (const sCase& c : cases) {
        ApplyAt(d, c.t);
        EXPECT_EQ(d.m_blackOverlayB->m_alpha, c.alpha) << c.t;
    }
    // The music level must not overwrite what the sequence writes.
    EXPECT_TRUE(d.m_blackOverlayB->m_fixedAlpha);
}

TEST_F(KVTDemoScriptTest, AnimatedVariablesFollowTheirKeys) {
    CKKVTDemo& d = *demo;
    // Title tag: painted by cosine over b 94 - b 140.
    {
        const float t = Beat(110);
        ApplyAt(d, t);
        EXPECT_FLOAT_EQ(d.m_titleTag->m_progress,
                        CosineEase(0.0f, 1.0f, U(t, Beat(94), Beat(140))));
    }
    // Greeble A's phase: linear from 0 to 4 pi over b 222 - b 256.5, then to 4.5 pi by b 294;
    // greeble B has the same keys.
    {
        const float t = Beat(240);
        ApplyAt(d, t);
        const float expected = 12.566371f * U(t, Beat(222), Beat(256.5));
        EXPECT_FLOAT_EQ(d.m_greebleA->m_phase, expected);
        EXPECT_FLOAT_EQ(d.m_greebleB->m_phase, expected);
        const float later = Beat(300);
        ApplyAt(d, later);
        EXPECT_FLOAT_EQ(d.m_greebleA->m_phase,
                        14.137167f + (62.831856f - 14.137167f) * U(later, Beat(294), Beat(320)));
        EXPECT_FLOAT_EQ(d.m_greebleA->m_radiusSwing, 1.0f);
    }
    // Cube volume A's clock: cubic through the keys 0, 80 (b 378) and 100.
    {
        const float t = Beat(360);
        ApplyAt(d, t);
        const float u = U(t, Beat(340), Beat(378));
        const float y0 = 0.0f, y1 = 0.0f, y2 = 80.0f, y3 = 100.0f;
        const float a0 = y3 - y2 - y0 + y1;
        const float a1 = y0 - y1 - a0;
        const float a2 = y2 - y0;
        EXPECT_FLOAT_EQ(d.m_cubeVolumeA->m_clock, a0 * u * u * u + a1 * u * u + a2 * u + y1);
        // Its blob radius swells to 1 by b 350 and holds until b 420.
        ApplyAt(d, Beat(400));
        EXPECT_FLOAT_EQ(d.m_cubeVolumeA->m_blobRadius, 1.0f);
        EXPECT_FLOAT_EQ(d.m_cubeVolumeA->m_rotation.y,
                        CosineEase(0.0f, 9.424778f, U(Beat(400), Beat(340), Beat(438))));
    }
    // The alien overlay fades in over five seconds from b 438.
    {
        const float start = Beat(438);
        ApplyAt(d, start + 2.5f);
        EXPECT_EQ(d.m_alienOverlay->m_alpha,
                  static_cast<std::int32_t>(
                      CosineEase(0.0f, 255.0f, U(start + 2.5f, start, start + 5.0f))));
    }
    // Greetings tag 10 rises from -3 to 5.5 over its five seconds (one cubic segment is a
    // straight line) and is painted from a + 1 s to z - 2 s.
    {
        const float a = static_cast<float>(141.5 + 1.2000000476837158 * 10);
        const float z = static_cast<float>(146.5 + 1.2000000476837158 * 10);
        const float t = a + 1.5f;
        ApplyAt(d, t);
        EXPECT_FLOAT_EQ(d.m_greetingsTags[10]->m_position.y, -3.0f + 8.5f * U(t, a, z));
        EXPECT_FLOAT_EQ(d.m_greetingsTags[10]->m_progress,
                        CosineEase(0.0f, 1.0f, U(t, a + 1.0f, z - 2.0f)));
        EXPECT_EQ(d.m_greetingsTags[10]->m_scale.z, 0.1f);
    }
}

TEST_F(KVTDemoScriptTest, ObjectsArePlacedAndConfigured) {
    CKKVTDemo& d = *demo;
    EXPECT_EQ(d.m_lights->m_lights.GetCount(), 2);
    const Platform::Light& point = d.m_lights->m_lights[0];
    EXPECT_EQ(point.type, Platform::LightType::Point);
    EXPECT_EQ(point.range, 1000.0f);
    EXPECT_EQ(point.attenuation0, 1.0f);
    EXPECT_EQ(point.diffuse.a, 0.0f);
    const Platform::Light& directional = d.m_lights->m_lights[1];
    EXPECT_EQ(directional.type, Platform::LightType::Directional);
    EXPECT_EQ(directional.direction.z, -1.0f);

    EXPECT_EQ(d.m_particlesA->m_emitters.GetCount(), 25);
    EXPECT_EQ(d.m_particlesA->m_emitters[24], &d.m_flowersA[24]->m_emitter);
    EXPECT_EQ(d.m_particlesA->m_particleLimit, 9u);
    EXPECT_EQ(d.m_particlesA->m_pullOn, 0);
    EXPECT_EQ(d.m_particlesA->m_seed, 12345);
    EXPECT_EQ(d.m_flowersA[0]->m_emitter.m_burstSize, 10u);
    EXPECT_EQ(d.m_flowersA[0]->m_emitter.m_lifetime, 100.0f);

    for (CKFxParticleCloud* cloud : {d.m_particleCloudA.get(), d.m_particleCloudB.get()}) {
        EXPECT_EQ(cloud->m_points.GetCount(), 8000);
        EXPECT_EQ(cloud->m_radius, 80.0f);
        EXPECT_EQ(cloud->m_quadSize, 0.8f);
        EXPECT_EQ(cloud->m_position.z, 10.0f);
    }
    EXPECT_EQ(d.m_particleCloudA->m_seed, 2344);
    EXPECT_EQ(d.m_particleCloudB->m_seed, 12344);

    EXPECT_EQ(d.m_flowersC[24]->m_position.z, 23.0f - 24.0f);
    EXPECT_EQ(d.m_greebleB->m_scale.x, 2.2f);
    EXPECT_EQ(d.m_cubeVolumeB->m_blobRadius, 1.0f);
    EXPECT_EQ(d.m_textWriter3D->m_scale.y, 0.3f);
    EXPECT_EQ(d.m_debris->m_scale.z, 2.0f);
}

TEST_F(KVTDemoScriptTest, TimelineStatisticsCountTheSequence) {
    // Effect slices: lights, fibre 2, title, particles A, 25 + 25 flowers, 50 lines, cloud A,
    // fibre 1 (first section); city, two clouds, 25 + 25 flowers, grunge 1, fibre 3 (second);
    // fibre 2, two greebles, grunge 2, black A twice (third); fibre 2, cube A, fibre 1, black A
    // (fourth); alien, cloud B, cube B, 81 tags, fibre 1, grunge 0 (last); black B, letterbox.
    const int scenes = (4 + 25 + 25 + 50 + 2) + (3 + 50 + 2) + (1 + 2 + 1 + 2) + (1 + 1 + 1 + 1) +
                       (3 + 81 + 2) + 2;
    // Value slices: title progress, 25 + 25 + 50 progress, cloud A's y and three scales; the
    // clouds' y; three per flower B and one per flower C; phase and swing of both greebles;
    // four of cube A; the alien fade, cloud B's turn, cube B's clock; two per tag; black B.
    const int splines = (1 + 100 + 4) + (2 + 75 + 25) + 4 + 4 + 3 + 162 + 1;
    CKWString out;
    EXPECT_EQ(demo->GetStats(&out, CKWString(u"timeline")), S_OK);
    const std::string expected =
        "Timeline stats:\nTotal slices: " + std::to_string(scenes + splines) +
        "\nSplines: " + std::to_string(splines) +
        "\n - Camera: 0\nScenes: " + std::to_string(scenes) + "\nTimeline stats done";
    EXPECT_EQ(out.ToUtf8(), expected);
}

} // namespace
