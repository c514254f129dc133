/*
 * Maps a file name to its place in the chain and recompiles that file while the chain keeps its
 * lists. The composite goes through its CKEffectFile, after which the chain looks up its
 * techniques again. Any other file goes through its CKPostProcessingEffect; then the instances in
 * the lists are fitted to the new parameter sizes, and last the chain is told of the change. That
 * order matters, because the instances own arrays whose lengths come from the sizes the effect had
 * before.
 */
#include "Engine/PostProcessing/EffectFileReload.h"

#include "Engine/CKEffectFile.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/FilePath.h"
#include "Platform/Effects/Effect.h"

#include <algorithm>
#include <new>

namespace KPostProcessing {
namespace {

// The composite's technique the chain draws with; a composite without it is refused.
constexpr const char* kCompositeTechnique = "RenderNoLight";

// An instance's array for a parameter whose size went from `before` to `after` floats: the
// values that still fit are kept, new ones start as AddEffectToList starts them.
KResult ResizeInstanceArray(sPostProcessInstance& instance, int p, std::int32_t before,
                            std::int32_t after) {
    // Sizes up to 1 live in the instance's parameterValues, so no array is kept for them.
    if (after <= 1) {
        instance.parameterArrays[p].reset();
        return S_OK;
    }
    std::unique_ptr<float[]> values(new (std::nothrow) float[after]);
    if (!values) {
        return E_OUTOFMEMORY;
    }
    const std::int32_t kept =
        instance.parameterArrays[p] && before > 1 ? std::min(before, after) : 0;
    // Going from 3 floats to 5 keeps the first three and sets the others to 3 and 4, their own
    // indices. Without an earlier array the values are 0, 1, 2 and so on.
    for (std::int32_t k = 0; k < after; ++k) {
        values[k] = k < kept ? instance.parameterArrays[p][k] : static_cast<float>(k);
    }
    instance.parameterArrays[p] = std::move(values);
    return S_OK;
}

// Visits every list, not just the current one, since the same effect can be used by several
// instances. A parameter of unchanged size keeps its array and the values its owner set.
KResult FollowParameterSizes(CKPostProcessing& chain, std::int32_t index,
                             const std::int32_t (&before)[2]) {
    const CKPostProcessingEffect& effect = chain.m_effects[index];
    for (CKPostProcessing::EffectList& list : chain.m_effectLists) {
        for (sPostProcessInstance& instance : list) {
            if (instance.effectIndex != index) {
                continue;
            }
            for (int p = 0; p < 2; ++p) {
                if (before[p] == effect.m_parameterSizes[p]) {
                    continue;
                }
                const KResult result =
                    ResizeInstanceArray(instance, p, before[p], effect.m_parameterSizes[p]);
                if (Failed(result)) {
                    return result;
                }
            }
        }
    }
    return S_OK;
}

KResult ReloadComposite(CKPostProcessing& chain, std::string* messages) {
    // The composite object may not exist yet, so it is made here on demand and the reload then
    // does its first compile.
    if (!chain.m_effectFile) {
        chain.m_effectFile = new (std::nothrow) CKEffectFile(chain.m_window);
        if (!chain.m_effectFile) {
            return E_OUTOFMEMORY;
        }
    }
    const KResult result = chain.m_effectFile->Reload(messages, kCompositeTechnique);
    if (Succeeded(result)) {
        // The chain's handles pointed into the effect that was just replaced.
        chain.TakeCompositeHandles();
    }
    return result;
}

} // namespace

// The tables hold program paths, so each is converted before the comparison, which is exact,
// including case.
std::int32_t ChainFileIndex(const std::string& name) {
    if (name == ToNativePath(CKEffectFile::kFileName)) {
        return kCompositeFile;
    }
    for (std::int32_t i = 0; i < kEffectCount; ++i) {
        if (name == ToNativePath(kEffectFiles[i])) {
            return i;
        }
    }
    return kNotAChainFile;
}

KResult ReloadChainFile(CKPostProcessing& chain, std::int32_t index, std::string* messages) {
    if (!chain.m_window) {
        return E_POINTER;
    }
    if (index == kCompositeFile) {
        return ReloadComposite(chain, messages);
    }
    if (index < 0 || index >= kEffectCount) {
        return E_INVALIDARG;
    }
    CKPostProcessingEffect& effect = chain.m_effects[index];
    // Copied before the reload, which overwrites the effect's sizes; without the old ones the
    // length of the instances' arrays would be unknown.
    const std::int32_t before[2] = {effect.m_parameterSizes[0], effect.m_parameterSizes[1]};
    // The composite's compile flags apply to the whole chain; 0 when there is no composite.
    const std::uint32_t flags = chain.m_effectFile ? chain.m_effectFile->m_compileFlags : 0;
    const KResult result = effect.Reload(flags, kEffectFiles[index], chain.m_window, messages);
    if (Failed(result)) {
        return result;
    }
    const KResult sized = FollowParameterSizes(chain, index, before);
    if (Failed(sized)) {
        return sized;
    }
    return chain.OnEffectReloaded(index);
}

} // namespace KPostProcessing
