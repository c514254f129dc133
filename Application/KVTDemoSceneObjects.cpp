// The demo's content: the images it loads and every scene effect, overlay and text writer the
// sequence switches on and animates. Everything is made once, at set-up; nothing is loaded later.
#include "Application/CKKVTDemo.h"
#include "Application/KVTGreetings.h"
#include "Application/sDisplaySettings.h"
#include "FX/SceneDrawing.h"

#include <memory>
#include <new>

namespace {

constexpr std::int32_t kFlowersPerGroup = 25;
constexpr std::int32_t kLinesA = 50;
constexpr std::int32_t kLinesB = 150;
constexpr std::int32_t kControlPoints = 100;
// 1.2 as the float it was written as, widened: the greetings' spacing in seconds.
constexpr double kGreetingsSpacing = 1.2000000476837158;
constexpr std::int32_t kGreetingsRowHeight = 60;
constexpr std::int32_t kGreetingsRows = 660;

// Replaces whatever the field held by a fresh object; false when it cannot be allocated.
template <typename T, typename... Args>
bool Renew(std::unique_ptr<T>& field, Args&&... args) {
    field.reset();
    field.reset(new (std::nothrow) T(std::forward<Args>(args)...));
    return field != nullptr;
}

// Appends a fresh object to an array of owned objects; null when either cannot be allocated.
template <typename T>
T* AppendNew(CKArray<std::unique_ptr<T>>& array) {
    std::unique_ptr<T> made(new (std::nothrow) T());
    if (!made) {
        return nullptr;
    }
    std::unique_ptr<T>* slot = array.Append();
    if (!slot) {
        return nullptr;
    }
    *slot = std::move(made);
    return slot->get();
}

} // namespace

CKD3DTexture* CKKVTDemo::SceneTexture(std::int32_t index) const {
    if (index < 0 || index >= kSceneTextureCount) {
        return nullptr;
    }
    return m_textures[index].get();
}

// A texture that does not load is logged by its loader and kept empty: the objects that use it
// then draw without an image, and the run goes on.
KResult CKKVTDemo::LoadSceneTexture(CKD3DWindow* window, std::int32_t index) {
    if (!Renew(m_textures[index])) {
        return E_OUTOFMEMORY;
    }
    m_textures[index]->LoadTextureFromFile(window, kSceneTextureFiles[index]);
    return S_OK;
}

KResult CKKVTDemo::CreateSceneObjects() {
    CKD3DWindow* window = m_window;
    // The sequence points at the objects about to be replaced: it goes with them, and the new
    // objects get it again at the same place in the slice list.
    const bool sequenced = DropSequence();
    const KResult made = MakeSceneObjects(window);
    if (sequenced && Succeeded(made)) {
        InsertSequence(m_sequenceFirst, m_sequenceLength);
    }
    return made;
}

KResult CKKVTDemo::MakeSceneObjects(CKD3DWindow* window) {
    // The effects that sample their curves read the launcher's choice from the effect layer.
    if (g_displaySettings.detailFactor > 0.0f) {
        SceneDrawing::SetDetailFactor(g_displaySettings.detailFactor);
    }

    if (!Renew(m_lights)) {
        return E_OUTOFMEMORY;
    }
    m_lights->Init(window);

    if (!Renew(m_titleTag, kTitleTagFile)) {
        return E_OUTOFMEMORY;
    }
    m_titleTag->m_halfWidth = 10.0f;
    m_titleTag->Init(window);

    for (std::int32_t index : {kTexturePoofAlpha, kTextureDot, kTextureCircle}) {
        if (Failed(LoadSceneTexture(window, index))) {
            return E_OUTOFMEMORY;
        }
    }
    for (std::unique_ptr<CKFxParticleSystem>* particles : {&m_particlesA, &m_particlesB}) {
        if (!Renew(*particles)) {
            return E_OUTOFMEMORY;
        }
        (*particles)->SetDemo(this);
        (*particles)->m_texture = SceneTexture(kTexturePoofAlpha);
        (*particles)->Init(window);
    }
    struct sCloud {
        std::unique_ptr<CKFxParticleCloud>* field;
        std::int32_t texture;
    };
    for (const sCloud& cloud :
         {sCloud{&m_particleCloudA, kTextureDot}, sCloud{&m_particleCloudB, kTextureCircle}}) {
        if (!Renew(*cloud.field)) {
            return E_OUTOFMEMORY;
        }
        (*cloud.field)->SetDemo(this);
        (*cloud.field)->m_texture = SceneTexture(cloud.texture);
        (*cloud.field)->initRendering(window, true);
    }

    for (std::int32_t index : {kTextureCity, kTextureAlien}) {
        if (Failed(LoadSceneTexture(window, index))) {
            return E_OUTOFMEMORY;
        }
    }

    m_greetingsTags.RemoveAll();
    for (std::int32_t i = 0; i < kGreetingsCount; ++i) {
        CKFxGraffiti* tag = AppendNew(m_greetingsTags);
        if (!tag) {
            return E_OUTOFMEMORY;
        }
        tag->m_halfWidth = 13.0f;
        tag->m_depth = 50.0f;
        tag->loadPathDataFromFile(kGreetingsTagFiles[i]);
        tag->Init(window);
    }

    for (std::int32_t index : {kTextureMetroRemix, kTextureBlueCells}) {
        if (Failed(LoadSceneTexture(window, index))) {
            return E_OUTOFMEMORY;
        }
    }
    struct sImageOverlay {
        std::unique_ptr<CKFxOverlay>* field;
        std::int32_t texture;
    };
    for (const sImageOverlay& overlay : {sImageOverlay{&m_cityOverlay, kTextureCity},
                                         sImageOverlay{&m_alienOverlay, kTextureAlien}}) {
        if (!Renew(*overlay.field)) {
            return E_OUTOFMEMORY;
        }
        (*overlay.field)->m_texture = SceneTexture(overlay.texture);
        (*overlay.field)->m_screenImageBudget = &m_screenImageBudget;
        (*overlay.field)->Init(window);
    }

    if (Failed(CreateFlowers(window)) || Failed(CreateLines(window))) {
        return E_OUTOFMEMORY;
    }

    for (std::unique_ptr<CKFxTextWriter2D>* writer : {&m_textWriter2DA, &m_textWriter2DB}) {
        if (!Renew(*writer)) {
            return E_OUTOFMEMORY;
        }
        (*writer)->Init(window);
        (*writer)->m_fontSet = m_fontSet;
    }
    // The greetings names would scroll past in two colours, a new one every 1.2 seconds; the
    // sequence never switches this writer on, so they are only ever shown as painted tags.
    for (std::int32_t i = 0; i < kGreetingsCount; ++i) {
        const std::int32_t top = (kGreetingsRowHeight * i) % kGreetingsRows;
        const float start = static_cast<float>(142.5 + kGreetingsSpacing * i);
        const float end = static_cast<float>(147.5 + kGreetingsSpacing * i);
        for (std::uint32_t colour : {0xFF000000u, 0xFF8080FFu}) {
            if (m_textWriter2DB->AddText(kGreetingsNames[i], top, start, end, colour) ==
                E_OUTOFMEMORY) {
                return E_OUTOFMEMORY;
            }
        }
    }

    if (!Renew(m_textWriter3D)) {
        return E_OUTOFMEMORY;
    }
    m_textWriter3D->m_detail = SceneDrawing::DetailFactor();
    m_textWriter3D->Init(window);

    if (Failed(CreateOverlays(window)) || Failed(CreateGeometry(window))) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

KResult CKKVTDemo::CreateFlowers(CKD3DWindow* window) {
    struct sGroup {
        CKArray<std::unique_ptr<CKFxPathFlower>>* flowers;
        std::int32_t seedOffset;
        std::uint32_t colour;
        float size;
        CKD3DTexture* texture;
    };
    const sGroup groups[] = {
        {&m_flowersA, 0, 0xB4FFFFFFu, 30.0f, SceneTexture(kTextureMetroRemix)},
        {&m_flowersB, 1233, 0xFFFFFFFFu, 20.0f, nullptr},
        {&m_flowersC, 3233, 0xFFFFFFFFu, 20.0f, nullptr},
    };
    for (const sGroup& group : groups) {
        group.flowers->RemoveAll();
        for (std::int32_t i = 0; i < kFlowersPerGroup; ++i) {
            CKFxPathFlower* flower = AppendNew(*group.flowers);
            if (!flower) {
                return E_OUTOFMEMORY;
            }
            flower->m_texture = group.texture;
            flower->Init(window);
            flower->m_seed = i * (i + 2) + group.seedOffset;
            flower->m_amplitudeX = 2.0f;
            flower->m_amplitudeY = 2.0f;
            flower->m_amplitudeZ = 2.0f;
            flower->m_color = group.colour;
            flower->m_halfWidth = group.size;
            flower->m_depth = group.size;
            flower->generatePath(kControlPoints);
            flower->buildGeometry();
        }
    }
    return S_OK;
}

KResult CKKVTDemo::CreateLines(CKD3DWindow* window) {
    struct sGroup {
        CKArray<std::unique_ptr<CKFxLinePainter>>* lines;
        std::int32_t count;
        std::int32_t firstSeed;
    };
    for (const sGroup& group :
         {sGroup{&m_linesA, kLinesA, 1200}, sGroup{&m_linesB, kLinesB, 1400}}) {
        group.lines->RemoveAll();
        for (std::int32_t i = 0; i < group.count; ++i) {
            CKFxLinePainter* line = AppendNew(*group.lines);
            if (!line) {
                return E_OUTOFMEMORY;
            }
            line->Init(window);
            line->m_seed = group.firstSeed + i;
            line->m_amplitude = {2.0f, 2.0f, 2.0f};
            line->generatePath(kControlPoints);
            line->buildGeometry();
        }
    }
    return S_OK;
}

KResult CKKVTDemo::CreateOverlays(CKD3DWindow* window) {
    struct sImageOverlay {
        std::unique_ptr<CKFxOverlay>* field;
        std::int32_t texture;
    };
    const sImageOverlay overlays[] = {
        {&m_fibreOverlay1, kTextureFibers},   {&m_fibreOverlay2, kTextureFibers2},
        {&m_fibreOverlay3, kTextureFibers3},  {&m_grungeOverlay0, kTextureGrunge0},
        {&m_grungeOverlay1, kTextureGrunge1}, {&m_grungeOverlay2, kTextureGrunge2},
    };
    // The fibre overlays each load their image right before they are made; the grunge images
    // are all loaded before their overlays.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (Failed(LoadSceneTexture(window, overlays[i].texture))) {
            return E_OUTOFMEMORY;
        }
        if (!Renew(*overlays[i].field)) {
            return E_OUTOFMEMORY;
        }
        (*overlays[i].field)->m_texture = SceneTexture(overlays[i].texture);
        (*overlays[i].field)->m_screenImageBudget = &m_screenImageBudget;
        (*overlays[i].field)->Init(window);
    }
    for (std::int32_t i = 3; i < 6; ++i) {
        if (Failed(LoadSceneTexture(window, overlays[i].texture))) {
            return E_OUTOFMEMORY;
        }
    }
    for (std::int32_t i = 3; i < 6; ++i) {
        if (!Renew(*overlays[i].field)) {
            return E_OUTOFMEMORY;
        }
        (*overlays[i].field)->m_texture = SceneTexture(overlays[i].texture);
        (*overlays[i].field)->m_screenImageBudget = &m_screenImageBudget;
        (*overlays[i].field)->Init(window);
    }

    if (!Renew(m_whiteOverlay) || !Renew(m_blackOverlayA) || !Renew(m_blackOverlayB)) {
        return E_OUTOFMEMORY;
    }
    m_whiteOverlay->Init(window);
    m_blackOverlayA->Init(window);
    m_blackOverlayB->Init(window);
    // The sequence drives this one's alpha; the music level must not overwrite it.
    m_blackOverlayB->m_fixedAlpha = true;
    if (!Renew(m_letterbox)) {
        return E_OUTOFMEMORY;
    }
    m_letterbox->Init(window);
    return S_OK;
}

KResult CKKVTDemo::CreateGeometry(CKD3DWindow* window) {
    const Platform::Vector3 size = {5.0f, 5.0f, 5.0f};
    if (!Renew(m_debris)) {
        return E_OUTOFMEMORY;
    }
    m_debris->m_texture = SceneTexture(kTextureFibers3);
    m_debris->Init(window);
    m_debris->generateGeometry(size);

    if (!Renew(m_greebleA)) {
        return E_OUTOFMEMORY;
    }
    m_greebleA->m_texture = SceneTexture(kTextureBlueCells);
    m_greebleA->Init(window);
    m_greebleA->generateGeometry(size);
    if (!Renew(m_greebleB)) {
        return E_OUTOFMEMORY;
    }
    m_greebleB->m_wireframe = 1;
    m_greebleB->Init(window);
    m_greebleB->generateGeometry(size);

    if (!Renew(m_cubeVolumeA)) {
        return E_OUTOFMEMORY;
    }
    m_cubeVolumeA->Init(window);
    if (!Renew(m_cubeVolumeB)) {
        return E_OUTOFMEMORY;
    }
    m_cubeVolumeB->m_color = {0.1f, 0.1f, 0.1f};
    // Only its presence counts: the second volume writes no depth, so the scene behind its
    // additive cubes stays visible through them.
    m_cubeVolumeB->m_depthWriteSwitch = SceneTexture(kTextureAlien);
    m_cubeVolumeB->Init(window);
    return S_OK;
}
