/*
 * Loads one effect file of the chain and caches what drawing with it needs: the technique, the
 * texture and parameter handles, the target slot and the parameter sizes. Init and Reload differ
 * in how they treat the effect already held, then both end in ReadAnnotations, which refills the
 * cached members from m_effect. Handles belong to the compiled effect they were read from, so a
 * new m_effect has to be followed by that reading. m_loaded turns true only when the reading has
 * run to its end.
 */
#include "Engine/PostProcessing/CKPostProcessingEffect.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Generic/FilePath.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace KPostProcessing {
namespace {

// The place a load failure is reported from, as the log readers know it.
constexpr const char* kLogSource = ".\\Engine\\PostProcessing\\CKPostProcessingEffect";
constexpr int kLogLine = 40;

constexpr const char* kSourceTextureNames[4] = {"g_txSrcColor", "g_txSrcNormal", "g_txSrcPosition",
                                                "g_txSrcVelocity"};
constexpr const char* kSceneTextureNames[4] = {"g_txSceneColor", "g_txSceneNormal",
                                               "g_txScenePosition", "g_txSceneVelocity"};

} // namespace

CKPostProcessingEffect::~CKPostProcessingEffect() {
    m_effect.reset();
}

// The held effect is dropped before compiling, so a failure leaves none behind. A missing window,
// device or file name skips the compile, keeps E_POINTER and is logged through the same branch as
// a compile error.
KResult CKPostProcessingEffect::Init(std::uint32_t flags, const char16_t* fileName,
                                     CKD3DWindow* window) {
    m_loaded = false;
    m_effect.reset();
    KResult result = E_POINTER;
    std::string messages;
    if (window && window->m_device && fileName) {
        result = Platform::Effect::CreateFromFile(*window->m_device, ResolveMediaPath(fileName),
                                                  flags, m_effect, &messages);
    }
    if (Failed(result)) {
        // The log names the file; the compiler's own words go to the developer's console.
        if (!messages.empty()) {
            std::fputs(messages.c_str(), stderr);
        }
        CKWString message(u"Couldn't load effect file: ");
        if (fileName) {
            message += fileName;
        }
        LogError(u"KPostProcessing::CKPostProcessingEffect::Init", message, kLogSource, kLogLine);
        m_effect.reset();
        return result;
    }
    return ReadAnnotations(window);
}

// Compiles into a local effect and touches the members only once that has succeeded and has its
// technique, so a typo in the file leaves the running effect drawing. Failures are not logged
// here; the text goes to the caller, who may pass null for messages.
KResult CKPostProcessingEffect::Reload(std::uint32_t flags, const char16_t* fileName,
                                       CKD3DWindow* window, std::string* messages) {
    if (!window || !window->m_device || !fileName) {
        return E_POINTER;
    }
    std::unique_ptr<Platform::Effect> fresh;
    std::string compiled;
    KResult result = Platform::Effect::CreateFromFile(*window->m_device, ResolveMediaPath(fileName),
                                                      flags, fresh, &compiled);
    if (Succeeded(result) && !fresh->GetTechniqueByName("PostProcess")) {
        // Without its technique the chain could not draw the effect at all.
        compiled = ResolveMediaPath(fileName) + ": error: no technique 'PostProcess'\n";
        result = E_FAIL;
    }
    if (Failed(result)) {
        if (messages) {
            *messages = compiled;
        }
        return result;
    }
    // Values are carried over while both effects exist, since the move below destroys the old one.
    // There is no old effect when the file failed to load at start.
    if (m_effect) {
        fresh->KeepValuesOf(*m_effect);
    }
    m_loaded = false;
    m_effect = std::move(fresh);
    return ReadAnnotations(window);
}

// Needs a non-null m_effect, which it dereferences unchecked; both callers have just compiled one.
KResult CKPostProcessingEffect::ReadAnnotations(CKD3DWindow* window) {
    Platform::Effect& effect = *m_effect;
    KResult result = S_OK;
    m_technique = effect.GetTechniqueByName("PostProcess");
    for (int i = 0; i < 4; ++i) {
        m_sceneTextures[i] = effect.GetParameterByName(kSceneTextureNames[i]);
        m_sourceTextures[i] = effect.GetParameterByName(kSourceTextureNames[i]);
    }
    Platform::EffectTechniqueDesc technique{};
    result = effect.GetTechniqueDesc(m_technique, technique);
    if (Failed(result)) {
        return result;
    }
    // Reset first, so that a reloaded file without the annotation writes slot 0 instead of keeping
    // the slot of its earlier text. An annotation of 3 or -1 also ends up as slot 0.
    m_renderTarget = 0;
    if (Platform::EffectHandle target = effect.GetAnnotationByName(m_technique, "nRenderTarget")) {
        std::int32_t slot = 0;
        effect.GetInt(target, slot);
        // A slot the chain does not have would index past its targets.
        m_renderTarget = slot >= 0 && slot < 3 ? slot : 0;
    }
    // The technique's annotation "Parameter0" holds the name of an effect parameter, and
    // "Parameter0Size" its number of floats. Handle and size are cleared first, so nothing from an
    // earlier effect remains when an annotation is absent.
    for (int p = 0; p < 2; ++p) {
        char name[32];
        std::snprintf(name, sizeof(name), "Parameter%d", p);
        m_parameterHandles[p] = nullptr;
        if (Platform::EffectHandle annotation = effect.GetAnnotationByName(m_technique, name)) {
            const char* parameter = nullptr;
            if (Succeeded(effect.GetString(annotation, parameter))) {
                m_parameterHandles[p] = effect.GetParameterByName(parameter);
            }
        }
        std::snprintf(name, sizeof(name), "Parameter%dSize", p);
        m_parameterSizes[p] = 0;
        if (Platform::EffectHandle annotation = effect.GetAnnotationByName(m_technique, name)) {
            effect.GetInt(annotation, m_parameterSizes[p]);
        }
    }

    // Offsets written in pixels become texture offsets for the size of the back buffer.
    effect.OnResetDevice();
    // At least 1, as both sizes are divisors below.
    const float width = static_cast<float>(window->m_width > 0 ? window->m_width : 1);
    const float height = static_cast<float>(window->m_height > 0 ? window->m_height : 1);
    // The annotation sits on the parameter that receives texture offsets and names the one holding
    // pixel offsets. Parameters without it, or whose source cannot be found or read, are passed
    // over without failing the load.
    for (std::uint32_t i = 0; i < effect.GetParameterCount(); ++i) {
        Platform::EffectHandle target = effect.GetParameter(i);
        Platform::EffectHandle annotation =
            effect.GetAnnotationByName(target, "ConvertPixelsToTexels");
        const char* sourceName = nullptr;
        if (!annotation || Failed(effect.GetString(annotation, sourceName))) {
            continue;
        }
        Platform::EffectHandle source = effect.GetParameterByName(sourceName);
        Platform::EffectParameterDesc sourceDesc{};
        Platform::EffectParameterDesc targetDesc{};
        if (!source || Failed(effect.GetParameterDesc(source, sourceDesc)) ||
            Failed(effect.GetParameterDesc(target, targetDesc))) {
            continue;
        }
        // One vector per 8 bytes (a float2 array), but never more than either array holds.
        std::uint32_t count = sourceDesc.bytes / 8;
        // For example, a float2[13] source has 104 bytes, giving 13; with a target of 8 elements
        // the count drops to 8. A parameter that is no array may report 0 elements, hence the
        // lower bound of 1.
        count = std::min(count, std::max<std::uint32_t>(sourceDesc.elements, 1));
        count = std::min(count, std::max<std::uint32_t>(targetDesc.elements, 1));
        std::unique_ptr<Platform::Vector4[]> vectors(new (std::nothrow) Platform::Vector4[count]);
        if (!vectors) {
            return E_OUTOFMEMORY;
        }
        if (Failed(effect.GetVectorArray(source, vectors.get(), count))) {
            continue;
        }
        // At 1280 x 720 an offset of (4, 3) pixels becomes (0.003125, 0.004167); z and w pass
        // through unchanged.
        for (std::uint32_t k = 0; k < count; ++k) {
            vectors[k].x /= width;
            vectors[k].y /= height;
        }
        effect.SetVectorArray(target, vectors.get(), count);
    }
    m_loaded = true;
    return S_OK;
}

// An effect that never loaded has nothing to release, which counts as success, so one bad file
// does not fail the device handling.
KResult CKPostProcessingEffect::OnLostDevice() {
    return m_effect ? m_effect->OnLostDevice() : S_OK;
}

KResult CKPostProcessingEffect::OnResetDevice() {
    return m_effect ? m_effect->OnResetDevice() : S_OK;
}

} // namespace KPostProcessing
