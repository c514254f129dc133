// The production as data: when each scene object is on and how its variables move, appended to
// the slice list once, before the first frame. The order of the effect slices is the order in
// which the active objects are updated and drawn, and of several slices on one variable the
// later one wins, so the order of every step below matters.
#include "Application/CKKVTDemo.h"
#include "Generic/CKTimer.h"
#include "Platform/GL/DeviceConstants.h"
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/sSliceList.h"

#include <cstdint>
#include <new>

namespace {

constexpr float kPi = 3.1415927f;
// 1.2 as the float it was written as, widened: the greetings tags follow each other this many
// seconds apart.
constexpr double kGreetingsSpacing = 1.2000000476837158;

// Appends the slices of one step; a slice that cannot be allocated is left out and the rest
// of the sequence still goes in.
class SequenceWriter {
public:
    SequenceWriter(sSliceList* list, std::int32_t beatsPerMinute)
        : m_list(list), m_beatsPerMinute(beatsPerMinute) {}

    // Beat n of the tempo, in seconds.
    float Beat(double n) const { return static_cast<float>((n * 60.0) / m_beatsPerMinute); }

    void Active(CKFx* object, float start, float end) {
        addEffectSlice(m_list, object, start, end);
    }

    CKTimeLineSlice<float>* Value(float* target, float start, float end, float k0, float k1,
                                  std::int32_t mode) {
        auto* slice = new (std::nothrow) CKTimeLineSlice<float>();
        if (!slice) {
            return nullptr;
        }
        initValueSlice(target, slice, m_list, start, end, k0, k1, mode);
        return Appended(slice);
    }

    // Integer slices always ease by cosine.
    CKTimeLineSlice<std::int32_t>* Value(std::int32_t* target, float start, float end,
                                         std::int32_t k0, std::int32_t k1) {
        auto* slice = new (std::nothrow) CKTimeLineSlice<std::int32_t>();
        if (!slice) {
            return nullptr;
        }
        initValueSlice(target, slice, m_list, start, end, k0, k1);
        return Appended(slice);
    }

    template <typename T>
    static void Key(CKTimeLineSlice<T>* slice, float t, T value) {
        if (slice) {
            slice->insertKey(t, value);
        }
    }

private:
    // initValueSlice appends to the list, which refuses the slice when it cannot grow; such a
    // slice is not the list's to delete, so it is deleted here.
    template <typename T>
    CKTimeLineSlice<T>* Appended(CKTimeLineSlice<T>* slice) {
        const std::int32_t count = m_list->SliceCount();
        if (count == 0 || m_list->SliceAt(count - 1) != slice) {
            delete slice;
            return nullptr;
        }
        return slice;
    }

    sSliceList* m_list;
    std::int32_t m_beatsPerMinute;
};

void Place(CK3DObject& object, const Platform::Vector3& position, const Platform::Vector3& rotation,
           const Platform::Vector3& scale) {
    object.m_position = position;
    object.m_rotation = rotation;
    object.m_scale = scale;
}

constexpr Platform::Vector3 kZero = {0.0f, 0.0f, 0.0f};
constexpr Platform::Vector3 kOne = {1.0f, 1.0f, 1.0f};

Platform::Light PointLight() {
    Platform::Light light{};
    light.type = Platform::LightType::Point;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 0.0f};
    light.position = kZero;
    light.range = 1000.0f;
    light.falloff = 1.0f;
    light.attenuation0 = 1.0f;
    return light;
}

Platform::Light DirectionalLight() {
    Platform::Light light{};
    light.type = Platform::LightType::Directional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.direction = {1.0f, 1.0f, -1.0f};
    light.falloff = 1.0f;
    return light;
}

// Phase and radius swing of a greeble over the middle section: the tower winds up, pauses, then
// spins fast into the next section.
void GreebleSlices(SequenceWriter& w, CKFxGreeble& greeble, float start, float end) {
    CKTimeLineSlice<float>* phase =
        w.Value(&greeble.m_phase, start, end, 0.0f, 78.53982f, kSliceModeLinear);
    w.Key(phase, w.Beat(256.5), 12.566371f);
    w.Key(phase, w.Beat(294), 14.137167f);
    w.Key(phase, w.Beat(320), 62.831856f);
    CKTimeLineSlice<float>* swing =
        w.Value(&greeble.m_radiusSwing, start, end, 0.0f, 1.0f, kSliceModeCosine);
    w.Key(swing, w.Beat(294), 1.0f);
}

} // namespace

std::int32_t CKKVTDemo::SequenceBeatsPerMinute() const {
    return m_timer ? m_timer->GetBeatsPerMinute() : kTempo;
}

KResult CKKVTDemo::CreateSequence(float musicLength) {
    // The objects are made in one run that stops at the first failure, so the last of them
    // existing means they all do.
    if (!m_sliceList || !m_cubeVolumeB) {
        return S_OK;
    }
    InsertSequence(m_sliceList->SliceCount(), musicLength);
    return S_OK;
}

void CKKVTDemo::InsertSequence(std::int32_t at, float musicLength) {
    sSliceList built;
    AppendSequence(&built, musicLength);
    const std::int32_t count = built.SliceCount();
    CKTimeLineSliceBase** slots = count > 0 ? m_sliceList->slices.InsertAt(at, count) : nullptr;
    if (slots) {
        for (std::int32_t i = 0; i < count; ++i) {
            slots[i] = built.slices[i];
            slots[i]->m_list = m_sliceList;
        }
        // The slices are the demo's list's now.
        built.slices.RemoveAll();
    }
    m_sequenceFirst = at;
    m_sequenceCount = slots ? count : 0;
    m_sequenceLength = musicLength;
}

bool CKKVTDemo::DropSequence() {
    m_activeEffects.RemoveAll();
    if (!m_sliceList || m_sequenceCount == 0) {
        return false;
    }
    for (std::int32_t i = m_sequenceFirst + m_sequenceCount - 1; i >= m_sequenceFirst; --i) {
        if (i < m_sliceList->SliceCount()) {
            m_sliceList->RemoveSliceAt(i);
        }
    }
    m_sequenceCount = 0;
    return true;
}

void CKKVTDemo::AppendSequence(sSliceList* list, float musicLength) {
    const float L = musicLength;
    SequenceWriter w(list, SequenceBeatsPerMinute());
    auto b = [&w](double n) { return w.Beat(n); };

    // Without these the lit flowers and greebles would be black.
    m_lights->AddLight(PointLight());
    m_lights->AddLight(DirectionalLight());

    // First section, b 0 - b 160: the title painted over growing flowers and lines.
    w.Active(m_lights.get(), 0.0f, L);
    w.Active(m_fibreOverlay2.get(), b(0), b(160));

    Place(*m_titleTag, {0.0f, 1.0f, 0.0f}, {kPi, 0.0f, 0.0f}, {3.5f, 3.5f, 3.0f});
    w.Active(m_titleTag.get(), b(94), b(160));
    w.Value(&m_titleTag->m_progress, b(94), b(140), 0.0f, 1.0f, kSliceModeCosine);

    m_particlesA->m_particleLimit = 9;
    m_particlesA->reserveParticles();
    m_particlesA->m_acceleration = kZero;
    m_particlesA->m_targetVelocity = kZero;
    m_particlesA->m_pullOn = 0;
    m_particlesA->m_seed = 12345;
    w.Active(m_particlesA.get(), b(0), b(160));

    for (std::unique_ptr<CKFxPathFlower>& flower : m_flowersA) {
        CKParticleEmitterComplex& emitter = flower->m_emitter;
        emitter.m_burstSize = 10;
        emitter.m_burstInterval = 0.05f;
        emitter.m_lifetime = 100.0f;
        emitter.m_size = 2.0f;
        emitter.m_color = {0.35686275f, 0.65294117f, 0.9882353f, 1.0f};
        emitter.m_emissionPosition = {0.0f, 0.0f, 3.0f};
        emitter.m_initialVelocity = kZero;
        emitter.m_randomSpeed = 0.0f;
        emitter.m_colorTable.RemoveAll();
        m_particlesA->addEmitter(&emitter);
        Place(*flower, {0.0f, 0.0f, 3.0f}, kZero, kOne);
        flower->m_progress = 1.0f;
        w.Active(flower.get(), b(0), b(160));
        w.Value(&flower->m_progress, b(0), b(100), 0.0f, 1.0f, kSliceModeCosine);
    }
    for (std::unique_ptr<CKFxPathFlower>& flower : m_flowersB) {
        Place(*flower, {0.0f, 0.0f, 3.0f}, kZero, kOne);
        flower->m_progress = 1.0f;
        w.Active(flower.get(), b(92), b(160));
        w.Value(&flower->m_progress, b(92), b(140), 0.0f, 1.0f, kSliceModeCosine);
    }
    for (std::unique_ptr<CKFxLinePainter>& line : m_linesA) {
        Place(*line, {0.0f, 0.0f, 3.0f}, kZero, kOne);
        w.Active(line.get(), b(0), b(160));
        w.Value(&line->m_progress, b(0), b(120), 0.0f, 1.0f, kSliceModeCosine);
    }

    CKFxParticleCloud& cloudA = *m_particleCloudA;
    w.Active(&cloudA, b(92), b(160));
    w.Value(&cloudA.m_position.y, b(96), b(160), -15.0f, 5.0f, kSliceModeLinear);
    for (float* scale : {&cloudA.m_scale.x, &cloudA.m_scale.y, &cloudA.m_scale.z}) {
        w.Value(scale, b(90), b(96), 0.0f, 1.0f, kSliceModeCosine);
    }
    w.Active(m_fibreOverlay1.get(), b(0), b(160));

    // Second section, b 160 - b 222: the city between two drifting star fields.
    w.Active(m_cityOverlay.get(), b(159), b(222));
    struct sStarField {
        CKFxParticleCloud* cloud;
        std::int32_t seed;
        float fromY;
        float toY;
    };
    for (const sStarField& field : {sStarField{&cloudA, 2344, -5.0f, 5.0f},
                                    sStarField{m_particleCloudB.get(), 12344, 5.0f, -5.0f}}) {
        CKFxParticleCloud& cloud = *field.cloud;
        cloud.m_seed = field.seed;
        cloud.m_particleLimit = 8000;
        cloud.reserveParticles();
        cloud.m_radius = 80.0f;
        cloud.m_quadSize = 0.8f;
        cloud.generatePoints();
        Place(cloud, {0.0f, 0.0f, 10.0f}, kZero, kOne);
        w.Active(&cloud, b(160), b(222));
        w.Value(&cloud.m_position.y, b(160), b(222), field.fromY, field.toY, kSliceModeLinear);
    }

    Place(*m_textWriter3D, {-3.0f, -1.0f, 3.0f}, kZero, {0.3f, 0.3f, 0.3f});

    for (std::int32_t i = 0; i < m_flowersB.GetCount(); ++i) {
        CKFxPathFlower& flower = *m_flowersB[i];
        const double n = 160 + i;
        w.Active(&flower, b(n), b(222));
        w.Key(w.Value(&flower.m_progress, b(n), b(216), 0.0f, 1.0f, kSliceModeCosine), b(n + 40),
              1.0f);
        w.Value(&flower.m_position.x, b(160), b(222), 5.0f, 0.0f, kSliceModeStep);
        w.Value(&flower.m_position.z, b(160), b(222), 7.0f, 0.0f, kSliceModeStep);
    }
    for (std::int32_t i = 0; i < m_flowersC.GetCount(); ++i) {
        CKFxPathFlower& flower = *m_flowersC[i];
        const double n = 160 + i;
        Place(flower, {2.0f, 0.0f, 23.0f - static_cast<float>(i)}, kZero, kOne);
        flower.m_progress = 1.0f;
        w.Active(&flower, b(n), b(222));
        w.Key(w.Value(&flower.m_progress, b(n), b(216), 0.0f, 0.0f, kSliceModeCosine), b(n + 40),
              1.0f);
    }
    w.Active(m_grungeOverlay1.get(), b(160), b(222));
    w.Active(m_fibreOverlay3.get(), b(160), b(222));

    // Third section, b 222 - b 340: the greeble towers, letterboxed.
    w.Active(m_fibreOverlay2.get(), b(222), b(340));
    Place(*m_greebleA, {0.0f, 0.0f, 5.0f}, kZero, {2.0f, 2.0f, 2.0f});
    w.Active(m_greebleA.get(), b(222), b(340));
    GreebleSlices(w, *m_greebleA, b(222), b(340));
    Place(*m_greebleB, {0.0f, -0.1f, 3.0f}, kZero, {2.2f, 2.2f, 2.2f});
    w.Active(m_greebleB.get(), b(294), b(340));
    GreebleSlices(w, *m_greebleB, b(222), b(340));
    w.Active(m_grungeOverlay2.get(), b(222), b(340));
    w.Active(m_blackOverlayA.get(), b(280), b(287));
    w.Active(m_blackOverlayA.get(), b(320), b(340));

    // Fourth section, b 340 - b 438: the blob sculpture.
    w.Active(m_fibreOverlay2.get(), b(340), b(438));
    Place(*m_debris, {0.0f, 0.0f, 3.0f}, kZero, {2.0f, 2.0f, 2.0f});
    CKFxCubeVolume& volumeA = *m_cubeVolumeA;
    Place(volumeA, {0.0f, 0.0f, 6.0f}, kZero, {3.0f, 3.0f, 3.0f});
    w.Active(&volumeA, b(340), b(438));
    w.Key(w.Value(&volumeA.m_clock, b(340), b(438), 0.0f, 100.0f, kSliceModeCubic), b(378), 80.0f);
    CKTimeLineSlice<float>* blobRadius =
        w.Value(&volumeA.m_blobRadius, b(340), b(438), 0.0f, 0.0f, kSliceModeCosine);
    w.Key(blobRadius, b(350), 1.0f);
    w.Key(blobRadius, b(420), 1.0f);
    w.Value(&volumeA.m_rotation.y, b(340), b(438), 0.0f, 9.424778f, kSliceModeCosine);
    w.Value(&volumeA.m_rotation.x, b(340), b(438), 0.0f, 6.2831855f, kSliceModeCosine);
    w.Active(m_fibreOverlay1.get(), b(340), b(438));
    w.Active(m_blackOverlayA.get(), b(360), b(400));

    // Last section, from b 438 to the end: the alien wall and the greetings.
    w.Value(&m_alienOverlay->m_alpha, b(438), b(438) + 5.0f, 0, 255);
    w.Active(m_alienOverlay.get(), b(438), L);
    CKFxParticleCloud& cloudB = *m_particleCloudB;
    w.Active(&cloudB, b(438), L);
    w.Value(&cloudB.m_rotation.y, b(438), L, 0.0f, kPi, kSliceModeCosine);
    CKFxCubeVolume& volumeB = *m_cubeVolumeB;
    Place(volumeB, {0.0f, 0.0f, 3.0f}, kZero, {3.0f, 3.0f, 3.0f});
    volumeB.m_blobRadius = 1.0f;
    w.Active(&volumeB, b(438), L);
    w.Value(&volumeB.m_clock, b(438), L, 0.0f, 100.0f, kSliceModeCubic);
    for (std::int32_t i = 0; i < m_greetingsTags.GetCount(); ++i) {
        CKFxGraffiti& tag = *m_greetingsTags[i];
        const float a = static_cast<float>(141.5 + kGreetingsSpacing * i);
        const float z = static_cast<float>(146.5 + kGreetingsSpacing * i);
        Place(tag, {0.7f, 0.0f, -0.5f}, {kPi, 0.0f, 0.0f}, {4.0f, 4.0f, 0.1f});
        w.Active(&tag, a, z);
        w.Value(&tag.m_progress, a + 1.0f, z - 2.0f, 0.0f, 1.0f, kSliceModeCosine);
        w.Value(&tag.m_position.y, a, z, -3.0f, 5.5f, kSliceModeCubic);
    }
    w.Active(m_fibreOverlay1.get(), b(438), L);
    w.Active(m_grungeOverlay0.get(), b(438), L);

    // Over everything: a fade in from black, three black flashes, and the bars of the middle
    // section.
    w.Active(m_blackOverlayB.get(), 0.0f, L);
    CKTimeLineSlice<std::int32_t>* fade = w.Value(&m_blackOverlayB->m_alpha, 0.0f, b(433), 255, 0);
    const struct {
        double beat;
        std::int32_t alpha;
    } fadeKeys[] = {{6, 0},     {156, 0}, {159, 255}, {161, 0},  {220, 0},
                    {222, 255}, {224, 0}, {430, 0},   {431, 255}};
    for (const auto& key : fadeKeys) {
        w.Key(fade, b(key.beat), key.alpha);
    }
    w.Active(m_letterbox.get(), b(222), b(340));
}
