#pragma once
// The fixed-function states, material and texture stages an object draws with. The settings are
// recorded once into a device state block and applied before every draw; across a device reset
// only the device block is released and recorded again, the settings stay.
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;
class CKD3DWindow;

namespace Platform {
class Device;
class StateBlock;
} // namespace Platform

struct sTextureStage {
    // Flag bits: 0-1 addressing (1 clamp with a white border, 2 mirror, 0 or 3 wrap), 2-3 the
    // stage's wrap render state, 4 environment mapping, 5 texel for pixel: the texture is read
    // at its texels' centres only, so point sampling gives what any filter would, cheapest.
    static constexpr std::uint32_t kAddressMask = 0x3;
    static constexpr std::uint32_t kAddressClampWhiteBorder = 1;
    static constexpr std::uint32_t kAddressMirror = 2;
    static constexpr std::uint32_t kWrapShift = 2;
    static constexpr std::uint32_t kWrapMask = 0x3;
    static constexpr std::uint32_t kEnvironmentMap = 0x10;
    static constexpr std::uint32_t kTexelForPixel = 0x20;

    std::int32_t reserved;
    std::uint32_t flags;
    std::int32_t colorOp;
    std::int32_t colorArg1;
    std::int32_t colorArg2;
    std::int32_t alphaOp;
    std::int32_t alphaArg1;
    std::int32_t alphaArg2;
    // Not owned; may be null.
    CKD3DTexture* texture;
};

class CKRenderStateBlock {
public:
    static constexpr std::int32_t kMaxStages = 8;

    CKRenderStateBlock();
    ~CKRenderStateBlock();
    CKRenderStateBlock(const CKRenderStateBlock&) = delete;
    CKRenderStateBlock& operator=(const CKRenderStateBlock&) = delete;

    // Releases the recording, drops the stages and restores every default.
    KResult SetDefaults();
    // E_INVALIDARG when eight stages exist already, E_OUTOFMEMORY when the list cannot grow;
    // the block is unchanged then.
    KResult AddStage(std::int32_t colorOp, std::int32_t colorArg1, std::int32_t colorArg2,
                     std::int32_t alphaOp, std::int32_t alphaArg1, std::int32_t alphaArg2,
                     CKD3DTexture* texture, std::uint32_t flags);
    // Fills up to eight stages with disabled ones.
    KResult CompleteStages();
    // Records the settings into a device state block. An existing recording is kept (E_ABORT)
    // unless replace is set.
    KResult Record(CKD3DWindow* window, bool replace);
    // E_POINTER without a recording; binds the stage textures up to the first stage without one.
    KResult Apply(CKD3DWindow* window);
    // Device loss: the settings stay.
    void ReleaseStateBlock();

    CKArray<sTextureStage> m_stages;
    std::shared_ptr<Platform::StateBlock> m_stateBlock;
    Platform::Material m_material;
    std::int32_t m_fillMode;
    std::int32_t m_cullMode;
    std::int32_t m_depthTest;
    std::int32_t m_depthWrite;
    std::int32_t m_fogOn;
    // The render state that receives the fog mode: vertex fog (140) or table fog (35).
    std::int32_t m_fogModeState;
    std::int32_t m_fogMode;
    Platform::ColorValue m_fogColor;
    float m_fogStart;
    float m_fogEnd;
    float m_fogDensity;
    std::int32_t m_rangeFog;
    std::int32_t m_lightingOn;
    Platform::ColorValue m_ambientColor;
    // Specular highlights are on when this is not 0.
    float m_specular;
    std::int32_t m_alphaBlendingOn;
    std::int32_t m_sourceBlend;
    std::int32_t m_destinationBlend;
    std::uint32_t m_textureFactor;
    std::int32_t m_stageCount;

private:
    KResult RecordStates(Platform::Device& device, std::int32_t maxAnisotropy) const;
};
