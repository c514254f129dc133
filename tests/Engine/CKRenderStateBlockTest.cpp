/*
 * Tests how render settings are gathered, recorded into a device state block and applied. Settings
 * and texture stages are filled in first, CompleteStages pads the stage list, Record turns the
 * result into a device block and Apply puts it on the device. The state tests scramble the device
 * between Record and Apply, so what they read back comes from Apply. Later tests draw with applied
 * blocks and compare pixels, and the last one records a block again after a device reset. All
 * device tests share one device, so each has to set the states it relies on.
 */
#include "Engine/CKRenderStateBlock.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/VertexTypes.h"
#include "Platform/GL/StateBlock.h"
#include "Platform/GL/Texture.h"
#include "TestDevice.h"

#include <bit>

namespace {

using namespace EngineTest;
namespace RS = Platform::RenderState;
namespace TSS = Platform::TextureStageState;
namespace SS = Platform::SamplerState;

// The odd starting value makes a getter that succeeds without writing anything stand out in the
// comparison.
std::uint32_t RenderState(std::uint32_t state) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TestDevice()->GetRenderState(state, value), S_OK);
    return value;
}
std::uint32_t StageState(std::uint32_t stage, std::uint32_t type) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TestDevice()->GetTextureStageState(stage, type, value), S_OK);
    return value;
}
std::uint32_t SamplerState(std::uint32_t sampler, std::uint32_t type) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TestDevice()->GetSamplerState(sampler, type, value), S_OK);
    return value;
}

// Sets states to values no block records, so that reading them back after Apply shows what the
// block set.
void ScrambleDeviceStates() {
    // The value 0x0BAD also serves as a marker: a state that still reads 0x0BAD after Apply was
    // left alone by the block. The tests use this for fog, ambient and blend states that a block
    // skips.
    Platform::Device& d = *TestDevice();
    for (std::uint32_t state :
         {RS::FillMode,  RS::CullMode,  RS::ZEnable,        RS::ZWriteEnable,
          RS::FogEnable, RS::FogColor,  RS::FogVertexMode,  RS::FogTableMode,
          RS::FogStart,  RS::FogEnd,    RS::FogDensity,     RS::RangeFogEnable,
          RS::Lighting,  RS::Ambient,   RS::SpecularEnable, RS::AlphaBlendEnable,
          RS::SrcBlend,  RS::DestBlend, RS::TextureFactor,  RS::Wrap0 + 1}) {
        d.SetRenderState(state, 0x0BADu);
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Clearing all eight textures lets a null binding after Apply prove that the block bound
        // nothing there.
        d.SetTexture(i, nullptr);
        d.SetTextureStageState(i, TSS::ColorOp, Platform::TextureOp::Add);
        // Index 7 is a marker too: a stage without a texture must still show it after Apply.
        d.SetTextureStageState(i, TSS::TexCoordIndex, 7);
        d.SetSamplerState(i, SS::AddressU, Platform::TextureAddress::MirrorOnce);
        d.SetSamplerState(i, SS::AddressV, Platform::TextureAddress::MirrorOnce);
        d.SetSamplerState(i, SS::MinFilter, Platform::TextureFilter::Point);
        d.SetSamplerState(i, SS::BorderColor, 0);
    }
}

// The caller gets its own reference. A failed creation is reported and returns whatever the device
// left in the pointer, null at the start.
std::shared_ptr<Platform::Texture> MakeTexture() {
    std::shared_ptr<Platform::Texture> texture;
    EXPECT_EQ(TestDevice()->CreateTexture(4, 4, 1, 0, Platform::Format::A8R8G8B8,
                                          Platform::Pool::Managed, texture),
              S_OK);
    return texture;
}

TEST(CKRenderStateBlock, DefaultsAreThoseObjectsStartFrom) {
    CKRenderStateBlock block;
    // One setting and one stage are changed first, so the checks show that SetDefaults resets a
    // used block and empties its stage list, not just that a new block starts this way.
    block.m_fillMode = 3;
    block.AddStage(2, 2, 0, 2, 2, 0, nullptr, 0);
    ASSERT_EQ(block.SetDefaults(), S_OK);
    EXPECT_EQ(block.m_stages.GetCount(), 0);
    EXPECT_EQ(block.m_stageCount, 0);
    EXPECT_EQ(block.m_stateBlock, nullptr);
    EXPECT_EQ(block.m_material.diffuse.r, 0.0f);
    EXPECT_EQ(block.m_material.power, 0.0f);
    EXPECT_EQ(block.m_fillMode, 2); // wireframe: solid objects set it themselves
    EXPECT_EQ(block.m_cullMode, 1);
    EXPECT_EQ(block.m_depthTest, 1);
    EXPECT_EQ(block.m_depthWrite, 1);
    EXPECT_EQ(block.m_fogOn, 0);
    EXPECT_EQ(block.m_fogModeState, 140);
    EXPECT_EQ(block.m_fogMode, 0);
    EXPECT_EQ(block.m_fogColor.g, 1.0f);
    EXPECT_EQ(block.m_fogStart, 0.0f);
    EXPECT_EQ(block.m_fogEnd, 1.0f);
    EXPECT_EQ(block.m_fogDensity, 0.5f);
    EXPECT_EQ(block.m_rangeFog, 0);
    EXPECT_EQ(block.m_lightingOn, 0);
    EXPECT_EQ(block.m_ambientColor.a, 1.0f);
    EXPECT_EQ(block.m_specular, 0.0f);
    EXPECT_EQ(block.m_alphaBlendingOn, 0);
    EXPECT_EQ(block.m_sourceBlend, 5);
    EXPECT_EQ(block.m_destinationBlend, 6);
    EXPECT_EQ(block.m_textureFactor, 0xFFFFFFFFu);
}

TEST(CKRenderStateBlock, StagesStopAtEightAndCompleteWithDisabledOnes) {
    CKRenderStateBlock block;
    CKD3DTexture texture;
    for (int i = 0; i < 3; ++i) {
        // The arguments are the colour operation with its two arguments, the alpha operation with
        // its two arguments, the texture and the flags.
        ASSERT_EQ(block.AddStage(4, 2, 0, 2, 2, 0, &texture, 0x10), S_OK);
    }
    // Three stages were added, so five disabled ones are appended to reach eight.
    ASSERT_EQ(block.CompleteStages(), S_OK);
    ASSERT_EQ(block.m_stages.GetCount(), 8);
    EXPECT_EQ(block.m_stages.GetCapacity(), 8);
    EXPECT_EQ(block.m_stageCount, 8);
    EXPECT_EQ(block.m_stages[2].texture, &texture);
    for (int i = 3; i < 8; ++i) {
        const sTextureStage& s = block.m_stages[i];
        EXPECT_EQ(s.colorOp, 1);
        EXPECT_EQ(s.alphaOp, 1);
        // The combined value is 0 just when all four arguments are 0.
        EXPECT_EQ(s.colorArg1 | s.colorArg2 | s.alphaArg1 | s.alphaArg2, 0);
        EXPECT_EQ(s.flags, 0u);
        EXPECT_EQ(s.texture, nullptr);
    }
    // A ninth stage is refused and the list stays as it was, while CompleteStages on a full list
    // succeeds and adds nothing.
    EXPECT_EQ(block.AddStage(2, 2, 0, 2, 2, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(block.m_stages.GetCount(), 8);
    EXPECT_EQ(block.CompleteStages(), S_OK);
    EXPECT_EQ(block.m_stages.GetCount(), 8);
}

TEST(CKRenderStateBlock, ApplyBeforeRecordAndRecordOverAnExistingBlock) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    CKRenderStateBlock block;
    // Without a recorded block there is nothing to apply, and the call reports that as an error.
    EXPECT_EQ(block.Apply(window.get()), E_POINTER);
    block.CompleteStages();
    ASSERT_EQ(block.Record(window.get(), false), S_OK);
    const auto first = block.m_stateBlock;
    ASSERT_NE(first, nullptr);
    // The second argument decides what happens to an existing block: with false Record refuses and
    // keeps the old one, with true it replaces it.
    EXPECT_EQ(block.Record(window.get(), false), E_ABORT);
    EXPECT_EQ(block.m_stateBlock, first);
    EXPECT_EQ(block.Record(window.get(), true), S_OK);
    EXPECT_NE(block.m_stateBlock, first);
    EXPECT_EQ(block.Apply(window.get()), S_OK);
}

TEST(CKRenderStateBlock, RecordsTheFixedFunctionStates) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    // The two cases take opposite branches for fog, lighting, blending and filtering. fogModeState
    // is the number of the render state that receives fogMode, so it selects vertex or table fog.
    struct Case {
        const char* name;
        std::int32_t fogMode;
        std::int32_t fogModeState;
        std::int32_t lighting;
        float specular;
        std::int32_t blending;
        std::int32_t anisotropy;
    };
    const Case cases[] = {
        {"linear vertex fog, lit with specular, blended", 3, 140, 1, 8.0f, 1, 0},
        {"exponential table fog, unlit, opaque, anisotropic", 1, 35, 0, 8.0f, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKRenderStateBlock block;
        block.m_fillMode = 3;
        block.m_cullMode = 2;
        block.m_depthTest = 0;
        block.m_depthWrite = 0;
        block.m_fogOn = 1;
        block.m_fogMode = c.fogMode;
        block.m_fogModeState = c.fogModeState;
        block.m_fogColor = {1.0f, 0.5f, 0.0f, 1.0f};
        block.m_fogStart = 2.5f;
        block.m_fogEnd = 7.0f;
        block.m_fogDensity = 0.25f;
        block.m_rangeFog = 1;
        block.m_lightingOn = c.lighting;
        block.m_ambientColor = {0.25f, 0.0f, 1.0f, 0.0f};
        block.m_specular = c.specular;
        block.m_alphaBlendingOn = c.blending;
        block.m_sourceBlend = 2;
        block.m_destinationBlend = 2;
        block.m_textureFactor = 0x80402010u;
        block.AddStage(4, 2, 0, 3, 2, 3, nullptr, 0x4);
        block.CompleteStages();
        // Filtering follows this value of the window and not a field of the block, so it is set
        // before Record.
        window->m_maxAnisotropy = c.anisotropy;
        ASSERT_EQ(block.Record(window.get(), false), S_OK);

        // Scrambling after Record and before Apply means that a state cannot pass merely because
        // recording left it on the device.
        ScrambleDeviceStates();
        ASSERT_EQ(block.Apply(window.get()), S_OK);
        EXPECT_EQ(RenderState(RS::FillMode), 3u);
        EXPECT_EQ(RenderState(RS::CullMode), 2u);
        EXPECT_EQ(RenderState(RS::ZEnable), 0u);
        EXPECT_EQ(RenderState(RS::ZWriteEnable), 0u);
        EXPECT_EQ(RenderState(RS::FogEnable), 1u);
        // Channels are scaled by 255 and cut off, not rounded: 0.5 gives 127.5, stored as 0x7F.
        EXPECT_EQ(RenderState(RS::FogColor), 0xFFFF7F00u);
        EXPECT_EQ(RenderState(static_cast<std::uint32_t>(c.fogModeState)),
                  static_cast<std::uint32_t>(c.fogMode));
        EXPECT_EQ(RenderState(RS::RangeFogEnable), 1u);
        // Linear fog uses the start and end distances and exponential fog the density. The block
        // sets just the values its mode needs, so the others keep the marker. The device takes
        // these floats as their raw bits.
        if (c.fogMode == 3) {
            EXPECT_EQ(RenderState(RS::FogStart), std::bit_cast<std::uint32_t>(2.5f));
            EXPECT_EQ(RenderState(RS::FogEnd), std::bit_cast<std::uint32_t>(7.0f));
            EXPECT_EQ(RenderState(RS::FogDensity), 0x0BADu);
        } else {
            EXPECT_EQ(RenderState(RS::FogDensity), std::bit_cast<std::uint32_t>(0.25f));
            EXPECT_EQ(RenderState(RS::FogStart), 0x0BADu);
        }
        EXPECT_EQ(RenderState(RS::Lighting), static_cast<std::uint32_t>(c.lighting));
        // Unlit blocks switch specular off explicitly, even though m_specular is 8 in both cases.
        EXPECT_EQ(RenderState(RS::SpecularEnable), c.lighting ? 1u : 0u);
        // Ambient is set for lit blocks alone. 0.25 * 255 = 63.75 is cut to 0x3F, blue is 0xFF and
        // the zero alpha is kept, giving 0x003F00FF.
        EXPECT_EQ(RenderState(RS::Ambient), c.lighting ? 0x003F00FFu : 0x0BADu);
        EXPECT_EQ(RenderState(RS::AlphaBlendEnable), static_cast<std::uint32_t>(c.blending));
        // The blend factors are recorded just when blending is on; otherwise the marker remains.
        EXPECT_EQ(RenderState(RS::SrcBlend), c.blending ? 2u : 0x0BADu);
        EXPECT_EQ(RenderState(RS::TextureFactor), 0x80402010u);
        // The flags are 0x4 here, and 0x4 shifted right by two is 1.
        EXPECT_EQ(RenderState(RS::Wrap0), 1u);     // bits 2 to 3 of stage 0's flags
        EXPECT_EQ(RenderState(RS::Wrap0 + 1), 0u); // a completed stage
        EXPECT_EQ(StageState(0, TSS::ColorOp), 4u);
        EXPECT_EQ(StageState(0, TSS::AlphaArg2), 3u);
        EXPECT_EQ(StageState(5, TSS::ColorOp), 1u);
        // Without a texture a stage leaves its coordinates and addressing alone.
        EXPECT_EQ(StageState(0, TSS::TexCoordIndex), 7u);
        // Any anisotropy above 0 selects filter 3 with that maximum; 0 selects filter 2 and a
        // maximum of 1. The mip filter is 2 in both cases.
        const bool aniso = c.anisotropy > 0;
        // Stage 0 has no texture and stage 7 was added by CompleteStages, so filters are set for
        // stages of either kind.
        for (std::uint32_t i : {0u, 7u}) {
            EXPECT_EQ(SamplerState(i, SS::MinFilter), aniso ? 3u : 2u);
            EXPECT_EQ(SamplerState(i, SS::MagFilter), aniso ? 3u : 2u);
            EXPECT_EQ(SamplerState(i, SS::MipFilter), 2u);
            EXPECT_EQ(SamplerState(i, SS::MaxAnisotropy), aniso ? 4u : 1u);
        }
    }
}

TEST(CKRenderStateBlock, TexturedStagesSetCoordinatesAddressingAndBindUpToTheFirstGap) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    CKD3DTexture textures[4];
    for (CKD3DTexture& t : textures) {
        t.m_texture = MakeTexture();
        // Marks the holders as borrowing, so their destructors leave the device textures to the
        // shared pointers.
        t.m_borrowed = true;
    }
    CKRenderStateBlock block;
    block.AddStage(4, 2, 1, 4, 2, 1, &textures[0], 0x1);  // clamp, white border
    block.AddStage(4, 2, 1, 4, 2, 1, &textures[1], 0x10); // environment mapped
    // Stage 2 has no texture and forms the gap that ends the binding.
    block.AddStage(1, 0, 0, 1, 0, 0, nullptr, 0);
    block.AddStage(4, 2, 1, 4, 2, 1, &textures[3], 0x2); // mirror, behind the gap
    block.CompleteStages();
    ASSERT_EQ(block.Record(window.get(), false), S_OK);
    ScrambleDeviceStates();
    ASSERT_EQ(block.Apply(window.get()), S_OK);

    EXPECT_EQ(StageState(0, TSS::TexCoordIndex), 0u);
    EXPECT_EQ(StageState(0, TSS::TextureTransformFlags), 0u);
    // The scramble set the border to 0, so white can only come from the block.
    EXPECT_EQ(SamplerState(0, SS::BorderColor), 0xFFFFFFFFu);
    EXPECT_EQ(SamplerState(0, SS::AddressU), 3u);
    EXPECT_EQ(SamplerState(0, SS::AddressV), 3u);

    // The upper bits ask for reflection vectors as generated coordinates. The lower bits hold 0
    // and not the stage number, because no stored coordinate set is read.
    EXPECT_EQ(StageState(1, TSS::TexCoordIndex), 0x30000u);
    EXPECT_EQ(StageState(1, TSS::TextureTransformFlags), 3u);
    EXPECT_EQ(SamplerState(1, SS::AddressU), 3u);
    Platform::Matrix m{};
    // Each stage has its own texture matrix, counted from Texture0, so this one belongs to stage
    // 1.
    ASSERT_EQ(TestDevice()->GetTransform(Platform::TransformType::Texture0 + 1, m), S_OK);
    // Reflection vectors (x, y, z, 1) as row vectors: the sphere of directions covers the texture
    // from 0 to 1, straight ahead at its centre, up at the top.
    struct Case {
        float x, y, z, u, v;
    };
    for (const Case& c :
         {Case{0, 0, 1, 0.5f, 0.5f}, Case{1, 0, 0, 1, 0.5f}, Case{-1, 0, 0, 0, 0.5f},
          Case{0, 1, 0, 0.5f, 0}, Case{0, -1, 0, 0.5f, 1}}) {
        // With w = 1 the last row is added as an offset. The cases together require u = 0.5x + 0.5
        // and v = -0.5y + 0.5, so straight up, y = 1, gives v = 0, the top row of the texture.
        const float u = c.x * m.m[0][0] + c.y * m.m[1][0] + c.z * m.m[2][0] + m.m[3][0];
        const float v = c.x * m.m[0][1] + c.y * m.m[1][1] + c.z * m.m[2][1] + m.m[3][1];
        EXPECT_FLOAT_EQ(u, c.u) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(v, c.v) << c.x << " " << c.y << " " << c.z;
    }

    // Coordinates and addressing are still recorded for the stage behind the gap; only its texture
    // is not bound.
    EXPECT_EQ(StageState(3, TSS::TexCoordIndex), 3u);
    EXPECT_EQ(SamplerState(3, SS::AddressV), 2u);

    std::shared_ptr<Platform::Texture> bound;
    TestDevice()->GetTexture(0, bound);
    EXPECT_EQ(bound, textures[0].m_texture);
    TestDevice()->GetTexture(1, bound);
    EXPECT_EQ(bound, textures[1].m_texture);
    TestDevice()->GetTexture(3, bound);
    EXPECT_EQ(bound, nullptr);
}

// A quad over the whole target in pixels, from -0.5 so that every pixel centre is covered once.
void DrawScreenQuad(std::uint32_t color) {
    const float e = kSize - 0.5f;
    const sPreTransformedColoredVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, color},
        {e, -0.5f, 0.5f, 1.0f, color},
        {-0.5f, e, 0.5f, 1.0f, color},
        {e, e, 0.5f, 1.0f, color},
    };
    // Sets no render states itself, so the look depends on the block applied last. A failed
    // assertion leaves this helper but not the calling test.
    Platform::Device& d = *TestDevice();
    ASSERT_EQ(d.SetFVF(sPreTransformedColoredVertex::kFormat), S_OK);
    ASSERT_EQ(d.BeginScene(), S_OK);
    // Four corners as a strip give two triangles that share the diagonal from top right to bottom
    // left.
    ASSERT_EQ(d.DrawPrimitiveUP(Platform::PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0])),
              S_OK);
    ASSERT_EQ(d.EndScene(), S_OK);
}

// Also resets depth to 1, so depth left by an earlier draw cannot reject the quad, which lies at
// 0.5.
void ClearTo(std::uint32_t color) {
    ASSERT_EQ(TestDevice()->Clear(0, nullptr,
                                  Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer, color,
                                  1.0f, 0),
              S_OK);
}

void MakeDiffuseBlock(CKRenderStateBlock& block, CKD3DWindow* window, bool solid, bool blend) {
    // Must come first, since it empties the stage list and resets the settings changed below.
    block.SetDefaults();
    // Without solid the block keeps the default wireframe mode, which one test relies on.
    if (solid) {
        block.m_fillMode = 3;
    }
    block.m_alphaBlendingOn = blend ? 1 : 0;
    block.AddStage(2, 0, 0, 2, 0, 0, nullptr, 0); // select the vertex colour and alpha
    block.CompleteStages();
    // On success the block is ready to apply. It has to be unrecorded on entry, because Record is
    // called without permission to replace an existing one.
    ASSERT_EQ(block.Record(window, false), S_OK);
}

TEST(CKRenderStateBlock, AppliedBlocksDecideHowTheNextDrawLooks) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    CKRenderStateBlock blended, opaque, wireframe;
    // All three are recorded before the first draw, so each picture depends on which block was
    // applied and not on which was recorded last.
    MakeDiffuseBlock(blended, window.get(), true, true);
    MakeDiffuseBlock(opaque, window.get(), true, false);
    MakeDiffuseBlock(wireframe, window.get(), false, false);
    const std::uint32_t blue = 0xFF0000FFu, halfRed = 0x80FF0000u;

    // Source alpha over inverse source alpha: red * a + blue * (1 - a), a = 128 / 255.
    const float a = 128.0f / 255.0f;
    // Red comes to 128 and blue to 127 after rounding, so the expected colour is 0xFF80007F.
    const std::uint32_t expectedBlend = 0xFF000000u |
                                        (static_cast<std::uint32_t>(255.0f * a + 0.5f) << 16) |
                                        static_cast<std::uint32_t>(255.0f * (1 - a) + 0.5f);
    ClearTo(blue);
    ASSERT_EQ(blended.Apply(window.get()), S_OK);
    DrawScreenQuad(halfRed);
    Platform::Image image = ReadBackBuffer(*TestDevice());
    // The alpha bits are forced to full on the read pixel, because just the blended colour
    // matters; one level of difference is allowed for rounding.
    EXPECT_LE(ColorDistance(image.GetPixel(32, 32) | 0xFF000000u, expectedBlend), 1);

    ClearTo(blue);
    ASSERT_EQ(opaque.Apply(window.get()), S_OK);
    DrawScreenQuad(halfRed);
    image = ReadBackBuffer(*TestDevice());
    // Without blending the half-transparent red replaces the blue entirely. Alpha is masked out of
    // the comparison.
    EXPECT_EQ(image.GetPixel(32, 32) & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(image.GetPixel(0, 63) & 0x00FFFFFFu, 0x00FF0000u);

    // The default fill mode draws only the edges: the middle keeps the clear colour.
    ClearTo(blue);
    ASSERT_EQ(wireframe.Apply(window.get()), S_OK);
    DrawScreenQuad(halfRed);
    image = ReadBackBuffer(*TestDevice());
    // Wireframe also draws the diagonal shared by the two triangles, which runs where x + y is 63.
    // This pixel sums to 60 and lies clear of it, while (32, 32) would sit right beside it.
    EXPECT_EQ(image.GetPixel(20, 40), blue);
}

TEST(CKRenderStateBlock, IsRecordedAgainAfterADeviceReset) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    Platform::Device& d = *TestDevice();
    CKRenderStateBlock block;
    MakeDiffuseBlock(block, window.get(), true, false);

    // After this call the device reports itself lost once and then ready to be reset, so the two
    // checks must stay in this order and each call counts.
    d.ForceDeviceLoss(1);
    EXPECT_EQ(d.TestCooperativeLevel(), Platform::DeviceResult::Lost);
    EXPECT_EQ(d.TestCooperativeLevel(), Platform::DeviceResult::NotReset);
    // The owner's OnLostDevice.
    block.ReleaseStateBlock();
    // A released block behaves like one never recorded, so Apply fails cleanly until Record has
    // run again.
    EXPECT_EQ(block.Apply(window.get()), E_POINTER);
    Platform::PresentParameters parameters = TestPresentParameters();
    ASSERT_EQ(d.Reset(parameters), S_OK);
    ASSERT_EQ(d.TestCooperativeLevel(), S_OK);
    // The owner's OnResetDevice: the settings survived, only the device block is new.
    EXPECT_EQ(block.m_fillMode, 3);
    // Passing true lets the owner record again whether or not it still holds a block.
    ASSERT_EQ(block.Record(window.get(), true), S_OK);

    ClearTo(0xFF0000FFu);
    ASSERT_EQ(block.Apply(window.get()), S_OK);
    DrawScreenQuad(0xFF00FF00u);
    // The vertex colour is fully opaque and blending is off, so the whole pixel can be compared,
    // alpha included; blue would mean that the quad was not drawn.
    EXPECT_EQ(ReadBackBuffer(d).GetPixel(10, 10), 0xFF00FF00u);
}

} // namespace
