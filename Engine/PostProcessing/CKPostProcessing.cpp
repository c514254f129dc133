/*
 * Runs lists of full-screen effects over the rendered scene and shows the outcome. Process brings
 * the scene targets into their textures and sends each instance of one list through ApplyEffect,
 * whose passes alternate between the two targets of a chain, so that a pass reads what the one
 * before it wrote. The quad, its extents and each target's drawn area travel along from pass to
 * pass, and the quad also from frame to frame. Render then draws the colour chain's last result,
 * or the bare scene if Process ran no list. Lists are filled beforehand through BeginEffectList,
 * AddEffectToList and EndEffectList, which also decides which scene slots get targets at all.
 */
#include "Engine/PostProcessing/CKPostProcessing.h"

#include "Engine/CKD3DWindow.h"
#include "Engine/CKEffectFile.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Platform/Effects/Effect.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace KPostProcessing {

// The position in this table is the effect index used throughout: m_effects, list instances and
// the fold constants share it. Moving an entry would make kFoldResample (15, postColorUpFilter4)
// and kFoldBlend (0, postColorBlend) name other effects.
const char16_t* const kEffectFiles[kEffectCount] = {
    u"shaders\\postColorBlend.fx",       u"shaders\\postColorBloomH.fx",
    u"shaders\\postColorBloomV.fx",      u"shaders\\postColorBrightPass.fx",
    u"shaders\\postColorCombine4.fx",    u"shaders\\postColorCombine.fx",
    u"shaders\\postColorDownFilter4.fx", u"shaders\\postColorEdgeDetect.fx",
    u"shaders\\postColorGBlurH5.fx",     u"shaders\\postColorGBlurV5.fx",
    u"shaders\\postColorGBlurH13.fx",    u"shaders\\postColorGBlurV13.fx",
    u"shaders\\postColorInverse.fx",     u"shaders\\postColorMonochrome.fx",
    u"shaders\\postColorToneMap.fx",     u"shaders\\postColorUpFilter4.fx",
    u"shaders\\postDofCombine.fx",       u"shaders\\postNormalEdgeDetect.fx",
    u"shaders\\postNormalMap.fx",
};

namespace {

// The stride has to agree with the layout in kQuadElements: four floats of position and two sets
// of two floats, 32 bytes per vertex.
constexpr std::uint32_t kQuadStride = sizeof(sPostProcessVertex);
constexpr std::uint32_t kQuadBytes = 4 * kQuadStride;
constexpr std::uint32_t kStageCount = 8;

// PositionT marks positions as already transformed, so x and y are pixels of the target and no
// vertex processing moves them. Set 0 addresses the area the previous result occupies and is
// rescaled by ScaleQuad; set 1 keeps spanning the whole scene.
const Platform::VertexElement kQuadElements[] = {
    {0, 0, Platform::DeclType::Float4, Platform::DeclMethod::Default,
     Platform::DeclUsage::PositionT, 0},
    {0, 16, Platform::DeclType::Float2, Platform::DeclMethod::Default,
     Platform::DeclUsage::TexCoord, 0},
    {0, 24, Platform::DeclType::Float2, Platform::DeclMethod::Default,
     Platform::DeclUsage::TexCoord, 1},
    Platform::DeclEnd(),
};

// Gives each stage the coordinate set of its own number, so that indices left by earlier drawing
// cannot send a sampler to the wrong set. Stops at the first stage that fails.
KResult SetTexCoordIndices(Platform::Device& device) {
    for (std::uint32_t i = 0; i < kStageCount; ++i) {
        const KResult result =
            device.SetTextureStageState(i, Platform::TextureStageState::TexCoordIndex, i);
        if (Failed(result)) {
            return result;
        }
    }
    return S_OK;
}

KResult UploadQuad(Platform::VertexBuffer& buffer, const sPostProcessVertex* quad) {
    void* data = nullptr;
    // Discard gives up the old contents, so the draw of an earlier pass can still read them while
    // new memory is filled. All four vertices therefore have to be written each time, even if one
    // coordinate changed.
    KResult result = buffer.Lock(0, kQuadBytes, &data, Platform::LockFlag::Discard);
    if (Failed(result)) {
        return result;
    }
    std::memcpy(data, quad, kQuadBytes);
    return buffer.Unlock();
}

// A texture or a surface the size of the window's back buffer; the window has a device.
KResult MakeTargetTexture(const CKD3DWindow& window, std::uint32_t format,
                          std::shared_ptr<Platform::Texture>& out) {
    // One level only, in the default pool as a render target requires. Such a texture does not
    // survive a device reset, which is why ReleaseTargets lets go of it first.
    return window.m_device->CreateTexture(
        static_cast<std::uint32_t>(window.m_width), static_cast<std::uint32_t>(window.m_height), 1,
        Platform::Usage::RenderTarget, format, Platform::Pool::Default, out);
}

// The surface a target texture is drawn through. Without multisampling that is the texture's
// own first level, so the copy after each pass (a surface onto itself) falls away together with
// a second full-screen image per target; a multisampled surface has to be separate and is
// resolved into the texture by the copy.
KResult MakeTargetSurface(const CKD3DWindow& window, std::uint32_t format,
                          const std::shared_ptr<Platform::Texture>& texture,
                          std::shared_ptr<Platform::Surface>& out) {
    const Platform::PresentParameters& present = window.m_presentParameters;
    if (present.multiSampleType == Platform::MultisampleType::None) {
        return texture ? texture->GetSurfaceLevel(0, out) : E_POINTER;
    }
    return window.m_device->CreateRenderTarget(
        static_cast<std::uint32_t>(window.m_width), static_cast<std::uint32_t>(window.m_height),
        format, present.multiSampleType, present.multiSampleQuality, false, out);
}

// Copies a drawn surface into its texture's level unless they are one and the same.
KResult CopyIntoTexture(Platform::Device& device, const std::shared_ptr<Platform::Surface>& drawn,
                        const std::shared_ptr<Platform::Surface>& level) {
    // This compares object identity, not contents. It relies on GetSurfaceLevel handing out the
    // same object for a level each time; with a new one per call the copy would be attempted
    // again.
    if (drawn == level) {
        return S_OK;
    }
    // Both sides have the window's size, so no filter is needed. For a multisampled source this
    // call is also the resolve.
    return device.StretchRect(drawn, nullptr, level, nullptr, Platform::TextureFilter::None);
}

// The effects whose pair at the end of a list the composite draws as one pass: the resample of
// the reduced result back to the screen, then the blend of that over the scene.
constexpr std::int32_t kFoldResample = 15;
constexpr std::int32_t kFoldBlend = 0;
// Looked up in the composite's effect, not in the two effects it replaces. If the composite lacks
// it, the handle is null and CanFoldTail refuses.
constexpr const char* kFoldTechnique = "RenderGlow";

// Whether a pass leaves no pixel of its quad as it was: nothing blends, tests, masks, culls or
// drops what it draws. Only then may the clear before it spare the quad. A state the pass does
// not set is the device's.
bool PassCoversQuad(const Platform::Device& device, const Platform::Effect& fx,
                    Platform::EffectHandle pass) {
    struct sNeed {
        std::uint32_t state;
        std::uint32_t value;
    };
    static constexpr sNeed kNeeds[] = {
        {Platform::RenderState::AlphaBlendEnable, 0},
        {Platform::RenderState::AlphaTestEnable, 0},
        {Platform::RenderState::ZEnable, 0},
        {Platform::RenderState::StencilEnable, 0},
        {Platform::RenderState::ScissorTestEnable, 0},
        {Platform::RenderState::FillMode, Platform::Fill::Solid},
        {Platform::RenderState::CullMode, Platform::Cull::None},
        {Platform::RenderState::ColorWriteEnable, 0xF},
    };
    // One unmet need settles it. A false answer only costs a larger clear in ClearAroundQuad,
    // whereas a wrong true would leave old pixels showing inside the quad, so a state that cannot
    // be read counts as unmet.
    for (const sNeed& need : kNeeds) {
        std::uint32_t value = 0;
        if (fx.GetPassRenderState(pass, need.state, value) != S_OK &&
            Failed(device.GetRenderState(need.state, value))) {
            return false;
        }
        // Only the low four bits, one per colour channel, matter here. A mask of 0x7 fails,
        // because the old alpha would stay.
        const bool ok = need.state == Platform::RenderState::ColorWriteEnable
                            ? (value & 0xFu) == 0xFu
                            : value == need.value;
        if (!ok) {
            return false;
        }
    }
    return !fx.PassMayDiscard(pass);
}

// A pass without the annotation keeps scale 1, so it draws at the size the previous pass left.
float PassScale(const Platform::Effect& fx, Platform::EffectHandle pass, const char* name) {
    float scale = 1.0f;
    if (Platform::EffectHandle a = fx.GetAnnotationByName(pass, name)) {
        fx.GetFloat(a, scale);
    }
    return scale;
}

// What ApplyEffect does to the quad and the extents for one pass of the given scales; whether
// the quad changed.
bool ScaleQuad(sPostProcessVertex* quad, float scaleX, float scaleY, float* extentX,
               float* extentY) {
    // The order matters: the coordinates take the extents left by the previous pass, which is the
    // area its result fills, and only afterwards are the extents scaled for the next reader. At
    // width 800 a pass of scale 0.25 reads u up to 1, draws to x = 199.5 and leaves extentX at
    // 0.25; the next pass then reads u up to 0.25.
    bool changed = false;
    // Exact comparison is enough, as the coordinate was copied from an extent. An unchanged quad
    // returns false and spares the caller an upload.
    if (quad[1].u0 != *extentX) {
        quad[1].u0 = quad[3].u0 = *extentX;
        changed = true;
    }
    if (quad[2].v0 != *extentY) {
        quad[2].v0 = quad[3].v0 = *extentY;
        changed = true;
    }
    if (scaleX != 1.0f) {
        // The half pixel is taken off before scaling and put back after, so that the width is
        // scaled and not the shifted edge: (799.5 + 0.5) * 0.25 - 0.5 = 199.5. Scaling 799.5
        // directly would put the edge at 199.875.
        quad[1].x = quad[3].x = (quad[1].x + 0.5f) * scaleX - 0.5f;
        changed = true;
    }
    if (scaleY != 1.0f) {
        quad[2].y = quad[3].y = (quad[2].y + 0.5f) * scaleY - 0.5f;
        changed = true;
    }
    *extentX *= scaleX;
    *extentY *= scaleY;
    return changed;
}

// Sets an effect's two owner parameters from an instance, as the chain always has.
void SetInstanceParameters(Platform::Effect& fx, const Platform::EffectHandle (&handles)[2],
                           const std::int32_t (&sizes)[2], const sPostProcessInstance& instance) {
    // A null handle means the effect has no such parameter. Sizes above 1 come from the instance's
    // own array, all others from its four plain values.
    for (int p = 0; p < 2; ++p) {
        if (!handles[p]) {
            continue;
        }
        if (sizes[p] > 1) {
            // Without an array nothing is set, and the parameter keeps the value it had in the
            // effect.
            if (instance.parameterArrays[p]) {
                fx.SetFloatArray(handles[p], instance.parameterArrays[p].get(),
                                 static_cast<std::uint32_t>(sizes[p]));
            }
        } else {
            const float* v = instance.parameterValues[p];
            fx.SetVector(handles[p], Platform::Vector4{v[0], v[1], v[2], v[3]});
        }
    }
}

} // namespace

// Fills the corners in strip order: top left, top right, bottom left, bottom right. ScaleQuad
// depends on this, as it moves 1 and 3 as the right edge and 2 and 3 as the bottom edge. For 800
// by 600 the far corner is at 799.5, 599.5, so pixel centres 0 to 799 and 0 to 599 lie inside.
void BuildScreenQuad(std::int32_t width, std::int32_t height, sPostProcessVertex (&quad)[4]) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Half a pixel up and left: pixel centres are at integer coordinates, and texel centres
    // have to land on them.
    quad[0] = {-0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    quad[1] = {w - 0.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    quad[2] = {-0.5f, h - 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    quad[3] = {w - 0.5f, h - 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
}

// OnLostDevice already drops targets and quad buffer. The declaration is left alone at a device
// loss, so it has to be released here.
CKPostProcessing::~CKPostProcessing() {
    OnLostDevice();
    m_quadDeclaration.reset();
    m_currentList = nullptr;
}

// The window's m_renderPasses and m_targetsPerPass have to be set before this call, because the
// reset inside it lays out the scene targets by them.
KResult CKPostProcessing::Init(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    m_window = window;
    // Set ahead of OnResetDevice, which creates the scene targets in this format.
    m_textureFormat = Platform::Format::A8R8G8B8;
    OnResetDevice(window);
    KResult result = window->m_device->CreateVertexDeclaration(kQuadElements, m_quadDeclaration);
    if (Failed(result)) {
        return result;
    }
    // A repeated Init replaces the composite. The handles taken from the old one are void from
    // here until TakeCompositeHandles runs.
    delete m_effectFile;
    m_effectFile = new (std::nothrow) CKEffectFile(window);
    if (!m_effectFile) {
        return E_OUTOFMEMORY;
    }
    m_effectFile->m_compileFlags = 0;
    result = m_effectFile->Load();
    // Without its file (logged by Load) the composite's plain copy still shows the picture.
    if (Failed(result) && Failed(m_effectFile->LoadStandIn())) {
        return result;
    }
    // Comes after the load, since the techniques are looked up in the effect that Load or
    // LoadStandIn has produced.
    TakeCompositeHandles();
    for (int i = 0; i < kEffectCount; ++i) {
        // A file that fails stays unloaded; the others still work.
        m_effects[i].Init(m_effectFile->m_compileFlags, kEffectFiles[i], window);
    }
    return S_OK;
}

// Technique handles belong to one effect object, so they have to be taken again whenever the
// composite's effect is replaced. Without an effect both become null, which CoversBackBuffer and
// CanFoldTail test for.
void CKPostProcessing::TakeCompositeHandles() {
    m_technique = m_effectFile && m_effectFile->m_effect
                      ? m_effectFile->m_effect->GetTechniqueByName("RenderNoLight")
                      : nullptr;
    m_foldTechnique = m_effectFile && m_effectFile->m_effect
                          ? m_effectFile->m_effect->GetTechniqueByName(kFoldTechnique)
                          : nullptr;
}

// The caller passes an index within the effect table. The reloaded file may read scene slots that
// no effect read before, so their targets are made here as well.
KResult CKPostProcessing::OnEffectReloaded(std::int32_t effectIndex) {
    if (effectIndex == kFoldResample || effectIndex == kFoldBlend) {
        // The composite's fold technique is shader code of its own and would not show an edit to
        // either effect. With this flag set CanFoldTail refuses, and the pair runs as separate
        // passes.
        m_foldEdited = true;
    }
    return MakeSceneTargetsRead(m_effects[effectIndex]);
}

// Every reference has to go: the table shares its surfaces with m_sceneSurfaces, and a surface may
// be a level of a texture. A single one left in the default pool makes a Direct3D 9 device reset
// fail.
void CKPostProcessing::ReleaseTargets() {
    for (int i = 0; i < kSlotCount; ++i) {
        m_sceneTextures[i].reset();
        m_sceneSurfaces[i].reset();
        for (int k = 0; k < 2; ++k) {
            m_renderTargetChains[i].surfaces[k].reset();
            m_renderTargetChains[i].textures[k].reset();
        }
        for (int k = 0; k < kSlotCount; ++k) {
            m_renderTargetTable[i].textureSurfaces[k].reset();
            m_renderTargetTable[i].renderSurfaces[k].reset();
        }
    }
}

// Lets go of what is tied to the device's default pool. Lists, instance parameters, m_quad and the
// record of slots read are kept, so that OnResetDevice can rebuild the targets without the lists
// being made again.
KResult CKPostProcessing::OnLostDevice() {
    for (CKPostProcessingEffect& effect : m_effects) {
        if (effect.m_loaded) {
            effect.OnLostDevice();
        }
    }
    if (m_effectFile && m_effectFile->m_effect) {
        m_effectFile->m_effect->OnLostDevice();
    }
    ReleaseTargets();
    m_quadBuffer.reset();
    // The next buffer starts empty, so MakeQuadBuffer must not take it for filled.
    m_quadBufferCurrent = false;
    return S_OK;
}

KResult CKPostProcessing::OnResetDevice(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    // Releasing first lets a reset run without a preceding OnLostDevice; otherwise MakeSceneTarget
    // would find the old targets and keep them.
    ReleaseTargets();
    for (int i = 0; i < kSlotCount; ++i) {
        // Slot 0 is needed even without effects, since Render shows it. Another slot costs a
        // full-screen target only once an effect reads it.
        if (i == 0 || m_sceneSlotRead[i]) {
            const KResult result = MakeSceneTarget(*window, i);
            if (Failed(result)) {
                return result;
            }
        }
    }
    // Only the chain that Render shows is made up front. ApplyEffect makes the others when an
    // effect first writes to them.
    const KResult chain = MakeChain(*window, 0);
    if (Failed(chain)) {
        return chain;
    }
    return LayOutSceneTargets(*window);
}

KResult CKPostProcessing::MakeSceneTarget(const CKD3DWindow& window, std::int32_t i) {
    // A complete pair is kept, so callers may ask again for slots that already have their target.
    if (m_sceneTextures[i] && m_sceneSurfaces[i]) {
        return S_OK;
    }
    KResult result = MakeTargetTexture(window, m_textureFormat, m_sceneTextures[i]);
    if (Succeeded(result)) {
        result = MakeTargetSurface(window, m_textureFormat, m_sceneTextures[i], m_sceneSurfaces[i]);
    }
    if (Failed(result)) {
        // Both go together on a failure. A texture without its surface would otherwise pass for a
        // target in LayOutSceneTargets and MakeSceneTargetsRead, which look at the texture alone.
        m_sceneTextures[i].reset();
        m_sceneSurfaces[i].reset();
    }
    return result;
}

KResult CKPostProcessing::LayOutSceneTargets(const CKD3DWindow& window) {
    // Slots without a texture keep a null level, which is copied into the table as an empty place.
    std::shared_ptr<Platform::Surface> levels[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i) {
        if (!m_sceneTextures[i]) {
            continue;
        }
        const KResult result = m_sceneTextures[i]->GetSurfaceLevel(0, levels[i]);
        if (Failed(result)) {
            return result;
        }
    }
    // Which scene targets each scene pass binds, and where each is copied afterwards; a slot no
    // effect reads has no target, and its place stays empty.
    switch (window.m_renderPasses) {
        // Two targets at a time: the first scene pass draws slots 0 and 1, the second slot 2 alone
        // at index 0.
        case 2:
            m_renderTargetTable[0].renderSurfaces[0] = m_sceneSurfaces[0];
            m_renderTargetTable[0].renderSurfaces[1] = m_sceneSurfaces[1];
            m_renderTargetTable[0].textureSurfaces[0] = levels[0];
            m_renderTargetTable[0].textureSurfaces[1] = levels[1];
            m_renderTargetTable[1].renderSurfaces[0] = m_sceneSurfaces[2];
            m_renderTargetTable[1].textureSurfaces[0] = levels[2];
            break;
        case 3:
            for (int k = 0; k < kSlotCount; ++k) {
                m_renderTargetTable[k].renderSurfaces[0] = m_sceneSurfaces[k];
                m_renderTargetTable[k].textureSurfaces[0] = levels[k];
            }
            break;
        default:
            // One scene pass binds all slots at once, so only the first set is filled.
            for (int k = 0; k < kSlotCount; ++k) {
                m_renderTargetTable[0].renderSurfaces[k] = m_sceneSurfaces[k];
                m_renderTargetTable[0].textureSurfaces[k] = levels[k];
            }
            break;
    }
    return S_OK;
}

// Creates only what is absent, so ApplyEffect can call it for each effect at the cost of a few
// tests. After a failure the parts already made stay, and the next call goes on from there.
KResult CKPostProcessing::MakeChain(const CKD3DWindow& window, std::int32_t i) {
    if (!window.m_device) {
        return E_POINTER;
    }
    sRenderTargetChain& chain = m_renderTargetChains[i];
    KResult result = S_OK;
    for (int k = 0; k < 2 && Succeeded(result); ++k) {
        if (!chain.textures[k]) {
            result = MakeTargetTexture(window, Platform::Format::A8R8G8B8, chain.textures[k]);
            // Nothing is assumed of a new target's pixels: its first pass clears all of them.
            chain.drawn[k] = {window.m_width, window.m_height};
        }
    }
    // Runs after both textures exist, because without multisampling a surface is taken from its
    // texture.
    for (int k = 0; k < 2 && Succeeded(result); ++k) {
        if (!chain.surfaces[k]) {
            result = MakeTargetSurface(window, Platform::Format::A8R8G8B8, chain.textures[k],
                                       chain.surfaces[k]);
        }
    }
    return result;
}

// Binds the first set only, which is what the first scene pass draws into. Targets bound before a
// failure stay bound.
KResult CKPostProcessing::BindSceneTargets(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    for (std::int32_t i = 0; i < window->m_targetsPerPass && i < kSlotCount; ++i) {
        const std::shared_ptr<Platform::Surface>& target = m_renderTargetTable[0].renderSurfaces[i];
        if (!target) {
            // An index whose slot no effect reads keeps whatever the device has bound there.
            continue;
        }
        const KResult result =
            window->m_device->SetRenderTarget(static_cast<std::uint32_t>(i), target);
        if (Failed(result)) {
            return result;
        }
    }
    return S_OK;
}

bool CKPostProcessing::CoversBackBuffer() const {
    // Both of the composite's techniques draw the screen quad unblended over the whole picture,
    // once there is a scene to show: targets released at a loss and not made again leave Render
    // nothing to draw.
    const sRenderTargetSet& set = m_renderTargetTable[0];
    // The two surfaces are the ones CopySceneTargets asks for in slot 0; without them Render
    // returns an error before it draws anything.
    return m_effectFile && m_effectFile->m_effect && m_technique && set.renderSurfaces[0] &&
           set.textureSurfaces[0];
}

KResult CKPostProcessing::ClearSceneTargets(CKD3DWindow* window) {
    const KResult bound = BindSceneTargets(window);
    if (Failed(bound)) {
        return bound;
    }
    // Clear reaches every target bound at the time, hence the binding first. BindSceneTargets has
    // already turned away a null window or device.
    return window->m_device->Clear(0, nullptr, Platform::ClearFlag::Target, 0, 1.0f, 0);
}

// The result doubles as the index of the new list: zero and above is an index for Process and
// GetInstance, a failure code is negative. Calling it again while a list is open simply moves on
// to a new one.
KResult CKPostProcessing::BeginEffectList() {
    EffectList* list = m_effectLists.Append();
    if (!list) {
        return E_OUTOFMEMORY;
    }
    m_currentList = list;
    return m_effectLists.GetCount() - 1;
}

// Needs an open list and returns the instance's position in it, or a negative failure code. An
// effect that is not loaded is still added, and it makes Process pass over the whole list.
KResult CKPostProcessing::AddEffectToList(std::int32_t effectIndex) {
    if (!m_currentList) {
        return E_FAIL;
    }
    // An index outside the table would read past the effects.
    if (effectIndex < 0 || effectIndex >= kEffectCount) {
        return E_INVALIDARG;
    }
    // The list is logged as skipped once, for the first effect it lacks.
    const bool lackedOne = LacksAnEffect(*m_currentList);
    // lackedOne has to be taken before this Append. Afterwards the new instance would be counted
    // as the missing effect itself, and the message would never be logged.
    sPostProcessInstance* instance = m_currentList->Append();
    if (!instance) {
        return E_OUTOFMEMORY;
    }
    instance->effectIndex = effectIndex;
    const CKPostProcessingEffect& effect = m_effects[effectIndex];
    if (!effect.m_loaded && !lackedOne) {
        CKWString message(u"Effect list skipped, the scene is shown without it: it needs the "
                          u"effect file that could not be loaded: ");
        message += kEffectFiles[effectIndex];
        KVT_LOG_ERROR(u"KPostProcessing::CKPostProcessing::AddEffectToList", message);
    }
    const KResult targets = MakeSceneTargetsRead(effect);
    if (Failed(targets)) {
        // The half-made instance is taken out again, so that a failed call leaves the list as it
        // was.
        m_currentList->RemoveAt(m_currentList->GetCount() - 1);
        return targets;
    }
    for (int p = 0; p < 2; ++p) {
        const std::int32_t size = effect.m_parameterSizes[p];
        if (size <= 1) {
            continue;
        }
        instance->parameterArrays[p].reset(new (std::nothrow) float[size]);
        if (!instance->parameterArrays[p]) {
            m_currentList->RemoveAt(m_currentList->GetCount() - 1);
            return E_OUTOFMEMORY;
        }
        for (std::int32_t k = 0; k < size; ++k) {
            // Until the owner fills the array each element holds its own index: a size of 4 starts
            // as 0, 1, 2, 3.
            instance->parameterArrays[p][k] = static_cast<float>(k);
        }
    }
    return m_currentList->GetCount() - 1;
}

// The indices need no test here, as AddEffectToList admits only those within the table.
bool CKPostProcessing::LacksAnEffect(const EffectList& list) const {
    for (const sPostProcessInstance& instance : list) {
        if (!m_effects[instance.effectIndex].m_loaded) {
            return true;
        }
    }
    return false;
}

// A slot once marked stays marked even if its target cannot be made now, so the next OnResetDevice
// tries again. Slot 0 is left out because it has a target regardless.
KResult CKPostProcessing::MakeSceneTargetsRead(const CKPostProcessingEffect& effect) {
    bool added = false;
    for (int i = 1; i < kSlotCount; ++i) {
        // Source textures count too: until a chain has been drawn on, ApplyEffect binds the scene
        // texture of that slot in its place.
        if (!m_sceneSlotRead[i] && (effect.m_sceneTextures[i] || effect.m_sourceTextures[i])) {
            m_sceneSlotRead[i] = true;
            added = true;
        }
    }
    // Without targets (before the first reset, or while the device is lost) the next reset
    // makes them.
    if (!added || !m_window || !m_window->m_device || !m_sceneTextures[0]) {
        return S_OK;
    }
    for (int i = 1; i < kSlotCount; ++i) {
        if (m_sceneSlotRead[i]) {
            const KResult result = MakeSceneTarget(*m_window, i);
            if (Failed(result)) {
                return result;
            }
        }
    }
    // The table still has empty places for the new slots and has to be filled anew; otherwise
    // scene passes would not bind them.
    return LayOutSceneTargets(*m_window);
}

KResult CKPostProcessing::EndEffectList() {
    if (!m_currentList) {
        return E_FAIL;
    }
    m_currentList = nullptr;
    return S_OK;
}

// Gives null for either index out of range, which RenderFolded tests for before it uses the
// blend's parameters.
sPostProcessInstance* CKPostProcessing::GetInstance(std::int32_t listIndex,
                                                    std::int32_t instanceIndex) {
    if (listIndex < 0 || listIndex >= m_effectLists.GetCount()) {
        return nullptr;
    }
    EffectList& list = m_effectLists[listIndex];
    if (instanceIndex < 0 || instanceIndex >= list.GetCount()) {
        return nullptr;
    }
    return &list[instanceIndex];
}

// Makes the scene readable as textures. With multisampling each surface is resolved; without it
// the calls fall through CopyIntoTexture, but the check for absent targets still applies.
KResult CKPostProcessing::CopySceneTargets() {
    if (!m_window || !m_window->m_device) {
        return E_POINTER;
    }
    // The first set holds as many targets as one scene pass binds.
    std::int32_t count = m_window->m_targetsPerPass;
    // A count outside 1 to kSlotCount becomes kSlotCount and is not moved to the nearer bound: 0
    // also yields all slots.
    count = count < 1 || count > kSlotCount ? kSlotCount : count;
    const sRenderTargetSet& set = m_renderTargetTable[0];
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0 && !m_sceneSlotRead[i]) {
            continue;
        }
        // Released at a device loss and not made again yet.
        if (!set.renderSurfaces[i] || !set.textureSurfaces[i]) {
            return E_FAIL;
        }
        const KResult result =
            CopyIntoTexture(*m_window->m_device, set.renderSurfaces[i], set.textureSurfaces[i]);
        if (Failed(result)) {
            return result;
        }
    }
    return S_OK;
}

// Belongs between drawing the scene and Render. The flags are cleared first, so each early return
// leaves m_sceneCopied false, and Render then copies and shows the scene by itself.
KResult CKPostProcessing::Process(CKD3DWindow* window, std::int32_t listIndex) {
    m_sceneCopied = false;
    m_folded = false;
    if (!m_enabled) {
        return S_OK;
    }
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    if (listIndex < 0 || listIndex >= m_effectLists.GetCount()) {
        return E_INVALIDARG;
    }
    // One missing effect drops the whole list, since later effects would read results that were
    // never drawn. This counts as success, and the plain scene is shown.
    if (LacksAnEffect(m_effectLists[listIndex])) {
        return S_OK;
    }
    KResult result = CopySceneTargets();
    if (Failed(result)) {
        return result;
    }
    m_sceneCopied = true;
    // Extents restart at 1 because the first pass reads the scene, which fills its whole texture.
    float extentX = 1.0f;
    float extentY = 1.0f;
    // The quad is built once and then carried on from where the last pass left it. A list's scales
    // therefore have to multiply back to 1, such as 0.25 and later 4, for the next frame to begin
    // at full size.
    if (!m_quadBuilt) {
        BuildScreenQuad(window->m_width, window->m_height, m_quad);
        m_quadBuilt = true;
    }
    Platform::Device& device = *window->m_device;
    result = MakeQuadBuffer(device);
    if (Failed(result)) {
        return result;
    }
    for (sRenderTargetChain& chain : m_renderTargetChains) {
        // Makes the first read of each chain in this frame fall on the scene and not on last
        // frame's result.
        chain.firstRender = true;
    }
    EffectList& list = m_effectLists[listIndex];
    const std::int32_t count = list.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // Tested only at the last two instances: with five in the list at i = 3. The extents must
        // be those the earlier effects left, so this cannot be decided before the loop.
        if (i == count - 2 && CanFoldTail(list, i, extentX, extentY)) {
            FoldTail(list, i, &extentX, &extentY);
            m_folded = true;
            // FoldTail draws nothing. Render needs the list and the blend's position to fetch the
            // blend's parameters.
            m_foldedList = listIndex;
            m_foldedBlend = i + 1;
            break;
        }
        sPostProcessInstance& instance = list[i];
        ApplyEffect(&device, &m_effects[instance.effectIndex], &instance, m_quadBuffer, m_quad,
                    &extentX, &extentY);
    }
    // The buffer is kept for the next frame; the stream need not hold it meanwhile.
    device.SetStreamSource(0, nullptr, 0, 0);
    return S_OK;
}

// Keeps one buffer across frames and uploads only if m_quad has changed since the last upload.
// Discard locks in UploadQuad need the Dynamic usage given here.
KResult CKPostProcessing::MakeQuadBuffer(Platform::Device& device) {
    // A reset the chain was not told about leaves the buffer without its device.
    if (m_quadBuffer && !m_quadBuffer->IsValid()) {
        m_quadBuffer.reset();
    }
    if (!m_quadBuffer) {
        const KResult made = device.CreateVertexBuffer(
            kQuadBytes, Platform::Usage::Dynamic | Platform::Usage::WriteOnly, 0,
            Platform::Pool::Default, m_quadBuffer);
        if (Failed(made)) {
            return made;
        }
        m_quadBufferCurrent = false;
    }
    if (!m_quadBufferCurrent) {
        const KResult uploaded = UploadQuad(*m_quadBuffer, m_quad);
        if (Failed(uploaded)) {
            return uploaded;
        }
        m_quadBufferCurrent = true;
    }
    return S_OK;
}

// Tells whether one composite pass can stand for the last two effects without changing the
// picture. It changes nothing: the extents are passed by value and the quad is tried on a copy. A
// refusal just lets both effects run as usual.
bool CKPostProcessing::CanFoldTail(const EffectList& list, std::int32_t first, float extentX,
                                   float extentY) const {
    if (m_foldEdited || !m_foldTechnique || !m_window || first + 2 != list.GetCount() ||
        list[first].effectIndex != kFoldResample || list[first + 1].effectIndex != kFoldBlend) {
        return false;
    }
    const CKPostProcessingEffect& resample = m_effects[kFoldResample];
    const CKPostProcessingEffect& blend = m_effects[kFoldBlend];
    // Both have to write the colour slot, because RenderFolded reads the colour chain and Render
    // shows it.
    if (!resample.m_loaded || !blend.m_loaded || !resample.m_effect || !blend.m_effect ||
        resample.m_renderTarget != kSlotColor || blend.m_renderTarget != kSlotColor) {
        return false;
    }
    Platform::EffectTechniqueDesc resampleDesc{};
    Platform::EffectTechniqueDesc blendDesc{};
    // FoldTail takes the scales from pass 0 alone, so a second pass in either effect would be
    // lost.
    if (Failed(resample.m_effect->GetTechniqueDesc(resample.m_technique, resampleDesc)) ||
        Failed(blend.m_effect->GetTechniqueDesc(blend.m_technique, blendDesc)) ||
        resampleDesc.passes != 1 || blendDesc.passes != 1) {
        return false;
    }
    // The composite draws the screen quad of the window's size: the resample has to bring the
    // quad back to exactly that, so that every pixel reads where it would have.
    const Platform::EffectHandle pass = resample.m_effect->GetPass(resample.m_technique, 0);
    const float scaleX = PassScale(*resample.m_effect, pass, "fScaleX");
    const float scaleY = PassScale(*resample.m_effect, pass, "fScaleY");
    sPostProcessVertex quad[4];
    std::memcpy(quad, m_quad, sizeof(quad));
    // A dry run of the resample. At width 800, an edge at 199.5 with extent 0.25 and scale 4
    // becomes (199.5 + 0.5) * 4 - 0.5 = 799.5 with extent 1, which matches the screen.
    ScaleQuad(quad, scaleX, scaleY, &extentX, &extentY);
    sPostProcessVertex screen[4];
    BuildScreenQuad(m_window->m_width, m_window->m_height, screen);
    // The near and far corners suffice, since ScaleQuad gives vertices 1 and 2 the same edges as
    // 3. The comparison is exact: a scale that rounds slightly off leads to a refusal.
    return extentX == 1.0f && extentY == 1.0f && quad[0].x == screen[0].x &&
           quad[0].y == screen[0].y && quad[3].x == screen[3].x && quad[3].y == screen[3].y;
}

// Moves the quad and extents on just as the two passes would have done. Left out, the next frame
// would start with the reduced quad.
void CKPostProcessing::FoldTail(const EffectList& list, std::int32_t first, float* extentX,
                                float* extentY) {
    // Saved before the loop scales them: the folded pass reads the reduced result, say up to 0.25,
    // and not the extent of 1 that follows the resample.
    m_foldedExtentX = *extentX;
    m_foldedExtentY = *extentY;
    for (std::int32_t i = first; i < list.GetCount(); ++i) {
        const CKPostProcessingEffect& effect = m_effects[list[i].effectIndex];
        const Platform::EffectHandle pass = effect.m_effect->GetPass(effect.m_technique, 0);
        if (ScaleQuad(m_quad, PassScale(*effect.m_effect, pass, "fScaleX"),
                      PassScale(*effect.m_effect, pass, "fScaleY"), extentX, extentY)) {
            // Nothing is drawn from the buffer here, so the upload is left to MakeQuadBuffer in
            // the next Process.
            m_quadBufferCurrent = false;
        }
    }
}

// Draws all passes of one effect into the chain of its m_renderTarget slot. For each pass it
// scales the quad, binds the sources, clears around the quad, draws, resolves and swaps the
// chain's two targets. Quad and extents are changed in place and carry over to the next effect.
KResult CKPostProcessing::ApplyEffect(Platform::Device* device, CKPostProcessingEffect* effect,
                                      sPostProcessInstance* instance,
                                      const std::shared_ptr<Platform::VertexBuffer>& vertexBuffer,
                                      sPostProcessVertex* quad, float* extentX, float* extentY) {
    if (!effect || !effect->m_loaded || !effect->m_effect) {
        return E_FAIL;
    }
    if (!device || !instance || !vertexBuffer || !quad || !extentX || !extentY) {
        return E_POINTER;
    }
    Platform::Effect& fx = *effect->m_effect;
    for (int i = 0; i < kSlotCount; ++i) {
        if (effect->m_sceneTextures[i]) {
            // Scene textures stay the same for the whole effect and are bound once. Source
            // textures change with every swap and are bound per pass below.
            fx.SetTexture(effect->m_sceneTextures[i], m_sceneTextures[i]);
        }
    }
    SetInstanceParameters(fx, effect->m_parameterHandles, effect->m_parameterSizes, *instance);
    // Only the chain written to must exist. A source chain that has not been drawn on this frame
    // is replaced by the scene texture.
    const KResult chain = m_window ? MakeChain(*m_window, effect->m_renderTarget) : E_POINTER;
    if (Failed(chain)) {
        return chain;
    }
    if (Failed(device->BeginScene())) {
        return S_OK;
    }
    fx.SetTechnique(effect->m_technique);
    KResult result = device->SetVertexDeclaration(m_quadDeclaration);
    if (Succeeded(result)) {
        result = SetTexCoordIndices(*device);
    }
    if (Failed(result)) {
        // The scene is closed on every way out, so that the next frame can begin its own.
        device->EndScene();
        return result;
    }
    std::uint32_t passes = 0;
    result = fx.Begin(&passes, 0);
    if (Failed(result)) {
        device->EndScene();
        return result;
    }
    sRenderTargetChain& target = m_renderTargetChains[effect->m_renderTarget];
    for (std::uint32_t q = 0; q < passes; ++q) {
        const Platform::EffectHandle pass = fx.GetPass(effect->m_technique, q);
        if (ScaleQuad(quad, PassScale(fx, pass, "fScaleX"), PassScale(fx, pass, "fScaleY"), extentX,
                      extentY)) {
            UploadQuad(*vertexBuffer, quad);
            // The flag speaks of m_quad in m_quadBuffer alone. After an upload of another quad or
            // into another buffer it goes false, and MakeQuadBuffer uploads again.
            m_quadBufferCurrent = vertexBuffer == m_quadBuffer && quad == m_quad;
        }
        for (int i = 0; i < kSlotCount; ++i) {
            if (!effect->m_sourceTextures[i]) {
                continue;
            }
            const sRenderTargetChain& chain = m_renderTargetChains[i];
            // A chain's current index names the target to draw next, so 1 - current is the one
            // drawn last. With current 0 a pass draws target 0 and swaps to 1; the next pass reads
            // 0 and draws 1, and so never samples the target it is drawing on.
            fx.SetTexture(effect->m_sourceTextures[i], chain.firstRender
                                                           ? m_sceneTextures[i]
                                                           : chain.textures[1 - chain.current]);
        }
        device->SetRenderTarget(0, target.surfaces[target.current]);
        // Must follow the binding of the sources: cleared earlier, it would make the chain's first
        // pass read a target not yet drawn this frame instead of the scene.
        target.firstRender = false;
        // Needs the target already bound, as Clear works on what the device has bound, and comes
        // before the draw, which it would otherwise wipe out.
        ClearAroundQuad(*device, fx, pass, target, quad);

        fx.BeginPass(q);
        device->SetStreamSource(0, vertexBuffer, 0, kQuadStride);
        device->DrawPrimitive(Platform::PrimitiveType::TriangleStrip, 0, 2);
        fx.EndPass();

        // With multisampling the next pass can sample the result only after this resolve.
        // Otherwise surface and level are the same object, and nothing is copied.
        for (int k = 0; k < 2 && Succeeded(result); ++k) {
            std::shared_ptr<Platform::Surface> level;
            result = target.textures[k]->GetSurfaceLevel(0, level);
            if (Succeeded(result)) {
                result = CopyIntoTexture(*device, target.surfaces[k], level);
            }
        }
        if (Failed(result)) {
            fx.End();
            device->EndScene();
            return result;
        }
        // Swapped after each pass and kept between effects and frames, so 1 - current remains the
        // latest result for Render too.
        target.current = 1 - target.current;
    }
    fx.End();
    device->EndScene();
    return S_OK;
}

void CKPostProcessing::ClearAroundQuad(Platform::Device& device, const Platform::Effect& fx,
                                       Platform::EffectHandle pass, sRenderTargetChain& target,
                                       const sPostProcessVertex* quad) {
    // Every pass sees its target as if cleared to transparent black: what a reduced pass reads
    // beyond its own quad has to be black, as it always was. The pixels the quad overwrites and
    // those no pass has drawn on since the last clear are black or about to be drawn already.
    sTargetArea& drawn = target.drawn[target.current];
    // Without a window both sizes are 0, every range clamps to nothing and no clear is issued.
    const std::int32_t width = m_window ? m_window->m_width : 0;
    const std::int32_t height = m_window ? m_window->m_height : 0;
    // Pixel centres lie on integers and the quad's corner at -0.5: the quad covers the pixels
    // below its far edge; one more is counted as drawn, none as covered for sure.
    const bool fromCorner = quad[0].x == -0.5f && quad[0].y == -0.5f;
    // The two roundings err in opposite directions. For an edge at 100.3 coverage counts 100
    // pixels and the drawn area 102, so a doubtful pixel at the edge is cleared and never taken
    // for black.
    const auto coveredTo = [](float edge, std::int32_t size) {
        return std::clamp(static_cast<std::int32_t>(std::floor(edge + 0.5f)), 0, size);
    };
    const auto drawnTo = [](float edge, std::int32_t size) {
        return std::clamp(static_cast<std::int32_t>(std::ceil(edge + 0.5f)) + 1, 0, size);
    };
    // If the pass may leave pixels of its quad untouched, coverage is 0 and the first rectangle
    // below takes in the whole drawn area.
    const bool covers = fromCorner && PassCoversQuad(device, fx, pass);
    const std::int32_t coveredW = covers ? coveredTo(quad[3].x, width) : 0;
    const std::int32_t coveredH = covers ? coveredTo(quad[3].y, height) : 0;
    Platform::Rect rects[2];
    std::uint32_t count = 0;
    // The first rectangle is the strip right of the quad, the second the part below it. With 800
    // by 600 drawn and a quad of 200 by 150 they are (200, 0, 800, 600) and (0, 150, 200, 600),
    // which do not overlap. A quad larger than the drawn area yields neither.
    if (drawn.width > coveredW && drawn.height > 0) {
        rects[count++] = {coveredW, 0, drawn.width, drawn.height};
    }
    if (drawn.height > coveredH && std::min(coveredW, drawn.width) > 0) {
        rects[count++] = {0, coveredH, std::min(coveredW, drawn.width), drawn.height};
    }
    if (count > 0) {
        device.Clear(count, rects, Platform::ClearFlag::Target, 0x00000000u, 1.0f, 0);
    }
    // Recorded for the next pass on this same target. The quad of 200 by 150 leaves 201 by 151, so
    // repeating it clears only a rim one pixel wide. A quad that does not start at the corner
    // counts as the whole target.
    drawn = fromCorner ? sTargetArea{drawnTo(quad[3].x, width), drawnTo(quad[3].y, height)}
                       : sTargetArea{width, height};
}

// Draws resample and blend as one pass of the composite. Render has already set the declaration,
// coordinate indices and fill mode, and Process has recorded which instance was folded.
KResult CKPostProcessing::RenderFolded(Platform::Device& device) {
    Platform::Effect& effect = *m_effectFile->m_effect;
    const sPostProcessInstance* blend = GetInstance(m_foldedList, m_foldedBlend);
    const CKPostProcessingEffect& blendEffect = m_effects[kFoldBlend];
    // The parameters the blend would have been given, under the same names in the composite.
    Platform::EffectHandle handles[2] = {};
    // Handles are valid only for the effect they came from, so each parameter is found again by
    // its name. One that the composite lacks gets a null handle, which SetInstanceParameters
    // skips.
    for (int p = 0; p < 2; ++p) {
        const char* name = nullptr;
        Platform::EffectParameterDesc desc{};
        if (blendEffect.m_parameterHandles[p] && Succeeded(blendEffect.m_effect->GetParameterDesc(
                                                     blendEffect.m_parameterHandles[p], desc))) {
            name = desc.name;
        }
        handles[p] = name ? effect.GetParameterByName(name) : nullptr;
    }
    if (blend) {
        SetInstanceParameters(effect, handles, blendEffect.m_parameterSizes, *blend);
    }
    // Same choice of source as in ApplyEffect: the scene if no pass has drawn on the colour chain
    // this frame, otherwise the target drawn last.
    const sRenderTargetChain& chain = m_renderTargetChains[kSlotColor];
    effect.SetTechnique(m_foldTechnique);
    effect.SetTexture(effect.GetParameterByName("g_txSceneColor"), m_sceneTextures[kSlotColor]);
    effect.SetTexture(effect.GetParameterByName("g_txSrcColor"),
                      chain.firstRender ? m_sceneTextures[kSlotColor]
                                        : chain.textures[1 - chain.current]);
    // The screen quad with the first coordinate set spanning the reduced result, as the resample
    // would have drawn it.
    sPostProcessVertex quad[4];
    BuildScreenQuad(m_window->m_width, m_window->m_height, quad);
    quad[1].u0 = quad[3].u0 = m_foldedExtentX;
    quad[2].v0 = quad[3].v0 = m_foldedExtentY;
    std::uint32_t passes = 0;
    const KResult result = effect.Begin(&passes, 0);
    if (Failed(result)) {
        return result;
    }
    for (std::uint32_t q = 0; q < passes; ++q) {
        effect.BeginPass(q);
        device.DrawPrimitiveUP(Platform::PrimitiveType::TriangleStrip, 2, quad, kQuadStride);
        effect.EndPass();
    }
    return effect.End();
}

// Draws into whatever target is bound, inside a scene the caller has begun. Since ApplyEffect
// leaves a chain surface at index 0, the back buffer has to be bound again between Process and
// this call.
KResult CKPostProcessing::Render(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    if (!m_effectFile || !m_effectFile->m_effect) {
        return E_FAIL;
    }
    Platform::Device& device = *window->m_device;
    // Process has not run a list, so the scene may still have to be resolved before it can be
    // read.
    if (!m_sceneCopied) {
        const KResult result = CopySceneTargets();
        if (Failed(result)) {
            return result;
        }
    }
    // A wireframe mode left over from the scene would draw only the outlines of the quad's
    // triangles.
    device.SetRenderState(Platform::RenderState::FillMode, Platform::Fill::Solid);
    // Only chain 0 reaches the screen, so a list has to end with its result in that slot.
    const std::shared_ptr<Platform::Texture>& source =
        m_sceneCopied ? m_renderTargetChains[0].textures[1 - m_renderTargetChains[0].current]
                      : m_sceneTextures[0];
    KResult result = SetTexCoordIndices(device);
    if (Failed(result)) {
        return result;
    }
    device.SetVertexDeclaration(m_quadDeclaration);
    if (m_sceneCopied && m_folded) {
        RenderFolded(device);
        // Each result is shown once. With both flags cleared, a Render without a new Process shows
        // the current scene and not an old chain.
        m_folded = false;
        m_sceneCopied = false;
        return S_OK;
    }

    Platform::Effect& effect = *m_effectFile->m_effect;
    sPostProcessVertex quad[4];
    // Built afresh because m_quad may be reduced or carry scaled coordinates, while the composite
    // needs the full window.
    BuildScreenQuad(window->m_width, window->m_height, quad);
    effect.SetTechnique(m_technique);
    effect.SetTexture(effect.GetParameterByName("g_txScene"), source);
    std::uint32_t passes = 0;
    result = effect.Begin(&passes, 0);
    if (Succeeded(result)) {
        for (std::uint32_t q = 0; q < passes; ++q) {
            effect.BeginPass(q);
            device.DrawPrimitiveUP(Platform::PrimitiveType::TriangleStrip, 2, quad, kQuadStride);
            effect.EndPass();
        }
        effect.End();
    }
    m_sceneCopied = false;
    return S_OK;
}

} // namespace KPostProcessing

// Splits the three scene slots by how many targets the device binds at once: three in one pass,
// two plus one, or one in each of three. Both numbers are set before Init, whose target layout
// depends on them.
KResult CKD3DWindow::CreatePostProcessing() {
    const std::uint32_t targets = m_caps.numSimultaneousRTs;
    if (targets >= 3) {
        m_renderPasses = 1;
        m_targetsPerPass = 3;
    } else if (targets == 2) {
        m_renderPasses = 2;
        m_targetsPerPass = 2;
    } else {
        m_renderPasses = 3;
        m_targetsPerPass = 1;
    }
    // The old chain goes first, so its full-screen targets are freed before the new ones are made.
    // If the allocation fails the member is null and does not point at the deleted object.
    delete m_postProcessing;
    m_postProcessing = new (std::nothrow) KPostProcessing::CKPostProcessing;
    if (!m_postProcessing) {
        return E_OUTOFMEMORY;
    }
    // A chain whose effects fail to load still draws the scene; its result is not passed on.
    m_postProcessing->Init(this);
    return S_OK;
}
