// State blocks record without touching the device and apply exactly what they recorded; the
// cooperative-level cycle invalidates what lives in the default pool and the state blocks.
#include "DeviceFixture.h"

#include "Platform/GL/StateBlock.h"
#include "Platform/GL/VertexBuffer.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Checks three kinds of device state change: recording and applying state blocks, losing and
// resetting the device, and resetting to another size. While a block is being recorded, setters go
// into the block and leave the device alone; Apply later writes them to the device. A reset puts
// states back to their defaults and invalidates state blocks and default-pool resources, even
// while the test still holds pointers to them. The tests read states back through getters, and
// draw where the effect on pixels matters.
std::uint32_t State(Device& device, std::uint32_t state) {
    std::uint32_t value = 0;
    device.GetRenderState(state, value);
    return value;
}

TEST_F(DeviceTest, StateBlockAppliesOnlyWhatItRecorded) {
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), S_OK);
    ASSERT_EQ(device.BeginStateBlock(), S_OK);
    // Recordings do not nest. The refused call must leave the first recording open, since the
    // EndStateBlock further down still has to succeed.
    EXPECT_EQ(device.BeginStateBlock(), DeviceResult::InvalidCall);
    device.SetRenderState(RenderState::FillMode, Fill::Wireframe);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::CullMode, Cull::Clockwise); // the last value counts
    // From here on one state of each kind is recorded: render state, texture stage, sampler,
    // texture binding and transform, each on a different stage where stages apply.
    device.SetRenderState(RenderState::TextureFactor, 0x11223344u);
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate2x);
    device.SetSamplerState(2, SamplerState::AddressU, TextureAddress::Mirror);
    device.SetTexture(3, texture);
    Matrix world = Matrix::Identity();
    world.m[3][0] = 7.0f;
    device.SetTransform(TransformType::World, world);
    std::shared_ptr<StateBlock> block;
    ASSERT_EQ(device.EndStateBlock(block), S_OK);
    ASSERT_TRUE(block);
    // With no recording open, ending one is an invalid call.
    EXPECT_EQ(device.EndStateBlock(block), DeviceResult::InvalidCall);
    ASSERT_EQ(device.EndStateBlock(block), DeviceResult::InvalidCall);

    // Recording changed nothing on the device.
    EXPECT_EQ(State(device, RenderState::FillMode), Fill::Solid);
    // The value is still the default and neither of the two recorded ones, so the setters above
    // went to the block alone.
    EXPECT_EQ(State(device, RenderState::CullMode), Cull::CounterClockwise);
    std::shared_ptr<Texture> bound;
    device.GetTexture(3, bound);
    EXPECT_FALSE(bound);

    // Set states the block does not touch, then apply it.
    ASSERT_EQ(device.BeginStateBlock(), S_OK);
    device.SetRenderState(RenderState::FillMode, Fill::Wireframe);
    device.SetRenderState(RenderState::CullMode, Cull::Clockwise);
    device.SetRenderState(RenderState::TextureFactor, 0x11223344u);
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate2x);
    device.SetSamplerState(2, SamplerState::AddressU, TextureAddress::Mirror);
    device.SetTexture(3, texture);
    device.SetTransform(TransformType::World, world);
    // The same pointer receives the new block, so the Apply below plays back this second
    // recording.
    ASSERT_EQ(device.EndStateBlock(block), S_OK);
    // Set with no recording open, these two act on the device at once. They have to survive Apply,
    // which would fail if a block restored a full snapshot of the states.
    device.SetRenderState(RenderState::ZWriteEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    ASSERT_EQ(block->Apply(), S_OK);
    EXPECT_EQ(State(device, RenderState::FillMode), Fill::Wireframe);
    EXPECT_EQ(State(device, RenderState::CullMode), Cull::Clockwise);
    EXPECT_EQ(State(device, RenderState::TextureFactor), 0x11223344u);
    EXPECT_EQ(State(device, RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(State(device, RenderState::AlphaBlendEnable), 1u);
    std::uint32_t value = 0;
    device.GetTextureStageState(1, TextureStageState::ColorOp, value);
    EXPECT_EQ(value, TextureOp::Modulate2x);
    // AlphaOp on the same stage was not recorded and keeps its default, as does AddressV on the
    // same sampler below. A block therefore holds single states, not whole stages or samplers.
    device.GetTextureStageState(1, TextureStageState::AlphaOp, value);
    EXPECT_EQ(value, TextureOp::Disable);
    device.GetSamplerState(2, SamplerState::AddressU, value);
    EXPECT_EQ(value, TextureAddress::Mirror);
    device.GetSamplerState(2, SamplerState::AddressV, value);
    EXPECT_EQ(value, TextureAddress::Wrap);
    device.GetTexture(3, bound);
    EXPECT_EQ(bound, texture);
    Matrix current{};
    device.GetTransform(TransformType::World, current);
    EXPECT_EQ(current.m[3][0], 7.0f);
    // The view matrix was not recorded either, so its translation stays 0 although the world
    // matrix moved by 7.
    device.GetTransform(TransformType::View, current);
    EXPECT_EQ(current.m[3][0], 0.0f);
}

// Proves by pixels what the previous test reads back: blending recorded in a block has no effect
// until the block is applied.
TEST_F(DeviceTest, AppliedBlockDrawsWithItsStates) {
    device.Clear(0, nullptr, ClearFlag::Target, 0xFF000080u, 1.0f, 0);
    ASSERT_EQ(device.BeginStateBlock(), S_OK);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::One);
    device.SetRenderState(RenderState::DestBlend, Blend::One);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    std::shared_ptr<StateBlock> block;
    ASSERT_EQ(device.EndStateBlock(block), S_OK);
    // Edges at half units put whole pixels inside: -0.5 to 7.5 covers columns 0 to 7, and the
    // second rectangle covers 8 to 15. Columns 3 and 11 are sampled, well away from the shared
    // edge.
    DrawScreenRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF800000u); // before: replaces
    ASSERT_EQ(block->Apply(), S_OK);
    DrawScreenRect(7.5f, -0.5f, 15.5f, 7.5f, 0xFF800000u); // after: adds
    const Image image = ReadBack();
    EXPECT_EQ(image.GetPixel(3, 3), 0xFF800000u);
    // One times source plus one times destination: 0x800000 + 0x000080 = 0x800080, with alpha
    // saturating at 0xFF. Had the recording leaked into the device, the first rectangle would show
    // this colour too.
    EXPECT_EQ(image.GetPixel(11, 3), 0xFF800080u);
}

TEST_F(DeviceTest, CooperativeLevelCycleInvalidatesDefaultPool) {
    std::shared_ptr<VertexBuffer> managed;
    std::shared_ptr<VertexBuffer> dynamic;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::WriteOnly, ColoredFvf, Pool::Managed, managed),
              S_OK);
    // The two buffers differ in pool, Managed against Default, and that decides which one outlives
    // the reset below.
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic | Usage::WriteOnly, ColoredFvf,
                                        Pool::Default, dynamic),
              S_OK);
    std::shared_ptr<Texture> target;
    ASSERT_EQ(
        device.CreateTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, target),
        S_OK);
    ASSERT_EQ(device.BeginStateBlock(), S_OK);
    device.SetRenderState(RenderState::FillMode, Fill::Wireframe);
    std::shared_ptr<StateBlock> block;
    ASSERT_EQ(device.EndStateBlock(block), S_OK);

    EXPECT_EQ(device.TestCooperativeLevel(), S_OK);
    // The argument matches the two Lost answers expected from TestCooperativeLevel, here and after
    // Present, before it turns to NotReset. The refused calls in between must not use up that
    // count, and another TestCooperativeLevel call added here would shift the sequence.
    device.ForceDeviceLoss(2);
    EXPECT_EQ(device.TestCooperativeLevel(), DeviceResult::Lost);
    // While lost the device refuses to draw, clear or present.
    PresentParameters parameters = TestParameters();
    // Reset is refused as long as the state is Lost; it succeeds only further down, once NotReset
    // has been reported.
    EXPECT_EQ(device.Reset(parameters), DeviceResult::Lost);
    EXPECT_EQ(device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0), DeviceResult::Lost);
    const PreColored triangle[3] = {
        {0, 0, 0, 1, 0xFFFFFFFFu}, {9, 0, 0, 1, 0xFFFFFFFFu}, {0, 9, 0, 1, 0xFFFFFFFFu}};
    device.SetFVF(PreColoredFvf);
    EXPECT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(PreColored)),
              DeviceResult::Lost);
    EXPECT_EQ(device.Present(), DeviceResult::Lost);
    EXPECT_EQ(device.TestCooperativeLevel(), DeviceResult::Lost);
    EXPECT_EQ(device.TestCooperativeLevel(), DeviceResult::NotReset);
    // Asked again, the device stays at NotReset: it does not recover by itself, only through
    // Reset.
    EXPECT_EQ(device.TestCooperativeLevel(), DeviceResult::NotReset);
    ASSERT_EQ(device.Reset(parameters), S_OK);
    EXPECT_EQ(device.TestCooperativeLevel(), S_OK);

    // Managed resources survive; default-pool ones and state blocks must be made again.
    void* data = nullptr;
    EXPECT_TRUE(managed->IsValid());
    // Being valid is not enough, so the managed buffer is also locked and unlocked to show that it
    // is still usable.
    EXPECT_EQ(managed->Lock(0, 0, &data, 0), S_OK);
    EXPECT_EQ(managed->Unlock(), S_OK);
    // The shared pointer keeps the object alive, but the resource behind it is gone, so calls on
    // it return InvalidCall.
    EXPECT_FALSE(dynamic->IsValid());
    EXPECT_EQ(dynamic->Lock(0, 0, &data, LockFlag::Discard), DeviceResult::InvalidCall);
    EXPECT_FALSE(target->IsValid());
    std::shared_ptr<Surface> surface;
    EXPECT_EQ(target->GetSurfaceLevel(0, surface), DeviceResult::InvalidCall);
    EXPECT_FALSE(block->IsValid());
    EXPECT_EQ(block->Apply(), DeviceResult::InvalidCall);
    // A reset returns states to their defaults.
    EXPECT_EQ(State(device, RenderState::FillMode), Fill::Solid);
    EXPECT_EQ(device.Present(), S_OK);
}

} // namespace
} // namespace kvt::test

namespace kvt::test {
namespace {

using namespace Platform;

// Resets a working device, with no loss beforehand, and follows the new size through the back
// buffer, the viewport and the pixels read back.
TEST_F(DeviceTest, ResetChangesTheBackBufferSize) {
    std::shared_ptr<Surface> before;
    ASSERT_EQ(device.GetBackBuffer(0, before), S_OK);
    PresentParameters parameters = TestParameters();
    parameters.backBufferWidth = 40;
    parameters.backBufferHeight = 30;
    ASSERT_EQ(device.Reset(parameters), S_OK);
    EXPECT_FALSE(before->IsValid()); // the old back buffer died with the reset
    std::shared_ptr<Surface> after;
    ASSERT_EQ(device.GetBackBuffer(0, after), S_OK);
    SurfaceDesc desc{};
    after->GetDesc(desc);
    EXPECT_EQ(desc.width, 40u);
    EXPECT_EQ(desc.height, 30u);
    Viewport viewport{};
    device.GetViewport(viewport);
    // The viewport follows the new back buffer without a call to set it.
    EXPECT_EQ(viewport.width, 40u);
    EXPECT_EQ(viewport.height, 30u);
    device.Clear(0, nullptr, ClearFlag::Target, 0xFF112233u, 1.0f, 0);
    const Image image = ReadBack();
    EXPECT_EQ(image.GetWidth(), 40u);
    // (39, 29) is the last pixel of a 40 x 30 target, so the clear has to reach the far corner of
    // the new size.
    EXPECT_EQ(image.GetPixel(39, 29), 0xFF112233u);
    // Impossible parameters are refused.
    PresentParameters empty = TestParameters();
    empty.backBufferWidth = 0;
    // A zero width is refused as an invalid call, a different answer from the Lost that Reset
    // gives on a lost device.
    EXPECT_EQ(device.Reset(empty), DeviceResult::InvalidCall);
}

} // namespace
} // namespace kvt::test
