/*
 * Turns a set of fixed-function settings into a device state block and replays it before a draw.
 * The settings are plain members: the constructor gives them defaults, the owner changes them and
 * appends texture stages, and Record then plays them to the device between BeginStateBlock and
 * EndStateBlock. A setting changed after that has no effect on drawing until Record runs again
 * with replace set. Textures are the exception: they are not part of the recording, and Apply
 * binds them from the stage list after it has applied the block.
 */
#include "Engine/CKRenderStateBlock.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/EngineMath.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/StateBlock.h"

#include "Generic/BitCast.h"

namespace {

// Maps texture coordinates generated from the camera-space reflection vector (-1..1) onto the
// texture (0..1), v pointing down. The coordinates are row vectors (x, y, z, 1), so the 0.5 offsets
// sit in the last row; written in the last column they would land in the dropped fourth component
// and centre the reflection on the texture's corner, half of it clamped to the edge texels.
constexpr Platform::Matrix kEnvironmentMapMatrix = {
    {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};

// Both operations are Disable, the flags are 0 and there is no texture, so recording this stage
// writes its operations, filters and wrap state but skips coordinates and addressing.
constexpr sTextureStage kDisabledStage = {
    0, 0, Platform::TextureOp::Disable, 0, 0, Platform::TextureOp::Disable, 0, 0, nullptr};

std::uint32_t U(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

// Collects the first failure of a run of device calls.
class FirstFailure {
public:
    // Takes a result that is already computed, so a failure does not stop the calls after it. Only
    // the first failing code is kept; later ones are dropped.
    FirstFailure& operator<<(KResult result) {
        if (Succeeded(m_result) && Failed(result)) {
            m_result = result;
        }
        return *this;
    }
    KResult Result() const { return m_result; }

private:
    KResult m_result = S_OK;
};

} // namespace

// The scalar settings have no initialisers in the class, so this call is what gives them their
// first values.
CKRenderStateBlock::CKRenderStateBlock() {
    SetDefaults();
}

CKRenderStateBlock::~CKRenderStateBlock() {
    m_stages.RemoveAll();
    ReleaseStateBlock();
}

// The recording goes too, so Apply returns E_POINTER until the next Record. The defaults draw
// wireframe without culling, lighting, fog or blending; an owner that wants filled triangles must
// set m_fillMode itself.
KResult CKRenderStateBlock::SetDefaults() {
    ReleaseStateBlock();
    m_stages.RemoveAll();
    m_stageCount = 0;
    m_material = {};
    m_fillMode = Platform::Fill::Wireframe;
    m_cullMode = Platform::Cull::None;
    m_depthTest = 1;
    m_depthWrite = 1;
    m_fogOn = 0;
    m_fogModeState = Platform::RenderState::FogVertexMode;
    m_fogMode = Platform::FogMode::None;
    m_fogColor = {1, 1, 1, 1};
    m_fogStart = 0.0f;
    m_fogEnd = 1.0f;
    m_fogDensity = 0.5f;
    m_rangeFog = 0;
    m_lightingOn = 0;
    m_ambientColor = {1, 1, 1, 1};
    m_specular = 0.0f;
    m_alphaBlendingOn = 0;
    m_sourceBlend = Platform::Blend::SrcAlpha;
    m_destinationBlend = Platform::Blend::InvSrcAlpha;
    m_textureFactor = 0xFFFFFFFFu;
    return S_OK;
}

KResult CKRenderStateBlock::AddStage(std::int32_t colorOp, std::int32_t colorArg1,
                                     std::int32_t colorArg2, std::int32_t alphaOp,
                                     std::int32_t alphaArg1, std::int32_t alphaArg2,
                                     CKD3DTexture* texture, std::uint32_t flags) {
    // Checked before the list grows, so a refused ninth stage leaves the list and m_stageCount as
    // they were.
    if (m_stages.GetCount() >= kMaxStages) {
        return E_INVALIDARG;
    }
    sTextureStage* stage = m_stages.Append();
    if (!stage) {
        return E_OUTOFMEMORY;
    }
    *stage = {0, flags, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, texture};
    m_stageCount = m_stages.GetCount();
    return S_OK;
}

// With two stages added, the loop appends six disabled ones and m_stageCount becomes 8. If memory
// runs out midway the stages appended so far stay, and m_stageCount is brought in line with them.
KResult CKRenderStateBlock::CompleteStages() {
    while (m_stages.GetCount() < kMaxStages) {
        sTextureStage* stage = m_stages.Append();
        if (!stage) {
            m_stageCount = m_stages.GetCount();
            return E_OUTOFMEMORY;
        }
        *stage = kDisabledStage;
    }
    m_stageCount = m_stages.GetCount();
    // Give back the slack of the last growth.
    CKArray<sTextureStage> exact;
    // Reserve returns 0 on success. If it fails, the list with its slack stays in use and the
    // result is still S_OK, since the stages themselves are complete.
    if (exact.Reserve(m_stages.GetCount()) == 0) {
        for (const sTextureStage& stage : m_stages) {
            exact.Append(stage);
        }
        m_stages = std::move(exact);
    }
    return S_OK;
}

void CKRenderStateBlock::ReleaseStateBlock() {
    m_stateBlock.reset();
}

KResult CKRenderStateBlock::Record(CKD3DWindow* window, bool replace) {
    if (m_stateBlock) {
        if (!replace) {
            return E_ABORT;
        }
        // The old recording goes before the new one is attempted, so a failure further down leaves
        // no recording at all, not the previous one.
        ReleaseStateBlock();
    }
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    Platform::Device& device = *window->m_device;
    KResult result = device.BeginStateBlock();
    if (Failed(result)) {
        return result;
    }
    // A failure here is not returned at once: EndStateBlock must run first, or the device would
    // stay in recording mode and capture the states of later draws. The anisotropy is read now, so
    // a change of the window's value needs a new recording.
    result = RecordStates(device, window->m_maxAnisotropy);
    std::shared_ptr<Platform::StateBlock> block;
    const KResult ended = device.EndStateBlock(block);
    if (Failed(result)) {
        return result;
    }
    if (Failed(ended)) {
        return ended;
    }
    m_stateBlock = std::move(block);
    return S_OK;
}

KResult CKRenderStateBlock::RecordStates(Platform::Device& device,
                                         std::int32_t maxAnisotropy) const {
    namespace RS = Platform::RenderState;
    namespace TSS = Platform::TextureStageState;
    namespace SS = Platform::SamplerState;
    FirstFailure f;
    f << device.SetMaterial(m_material);
    f << device.SetRenderState(RS::FillMode, U(m_fillMode));
    f << device.SetRenderState(RS::CullMode, U(m_cullMode));
    f << device.SetRenderState(RS::ZEnable, U(m_depthTest));
    f << device.SetRenderState(RS::ZWriteEnable, U(m_depthWrite));

    // The switches count as on only when exactly 1. With fog off its parameters are not recorded,
    // so applying the block leaves the device's fog colour and range as they were.
    if (m_fogOn == 1) {
        f << device.SetRenderState(RS::FogEnable, 1);
        f << device.SetRenderState(RS::FogColor, ColorFromFloats(m_fogColor));
        // The state written to is itself a setting: m_fogModeState picks the render state and
        // m_fogMode is the value it receives.
        f << device.SetRenderState(U(m_fogModeState), U(m_fogMode));
        f << device.SetRenderState(RS::RangeFogEnable, U(m_rangeFog));
        if (m_fogMode == static_cast<std::int32_t>(Platform::FogMode::Linear)) {
            // Render states take 32-bit integers, so the float's bits are passed unchanged: 1.0f
            // goes in as 0x3F800000, where a numeric conversion would give 1.
            f << device.SetRenderState(RS::FogStart, BitCast<std::uint32_t>(m_fogStart));
            f << device.SetRenderState(RS::FogEnd, BitCast<std::uint32_t>(m_fogEnd));
        } else {
            f << device.SetRenderState(RS::FogDensity, BitCast<std::uint32_t>(m_fogDensity));
        }
    } else {
        f << device.SetRenderState(RS::FogEnable, 0);
    }

    if (m_lightingOn == 1) {
        f << device.SetRenderState(RS::Lighting, 1);
        f << device.SetRenderState(RS::Ambient, ColorFromFloats(m_ambientColor));
        f << device.SetRenderState(RS::SpecularEnable, m_specular != 0.0f ? 1 : 0);
    } else {
        f << device.SetRenderState(RS::Lighting, 0);
        f << device.SetRenderState(RS::SpecularEnable, 0);
    }

    if (m_alphaBlendingOn == 1) {
        f << device.SetRenderState(RS::AlphaBlendEnable, 1);
        f << device.SetRenderState(RS::SrcBlend, U(m_sourceBlend));
        f << device.SetRenderState(RS::DestBlend, U(m_destinationBlend));
    } else {
        f << device.SetRenderState(RS::AlphaBlendEnable, 0);
    }
    f << device.SetRenderState(RS::TextureFactor, m_textureFactor);

    // All eight stages are written, used or not, so that nothing an earlier object set on a higher
    // stage stays active.
    for (std::uint32_t i = 0; i < kMaxStages; ++i) {
        // A list that was never completed records its missing stages as disabled ones.
        const sTextureStage& stage =
            static_cast<std::int32_t>(i) < m_stages.GetCount() ? m_stages[i] : kDisabledStage;
        f << device.SetTextureStageState(i, TSS::ColorOp, U(stage.colorOp));
        f << device.SetTextureStageState(i, TSS::ColorArg1, U(stage.colorArg1));
        f << device.SetTextureStageState(i, TSS::ColorArg2, U(stage.colorArg2));
        f << device.SetTextureStageState(i, TSS::AlphaOp, U(stage.alphaOp));
        f << device.SetTextureStageState(i, TSS::AlphaArg1, U(stage.alphaArg1));
        f << device.SetTextureStageState(i, TSS::AlphaArg2, U(stage.alphaArg2));

        // Texel-for-pixel wins over the window's anisotropy. Each branch writes all four sampler
        // states, because a value left out would be inherited from the block applied before.
        if (stage.flags & sTextureStage::kTexelForPixel) {
            f << device.SetSamplerState(i, SS::MinFilter, Platform::TextureFilter::Point);
            f << device.SetSamplerState(i, SS::MagFilter, Platform::TextureFilter::Point);
            f << device.SetSamplerState(i, SS::MipFilter, Platform::TextureFilter::None);
            f << device.SetSamplerState(i, SS::MaxAnisotropy, 1);
        } else if (maxAnisotropy > 0) {
            f << device.SetSamplerState(i, SS::MinFilter, Platform::TextureFilter::Anisotropic);
            f << device.SetSamplerState(i, SS::MagFilter, Platform::TextureFilter::Anisotropic);
            f << device.SetSamplerState(i, SS::MipFilter, Platform::TextureFilter::Linear);
            f << device.SetSamplerState(i, SS::MaxAnisotropy, U(maxAnisotropy));
        } else {
            f << device.SetSamplerState(i, SS::MinFilter, Platform::TextureFilter::Linear);
            f << device.SetSamplerState(i, SS::MagFilter, Platform::TextureFilter::Linear);
            f << device.SetSamplerState(i, SS::MipFilter, Platform::TextureFilter::Linear);
            f << device.SetSamplerState(i, SS::MaxAnisotropy, 1);
        }
        // For flags 0x2C the shift gives 0xB and the mask leaves 3, the wrap value; bit 5, texel
        // for pixel, is cut off by the mask.
        f << device.SetRenderState(RS::Wrap0 + i, (stage.flags >> sTextureStage::kWrapShift) &
                                                      sTextureStage::kWrapMask);

        if (!stage.texture) {
            continue;
        }
        // The addressing bits are ignored here, as the coordinates are always clamped. A
        // reflection x of -1 becomes -0.5 + 0.5 = 0 and 1 becomes 1; a y of 1 becomes 0.
        if (stage.flags & sTextureStage::kEnvironmentMap) {
            f << device.SetTextureStageState(i, TSS::TexCoordIndex,
                                             Platform::TexCoordIndex::CameraSpaceReflectionVector);
            f << device.SetTextureStageState(i, TSS::TextureTransformFlags,
                                             Platform::TextureTransformFlags::Count3);
            f << device.SetTransform(Platform::TransformType::Texture0 + i, kEnvironmentMapMatrix);
            f << device.SetSamplerState(i, SS::AddressU, Platform::TextureAddress::Clamp);
            f << device.SetSamplerState(i, SS::AddressV, Platform::TextureAddress::Clamp);
            continue;
        }
        // Written even though plain, to undo the generated coordinates and the transform that an
        // environment-mapped stage of another block may have left.
        f << device.SetTextureStageState(i, TSS::TexCoordIndex, i);
        f << device.SetTextureStageState(i, TSS::TextureTransformFlags,
                                         Platform::TextureTransformFlags::Disable);
        std::uint32_t address = Platform::TextureAddress::Wrap;
        switch (stage.flags & sTextureStage::kAddressMask) {
            case sTextureStage::kAddressClampWhiteBorder:
                f << device.SetSamplerState(i, SS::BorderColor, 0xFFFFFFFFu);
                address = Platform::TextureAddress::Clamp;
                break;
            case sTextureStage::kAddressMirror:
                address = Platform::TextureAddress::Mirror;
                break;
            default:
                break;
        }
        f << device.SetSamplerState(i, SS::AddressU, address);
        f << device.SetSamplerState(i, SS::AddressV, address);
    }
    return f.Result();
}

KResult CKRenderStateBlock::Apply(CKD3DWindow* window) {
    if (!m_stateBlock) {
        return E_POINTER;
    }
    const KResult result = m_stateBlock->Apply();
    if (Failed(result)) {
        return result;
    }
    // The states are already applied at this point; without a window only the texture binding is
    // skipped, and that counts as success.
    if (!window || !window->m_device) {
        return S_OK;
    }
    // Stages must be added with the textured ones first: given texture, none, texture, only stage
    // 0 is bound. The device texture is looked up at each call, so a replaced one is picked up
    // without recording again.
    for (std::int32_t i = 0; i < kMaxStages && i < m_stages.GetCount() && m_stages[i].texture;
         ++i) {
        window->m_device->SetTexture(static_cast<std::uint32_t>(i), m_stages[i].texture->m_texture);
    }
    return S_OK;
}
