#pragma once
// The post-processing chain: the scene draws into its three targets (colour, normal, position);
// a list of screen-space effects runs over them, ping-ponging between two targets per slot; a
// composite effect draws the result onto the back buffer.
#include "Engine/CKFx.h"
#include "Engine/PostProcessing/CKPostProcessingEffect.h"
#include "Engine/PostProcessing/PostProcessingTypes.h"
#include "Generic/CKArray.h"

#include <cstdint>
#include <memory>

namespace Platform {
class Device;
class Effect;
class VertexBuffer;
class VertexDeclaration;
} // namespace Platform

namespace KPostProcessing {

constexpr int kEffectCount = 19;

// The effect files of the chain, by index.
extern const char16_t* const kEffectFiles[kEffectCount];

class CKPostProcessing : public CKFx {
public:
    using EffectList = CKArray<sPostProcessInstance>;

    CKPostProcessing() = default;
    ~CKPostProcessing() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    // The composite, with the back buffer as render target 0.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Looks up the composite's techniques the chain draws with: at Init, and again whenever the
    // composite has been compiled anew (its handles point into the effect they came from).
    void TakeCompositeHandles();
    // Called when an effect of the chain has been compiled anew from its file. The composite's
    // folded glow is its own copy of the resample's and the blend's shaders, so once an author
    // edits either of those files the list draws them pass by pass, where the edit shows. A file
    // that failed at start and now loads gets the scene targets it reads.
    KResult OnEffectReloaded(std::int32_t effectIndex);

    // Whether Render writes every pixel of the back buffer (it has its composite to draw with),
    // so that nothing drawn there before it this frame is seen.
    bool CoversBackBuffer() const;
    // What a scene object does before drawing: binds the scene targets of the first pass.
    KResult BindSceneTargets(CKD3DWindow* window);
    // Clears the scene targets to transparent black, once a frame before the scene objects draw.
    // Left as the last frame drew them, what blends onto them (a fade, additive light) would
    // build up from frame to frame: faster the higher the frame rate, and differently from
    // wherever a run started. The device's render targets are bound to them afterwards.
    KResult ClearSceneTargets(CKD3DWindow* window);
    // Index of a new, empty list that becomes the current one.
    KResult BeginEffectList();
    // Index of the new instance in the current list; E_FAIL without a current list. An effect
    // whose file did not load makes the list skipped (logged once).
    KResult AddEffectToList(std::int32_t effectIndex);
    KResult EndEffectList();
    // Copies the scene targets into the scene textures and runs the list over them.
    KResult Process(CKD3DWindow* window, std::int32_t listIndex);
    // One effect of a list; the quad and the extents carry over from one effect to the next.
    KResult ApplyEffect(Platform::Device* device, CKPostProcessingEffect* effect,
                        sPostProcessInstance* instance,
                        const std::shared_ptr<Platform::VertexBuffer>& vertexBuffer,
                        sPostProcessVertex* quad, float* extentX, float* extentY);

    // An instance of a list, for its owner to set parameters on; null when out of range.
    sPostProcessInstance* GetInstance(std::int32_t listIndex, std::int32_t instanceIndex);

    CKArray<EffectList> m_effectLists;
    // Not owned.
    CKD3DWindow* m_window = nullptr;
    std::shared_ptr<Platform::VertexDeclaration> m_quadDeclaration;
    CKPostProcessingEffect m_effects[kEffectCount];
    std::uint32_t m_textureFormat = 21;
    std::shared_ptr<Platform::Texture> m_sceneTextures[kSlotCount];
    std::shared_ptr<Platform::Surface> m_sceneSurfaces[kSlotCount];
    sRenderTargetChain m_renderTargetChains[kSlotCount];
    bool m_enabled = true;
    sRenderTargetSet m_renderTargetTable[kSlotCount];
    bool m_sceneCopied = false;
    EffectList* m_currentList = nullptr;
    // The screen quad of the first Process, kept (and rescaled in place) for every later one.
    sPostProcessVertex m_quad[4] = {};
    bool m_quadBuilt = false;
    // The quad's vertex buffer, made once and filled again only when the quad changes.
    std::shared_ptr<Platform::VertexBuffer> m_quadBuffer;
    bool m_quadBufferCurrent = false;

    // A list that ends in the resample back to the screen and the blend over the scene leaves
    // those two passes to the composite, which draws them as one (its technique "RenderGlow"):
    // the blend of this frame's instance, and the extents the resample would have read at.
    bool m_folded = false;
    std::int32_t m_foldedList = -1;
    std::int32_t m_foldedBlend = -1;
    float m_foldedExtentX = 1.0f;
    float m_foldedExtentY = 1.0f;
    Platform::EffectHandle m_foldTechnique = nullptr;
    bool m_foldEdited = false;

private:
    // Whether an effect of the list is not loaded. Process skips such a list, so the scene is
    // shown as it is rather than through half a list; once its file loads, the list runs.
    bool LacksAnEffect(const EffectList& list) const;
    // Whether the list's instances from `first` on can be left to the composite, with the quad
    // and extents as the passes before them leave them.
    bool CanFoldTail(const EffectList& list, std::int32_t first, float extentX,
                     float extentY) const;
    // What the folded passes would have done to the quad and the extents.
    void FoldTail(const EffectList& list, std::int32_t first, float* extentX, float* extentY);
    KResult RenderFolded(Platform::Device& device);
    // Clears what of the target about to be drawn lies outside the pass's quad and is not black.
    void ClearAroundQuad(Platform::Device& device, const Platform::Effect& fx,
                         Platform::EffectHandle pass, sRenderTargetChain& target,
                         const sPostProcessVertex* quad);
    KResult MakeQuadBuffer(Platform::Device& device);
    KResult CopySceneTargets();
    void ReleaseTargets();
    // Makes the two surfaces and textures of slot i's chain unless it has them. Only slot 0's
    // chain is made with the scene targets: a slot's chain is used only when an effect writes
    // that slot, and at 1280 x 720 each unused chain would hold 15 MB.
    KResult MakeChain(const CKD3DWindow& window, std::int32_t i);
    // Scene slot 0 always has its target; the normal and position slots only once an effect of
    // a list reads them, since drawing and copying targets nothing reads costs every frame and
    // 7 MB at 1280 x 720.
    KResult MakeSceneTarget(const CKD3DWindow& window, std::int32_t i);
    KResult MakeSceneTargetsRead(const CKPostProcessingEffect& effect);
    KResult LayOutSceneTargets(const CKD3DWindow& window);
    bool m_sceneSlotRead[kSlotCount] = {true, false, false};
};

// The screen quad for a back buffer of width x height, in triangle-strip order.
void BuildScreenQuad(std::int32_t width, std::int32_t height, sPostProcessVertex (&quad)[4]);

} // namespace KPostProcessing
