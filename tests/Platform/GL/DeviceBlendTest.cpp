// Alpha blending with the factor pairs the engine uses: colour and alpha blend with the same
// factors and the add operation, as the original device does.
#include <algorithm>

#include <ostream>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

// The two factors are Blend values given to SrcBlend and DestBlend. When enabled is false they are
// still set on the device but must have no effect.
struct BlendCase {
    std::uint32_t source;
    std::uint32_t dest;
    bool enabled;
};

// The factor of one channel, from the device's definitions.
float Factor(std::uint32_t blend, float s, float sa, float d, float da) {
    // Here s and d are the channel being computed, sa and da the alphas of the same two colours,
    // all from 0 to 1. For the alpha channel s equals sa, so SrcColor and SrcAlpha agree there. A
    // blend not listed gives -1, which no listed factor can be.
    switch (blend) {
        case Blend::Zero:
            return 0.0f;
        case Blend::One:
            return 1.0f;
        case Blend::SrcColor:
            return s;
        case Blend::InvSrcColor:
            return 1.0f - s;
        case Blend::SrcAlpha:
            return sa;
        case Blend::InvSrcAlpha:
            return 1.0f - sa;
        case Blend::DestAlpha:
            return da;
        case Blend::InvDestAlpha:
            return 1.0f - da;
        case Blend::DestColor:
            return d;
        case Blend::InvDestColor:
            return 1.0f - d;
        default:
            return -1.0f;
    }
}

// GoogleTest finds this by argument-dependent lookup to name a failing case, so it must stay in
// the namespace of BlendCase.
void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << "blend " << c.source << " " << c.dest << (c.enabled ? " on" : " off");
}

class BlendTest : public DeviceTest, public ::testing::WithParamInterface<BlendCase> {};

// Computes the expected pixel on the CPU and compares it with the drawn one. With SrcAlpha and
// InvSrcAlpha, red is (192 * 96 + 64 * 159) / 255 = 112.2, so 112 is expected.
TEST_P(BlendTest, BlendsColourAndAlphaWithTheSameFactors) {
    const BlendCase c = GetParam();
    constexpr std::uint32_t Dest = 0x80406090u;
    constexpr std::uint32_t Source = 0x60C02080u;
    device.Clear(0, nullptr, ClearFlag::Target, Dest, 1.0f, 0);
    UseDiffuse();
    device.SetRenderState(RenderState::AlphaBlendEnable, c.enabled ? 1 : 0);
    device.SetRenderState(RenderState::SrcBlend, c.source);
    device.SetRenderState(RenderState::DestBlend, c.dest);
    DrawScreenRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, Source);

    const Rgba s = Split(Source);
    const Rgba d = Split(Dest);
    const float sv[4] = {s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f};
    const float dv[4] = {d.r / 255.0f, d.g / 255.0f, d.b / 255.0f, d.a / 255.0f};
    int expected[4];
    for (int i = 0; i < 4; ++i) {
        float value = sv[i];
        if (c.enabled) {
            value = sv[i] * Factor(c.source, sv[i], sv[3], dv[i], dv[3]) +
                    dv[i] * Factor(c.dest, sv[i], sv[3], dv[i], dv[3]);
        }
        // The clamp matters for the additive pair: red gives 192 + 64 = 256, which has to saturate
        // at 255.
        expected[i] = static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    }
    const Image image = ReadBack();
    EXPECT_TRUE(ColorNear(image.GetPixel(Width / 2, Height / 2),
                          Rgba{expected[0], expected[1], expected[2], expected[3]}));
}

// The disabled pair would give a red of about 161 if it were applied, against 192 for the plain
// source, so a device that ignored the switch would fail.
INSTANTIATE_TEST_SUITE_P(
    Pairs, BlendTest,
    ::testing::Values(BlendCase{Blend::SrcAlpha, Blend::InvSrcAlpha, true}, // overlays, text
                      BlendCase{Blend::One, Blend::One, true},              // additive
                      BlendCase{Blend::SrcColor, Blend::InvSrcColor, true}, // solid greeble
                      BlendCase{Blend::One, Blend::Zero, true},             // the default
                      BlendCase{Blend::SrcColor, Blend::DestColor, false},  // letterbox: off
                      BlendCase{Blend::DestColor, Blend::InvDestAlpha, true}));

// A wireframe draws every triangle's edges: drawn additively, an edge two triangles share is
// drawn twice, an outer edge once and the inside not at all (WebGL 2, without polygon modes,
// draws the edges as lines).
TEST_F(DeviceTest, WireframeDrawsEachTrianglesEdges) {
    UseDiffuse();
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::One);
    device.SetRenderState(RenderState::DestBlend, Blend::One);
    device.SetRenderState(RenderState::FillMode, Fill::Wireframe);
    constexpr std::uint32_t c = 0xFF000040u;
    const PreColored corners[4] = {{4.0f, 4.0f, 0.0f, 1.0f, c},
                                   {20.0f, 4.0f, 0.0f, 1.0f, c},
                                   {4.0f, 20.0f, 0.0f, 1.0f, c},
                                   {20.0f, 20.0f, 0.0f, 1.0f, c}};
    const std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    device.SetFVF(PreColoredFvf);
    ASSERT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, indices,
                                            Format::Index16, corners, sizeof(PreColored)),
              S_OK);
    device.SetRenderState(RenderState::FillMode, Fill::Solid);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::ZEnable, 1);
    const Image image = ReadBack();
    // The brightest blue near a point: lines of one pixel may fall either side of a centre.
    auto brightest = [&](int x, int y) {
        std::uint32_t most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                most = std::max(most, image.GetPixel(x + dx, y + dy) & 0xFFu);
            }
        }
        return most;
    };
    EXPECT_EQ(brightest(12, 12), 0x80u); // the shared diagonal
    EXPECT_EQ(brightest(12, 4), 0x40u);  // the top edge
    EXPECT_EQ(brightest(4, 12), 0x40u);  // the left edge
    EXPECT_EQ(brightest(8, 8), 0u);      // inside the first triangle
    EXPECT_EQ(brightest(16, 16), 0u);    // inside the second
}

} // namespace
} // namespace kvt::test
