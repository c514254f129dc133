// Fog, vertex and table, against the fog formulas: linear at its start and end and between,
// exponential, squared exponential and range fog.
#include <algorithm>
#include <cstring>

#include <ostream>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Draws one white square under fog and compares the centre pixel with a colour computed on the
// CPU. Each row of the table at the end becomes a FogCase, and the test body feeds it to the
// device as render states, then puts the same numbers into the fog formula. The body sets only the
// fog mode state that the row names, so it relies on the fixture's reset to keep the other mode
// from carrying over.
struct FogCase {
    std::uint32_t modeState; // FogVertexMode or FogTableMode
    std::uint32_t mode;
    float start, end, density;
    bool range;
};

int Channel(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Float-valued render states travel through a 32-bit integer parameter, so the bit pattern is
// passed, not a converted number: 1.0f becomes 0x3F800000, not 1.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void PrintTo(const FogCase& c, std::ostream* os) {
    *os << "state " << c.modeState << " mode " << c.mode << " " << c.start << " to " << c.end
        << " density " << c.density << (c.range ? " range" : "");
}

class FogTest : public DeviceTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(FogTest, FogFactorFollowsTheFormula) {
    const FogCase c = GetParam();
    // A square in the plane z = 4 of camera space, filling the screen, unlit white.
    Matrix projection{};
    // With row vectors, clip x is 4x and w is z, so the corner (1, 1, 4) lands at 4 / 4 = 1, the
    // screen edge. Depth comes out as 0.1, inside the 0 to 1 clip range.
    projection.m[0][0] = 4.0f;
    projection.m[1][1] = 4.0f;
    projection.m[2][2] = 0.1f;
    projection.m[2][3] = 1.0f;
    device.SetTransform(TransformType::Projection, projection);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    UseDiffuse();
    device.SetRenderState(RenderState::FogEnable, 1);
    device.SetRenderState(RenderState::FogColor, 0xFF3060F0u);
    device.SetRenderState(c.modeState, c.mode);
    device.SetRenderState(RenderState::FogStart, Bits(c.start));
    device.SetRenderState(RenderState::FogEnd, Bits(c.end));
    device.SetRenderState(RenderState::FogDensity, Bits(c.density));
    device.SetRenderState(RenderState::RangeFogEnable, c.range ? 1 : 0);
    const Colored v[4] = {{-1, -1, 4, 0xFFFFFFFFu},
                          {1, -1, 4, 0xFFFFFFFFu},
                          {-1, 1, 4, 0xFFFFFFFFu},
                          {1, 1, 4, 0xFFFFFFFFu}};
    device.SetFVF(ColoredFvf);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Colored)), S_OK);

    // Range fog measures to each vertex, sqrt(1 + 1 + 16); otherwise the depth is 4.
    const float d = c.range ? std::sqrt(18.0f) : 4.0f;
    float f = 1.0f;
    if (c.mode == FogMode::Linear) {
        // With start 2 and end 6, depth 4 gives (6 - 4) / 4 = 0.5, while the range distance 4.243
        // gives about 0.44, far enough apart to tell the two measures apart.
        f = (c.end - d) / (c.end - c.start);
    } else if (c.mode == FogMode::Exp) {
        f = std::exp(-d * c.density);
    } else if (c.mode == FogMode::Exp2) {
        f = std::exp(-(d * c.density) * (d * c.density));
    }
    f = std::clamp(f, 0.0f, 1.0f);
    const float fog[3] = {0x30 / 255.0f, 0x60 / 255.0f, 0xF0 / 255.0f};
    const Rgba expected{Channel(f + (1 - f) * fog[0]), Channel(f + (1 - f) * fog[1]),
                        Channel(f + (1 - f) * fog[2]), 255};
    // All four corners are equally far from the viewer, so a factor worked out per vertex is
    // constant over the square and the centre may be compared with the corner value.
    EXPECT_TRUE(ColorNear(ReadBack().GetPixel(Width / 2, Height / 2), expected, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FogTest,
    ::testing::Values(FogCase{RenderState::FogVertexMode, FogMode::Linear, 4.0f, 10.0f, 0, false},
                      FogCase{RenderState::FogVertexMode, FogMode::Linear, 1.0f, 4.0f, 0, false},
                      FogCase{RenderState::FogVertexMode, FogMode::Linear, 2.0f, 6.0f, 0, false},
                      FogCase{RenderState::FogVertexMode, FogMode::Linear, 2.0f, 6.0f, 0, true},
                      FogCase{RenderState::FogVertexMode, FogMode::Exp, 0, 1, 0.25f, false},
                      FogCase{RenderState::FogVertexMode, FogMode::Exp2, 0, 1, 0.2f, false},
                      FogCase{RenderState::FogTableMode, FogMode::Linear, 4.0f, 10.0f, 0, false},
                      FogCase{RenderState::FogTableMode, FogMode::Linear, 1.0f, 4.0f, 0, false},
                      FogCase{RenderState::FogTableMode, FogMode::Linear, 3.0f, 5.0f, 0, false},
                      FogCase{RenderState::FogTableMode, FogMode::Exp, 0, 1, 0.1f, false}));

} // namespace
} // namespace kvt::test
