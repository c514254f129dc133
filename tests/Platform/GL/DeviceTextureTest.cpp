// Texturing: addressing modes, filters and mip levels, the texture-factor alpha path of the
// overlays, and generated camera-space reflection coordinates through a texture transform.
#include <algorithm>
#include <cstring>
#include <vector>

#include <ostream>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Builds a managed A8R8G8B8 texture and fills level 0 only; callers that ask for more levels must
// write the others themselves. The texels are packed row by row with no padding, so the vector
// must hold at least width x height entries. A level count of 0 asks for the full chain, which for
// 8 x 8 means four levels.
std::shared_ptr<Texture> MakeTexture(Device& device, std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint32_t>& texels,
                                     std::uint32_t levels = 1) {
    std::shared_ptr<Texture> texture;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and so
    // compiles only in a function returning void.
    EXPECT_EQ(
        device.CreateTexture(width, height, levels, 0, Format::A8R8G8B8, Pool::Managed, texture),
        S_OK);
    LockedRect locked{};
    EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), S_OK);
    // Copied a row at a time because the destination advances by the pitch the lock reports, which
    // may be larger than width x 4; one big copy would skew the rows whenever it is.
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                    texels.data() + y * width, width * 4);
    }
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    return texture;
}

// Makes stage 0 output the texel's colour and alpha unchanged. SelectArg1 reads only the first
// argument, so the vertex colour has no part in the result and pixels read back can be compared
// with texels directly.
void SelectTexture(Device& device) {
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
}

struct AddressCase {
    std::uint32_t mode;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// its parameter type. It labels the case in test output, where gtest would otherwise print the raw
// bytes of the struct. The other PrintTo overloads below work the same way.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << "address " << c.mode;
}

// DeviceTest supplies the device and the drawing helpers, WithParamInterface supplies GetParam;
// each value in the instantiation below runs as a separate test.
class AddressTest : public DeviceTest, public ::testing::WithParamInterface<AddressCase> {};

// Stretches a 2 x 2 texture over the target with coordinates from -1 to 2, so one draw shows the
// texture's own range and a full repeat on either side of it. Each pixel is then compared with a
// software model of the addressing mode.
TEST_P(AddressTest, CoordinatesOutsideZeroToOneFollowTheMode) {
    const std::uint32_t mode = GetParam().mode;
    if (mode == TextureAddress::Border && IsWebGl2()) {
        GTEST_SKIP() << "WebGL 2 has no border addressing; the production uses none";
    }
    // Row by row: red and green on top, blue and yellow below. Four different colours mean a
    // mistake in u, in v or in both gives a different wrong colour.
    const std::vector<std::uint32_t> texels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    device.SetTexture(0, MakeTexture(device, 2, 2, texels));
    SelectTexture(device);
    device.SetSamplerState(0, SamplerState::AddressU, mode);
    device.SetSamplerState(0, SamplerState::AddressV, mode);
    // Read only in border mode. Grey matches none of the four texels, so a border pixel can't be
    // mistaken for a texel.
    device.SetSamplerState(0, SamplerState::BorderColor, 0xFF808080u);
    // The half-pixel shift puts the rectangle's edges on pixel edges, as pixel centres of
    // pre-transformed vertices lie at whole coordinates. Pixel x then samples at (x + 0.5) / Width
    // of the way across, which is what the loop below computes.
    DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, -1.0f, -1.0f, 2.0f, 2.0f);
    const Image image = ReadBack();

    // Which texel (or the border) the device's addressing gives for a coordinate.
    auto texel = [&](float t, bool& border) {
        border = false;
        switch (mode) {
            case TextureAddress::Wrap:
                // Keeps the fractional part, also for negatives: -0.25 - floor(-0.25) = 0.75, the
                // second texel.
                t -= std::floor(t);
                break;
            case TextureAddress::Mirror: {
                // Folds t into a period of two and runs the second half backwards: -0.25 gives m =
                // 1.75 and then 0.25, the first texel, while 1.25 gives 0.75, the second.
                float m = t - 2.0f * std::floor(t / 2.0f);
                t = m < 1.0f ? m : 2.0f - m;
                break;
            }
            case TextureAddress::Clamp:
                t = std::clamp(t, 0.0f, 1.0f);
                break;
            default:
                // Outside the range the index returned below means nothing and may even be
                // negative (t = -0.75 gives -1). The caller therefore has to test the border flags
                // before it indexes the texels.
                border = t < 0.0f || t > 1.0f;
                break;
        }
        // The min handles t = 1 exactly, which clamping produces for any larger coordinate: 1 x 2
        // = 2 would be one past the last texel.
        return std::min(static_cast<int>(t * 2.0f), 1);
    };
    int checked = 0;
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const float u = -1.0f + 3.0f * (x + 0.5f) / Width;
            const float v = -1.0f + 3.0f * (y + 0.5f) / Height;
            auto nearEdge = [](float t) {
                // Distance to the nearest texel edge, measured in texels. Within 0.08 of an edge,
                // rounding in the interpolation could pick either neighbour, so such pixels are
                // skipped: u = 0.53 gives 0.06 and is left out, u = 0.56 gives 0.12 and is
                // checked.
                const float f = t * 2.0f - std::round(t * 2.0f);
                return std::abs(f) < 0.08f;
            };
            if (nearEdge(u) || nearEdge(v)) {
                continue;
            }
            bool borderU = false;
            bool borderV = false;
            const int tu = texel(u, borderU);
            const int tv = texel(v, borderV);
            const std::uint32_t expected =
                borderU || borderV ? 0xFF808080u : texels[static_cast<std::size_t>(tv * 2 + tu)];
            ASSERT_EQ(image.GetPixel(x, y), expected) << x << ", " << y << " u " << u << " v " << v;
            ++checked;
        }
    }
    // Guards against a pass that proves nothing, should the edge test ever skip nearly all pixels.
    EXPECT_GT(checked, 1000);
}

// A further mode also needs its own case in the texel lambda, because the default branch treats
// whatever isn't listed as border addressing.
INSTANTIATE_TEST_SUITE_P(Modes, AddressTest,
                         ::testing::Values(AddressCase{TextureAddress::Wrap},
                                           AddressCase{TextureAddress::Mirror},
                                           AddressCase{TextureAddress::Clamp},
                                           AddressCase{TextureAddress::Border}));

// Checks filtering within a level first, then the choice between levels. Both parts tell the
// outcomes apart by one question: is the pixel a middle grey, or close to pure black or white?
TEST_F(DeviceTest, FiltersAndMipLevels) {
    // Black and white texel columns: linear filtering halfway between them gives grey.
    device.SetTexture(0, MakeTexture(device, 2, 1, {0xFF000000u, 0xFFFFFFFFu}));
    SelectTexture(device);
    device.SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    struct Case {
        std::uint32_t filter;
        bool grey;
    };
    for (const Case c : {Case{TextureFilter::Point, false}, Case{TextureFilter::Linear, true},
                         Case{TextureFilter::Anisotropic, true}}) {
        device.SetSamplerState(0, SamplerState::MinFilter, c.filter);
        device.SetSamplerState(0, SamplerState::MagFilter, c.filter);
        device.SetSamplerState(0, SamplerState::MaxAnisotropy, 4);
        DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
        // The pixel just right of the middle has u slightly above 0.5. Point sampling takes the
        // white texel there, 255; linear filtering, with texel centres at 0.25 and 0.75, mixes
        // both about equally and lands near 128.
        const Rgba middle = Split(ReadBack().GetPixel(Width / 2, Height / 2));
        EXPECT_EQ(middle.r > 100 && middle.r < 155, c.grey) << c.filter << ": " << middle.r;
    }

    // A checkerboard of single texels averages to grey one mip level down.
    std::vector<std::uint32_t> board(64);
    for (std::size_t i = 0; i < board.size(); ++i) {
        // Column plus row decides the colour, so neighbours differ in both directions and any 2 x
        // 2 block holds two black and two white texels.
        board[i] = ((i % 8) + (i / 8)) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    }
    auto texture = MakeTexture(device, 8, 8, board, 0);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    // Fill the lower levels with the averages, as a generated chain would.
    for (std::uint32_t level = 1; level < 4; ++level) {
        LockedRect locked{};
        // Discard gives up the level's previous contents, so the loop below has to write each row
        // of it.
        ASSERT_EQ(texture->LockRect(level, locked, nullptr, LockFlag::Discard), S_OK);
        const std::uint32_t side = 8u >> level;
        for (std::uint32_t y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                                         y * locked.pitch);
            // 0x80 is 128, inside the grey window of 100 to 155, whereas level 0 holds only 0 and
            // 255. A grey pixel therefore shows that a lower level was sampled.
            std::fill(row, row + side, 0xFF808080u);
        }
        ASSERT_EQ(texture->UnlockRect(level), S_OK);
    }
    device.SetTexture(0, texture);
    // The loop above left anisotropic filtering on. Within level 0 that could average the
    // checkerboard to grey by itself, since pixel 1 of 4 samples at 1.5 / 4 x 8 = 3, right between
    // two texels, and the case without mip filtering would look like a lower level.
    device.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    device.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    for (const Case c : {Case{TextureFilter::None, false}, Case{TextureFilter::Point, true},
                         Case{TextureFilter::Linear, true}}) {
        // Wipes the previous case's result, so a draw that wrote nothing would leave 0 instead of
        // a grey that happens to be expected.
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        device.SetSamplerState(0, SamplerState::MipFilter, c.filter);
        // 8 texels onto 4 pixels: level 1.
        DrawTexturedRect(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1);
        const Rgba p = Split(ReadBack().GetPixel(1, 1));
        EXPECT_EQ(p.r > 100 && p.r < 155, c.grey) << "mip filter " << c.filter << ": " << p.r;
    }
}

// Runs two overlay setups through the same blend: a textured one faded by the factor's alpha, then
// a plain one that takes both colour and alpha from the factor.
TEST_F(DeviceTest, TextureFactorAlphaFadesAnOverlay) {
    // The overlay's stage: colour = texture x diffuse (white without a vertex colour), alpha =
    // texture alpha x texture factor alpha, blended over the scene by that alpha.
    device.Clear(0, nullptr, ClearFlag::Target, 0xFF0000FFu, 1.0f, 0);
    device.SetTexture(0, MakeTexture(device, 1, 1, {0xFFFF0000u}));
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::TFactor);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Only the alpha byte matters here, because only the alpha stage reads the factor; its zero
    // colour would otherwise turn the overlay black.
    device.SetRenderState(RenderState::TextureFactor, 0x40u << 24);
    DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
    // Worked through: a = 64 / 255 = 0.251, so red is 64 and the blue behind keeps 191. The blend
    // factors apply to alpha too, giving a x a + (1 - a) = 0.812, or 207.
    const float a = 0x40 / 255.0f;
    auto channel = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    EXPECT_TRUE(ColorNear(ReadBack().GetPixel(10, 10),
                          Rgba{channel(a), 0, channel(1 - a), channel(a * a + (1 - a))}, 2));

    // The black overlay: colour and alpha select the texture factor, black with alpha 100.
    device.Clear(0, nullptr, ClearFlag::Target, 0xFFC8C8C8u, 1.0f, 0);
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::TFactor);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::TFactor);
    device.SetRenderState(RenderState::TextureFactor, 100u << 24);
    // The white vertex colour must have no effect, as both operations select the factor; if it
    // came through, the result would be lighter than the background instead of darker.
    DrawScreenRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0xFFFFFFFFu);
    const float b = 100 / 255.0f;
    // The source is black and adds nothing, so the background's 200 is only scaled: 200 x (1 -
    // 0.392) gives 122, and alpha comes to 194.
    const int grey = channel(200 / 255.0f * (1 - b));
    EXPECT_TRUE(
        ColorNear(ReadBack().GetPixel(10, 10), Rgba{grey, grey, grey, channel(b * b + 1 - b)}, 2));
}

// One surface tilt, viewer mode and view roll (in radians) for the reflection test.
struct EnvironmentCase {
    float nx, ny; // the normal before normalising, with z = -1
    bool localViewer;
    float roll = 0.0f; // a view turned about its z axis turns camera-space normals with it
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
    *os << "normal " << c.nx << " " << c.ny << (c.localViewer ? " local viewer" : "")
        << (c.roll != 0.0f ? " rolled" : "");
}

class EnvironmentTest : public DeviceTest, public ::testing::WithParamInterface<EnvironmentCase> {};

// Draws a square whose texture coordinates are generated from its normals, works out the same
// reflection on the CPU, and checks that the centre pixel shows the texel that calculation
// predicts.
TEST_P(EnvironmentTest, ReflectionVectorCoordinatesThroughTheTextureTransform) {
    const EnvironmentCase c = GetParam();
    // An 8 x 8 texture of distinct colours.
    std::vector<std::uint32_t> texels(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Red encodes the column and green the row, so a wrong pixel tells which texel was hit: i
        // = 10 is column 2, row 1, colour 0xFF402040.
        texels[i] = 0xFF000000u | ((i % 8) * 32u << 16) | ((i / 8) * 32u << 8) | 0x40u;
    }
    device.SetTexture(0, MakeTexture(device, 8, 8, texels));
    SelectTexture(device);
    device.SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    device.SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp);
    device.SetTextureStageState(0, TextureStageState::TexCoordIndex,
                                TexCoordIndex::CameraSpaceReflectionVector);
    device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                TextureTransformFlags::Count2);
    Matrix texture = Matrix::Identity();
    // Maps reflection components from -1..1 to 0..1, with y flipped because v grows downwards. The
    // offset sits in the fourth row, which applies because a generated coordinate has a fourth
    // component of 1. The sums for u and w below repeat this mapping and must change with it.
    texture.m[0][0] = 0.5f;
    texture.m[1][1] = -0.5f;
    texture.m[3][0] = 0.5f;
    texture.m[3][1] = 0.5f;
    device.SetTransform(TransformType::Texture0, texture);
    device.SetRenderState(RenderState::LocalViewer, c.localViewer ? 1 : 0);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    Matrix projection{};
    // With w = z = 4, the scale of 4 cancels and the square from -1 to 1 exactly fills the view
    // when there is no roll. Depth becomes 0.4 / 4 = 0.1, inside the visible range.
    projection.m[0][0] = 4.0f;
    projection.m[1][1] = 4.0f;
    projection.m[2][2] = 0.1f;
    projection.m[2][3] = 1.0f;
    device.SetTransform(TransformType::Projection, projection);
    // Row vectors: (x, y, z) turned about z is (x c - y s, x s + y c, z).
    const float rc = std::cos(c.roll);
    const float rs = std::sin(c.roll);
    Matrix view = Matrix::Identity();
    view.m[0][0] = rc;
    view.m[0][1] = rs;
    view.m[1][0] = -rs;
    view.m[1][1] = rc;
    device.SetTransform(TransformType::View, view);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    NormalVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // The normal goes in with its length left as it is, while the expected value uses a unit
        // normal, so the test also requires the device to normalise before reflecting.
        v[i] = NormalVertex{corners[i][0], corners[i][1], 4, c.nx, c.ny, -1};
    }
    device.SetFVF(NormalFvf);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(NormalVertex)),
              S_OK);

    // R = 2 (E . N) N - E with E the unit vector to the eye, per vertex; the centre pixel sees
    // the mean of the four corners' coordinates.
    const float nl = std::sqrt(c.nx * c.nx + c.ny * c.ny + 1.0f);
    // The roll doesn't change a vector's length, so the length taken before turning still
    // normalises the turned normal.
    const float n[3] = {(c.nx * rc - c.ny * rs) / nl, (c.nx * rs + c.ny * rc) / nl, -1.0f / nl};
    float u = 0.0f;
    float w = 0.0f;
    for (const auto& corner : corners) {
        // Without a local viewer the eye counts as infinitely far away, so one direction, back
        // along the view axis, serves all corners.
        float e[3] = {0.0f, 0.0f, -1.0f};
        if (c.localViewer) {
            // With a local viewer the eye is the camera-space origin, so the direction is the
            // corner's negated, normalised position, after the same roll as the normal.
            const float p[3] = {corner[0] * rc - corner[1] * rs, corner[0] * rs + corner[1] * rc,
                                4.0f};
            const float pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            e[0] = -p[0] / pl;
            e[1] = -p[1] / pl;
            e[2] = -p[2] / pl;
        }
        const float en = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
        const float r[3] = {2 * en * n[0] - e[0], 2 * en * n[1] - e[1], 2 * en * n[2] - e[2]};
        // Averaging is valid because the corners share one depth and one distance from the eye,
        // which makes the reflection linear across the square. For normal (0.3, -0.2) without a
        // local viewer, u = 0.765 and w = 0.677, so column 6, row 5 is expected.
        u += (0.5f * r[0] + 0.5f) * 0.25f;
        w += (-0.5f * r[1] + 0.5f) * 0.25f;
    }
    const int tu = std::clamp(static_cast<int>(u * 8), 0, 7);
    const int tv = std::clamp(static_cast<int>(w * 8), 0, 7);
    EXPECT_EQ(ReadBack().GetPixel(Width / 2, Height / 2),
              texels[static_cast<std::size_t>(tv * 8 + tu)])
        << "u " << u << " v " << w;
}

// The rolled cases separate camera-space normals from untransformed ones; with a roll of 0 the
// view is the identity and both give the same result.
INSTANTIATE_TEST_SUITE_P(
    Normals, EnvironmentTest,
    ::testing::Values(EnvironmentCase{0.0f, 0.0f, false}, EnvironmentCase{0.3f, -0.2f, false},
                      EnvironmentCase{-0.45f, 0.6f, false}, EnvironmentCase{0.3f, -0.2f, true},
                      EnvironmentCase{0.7f, 0.1f, true}, EnvironmentCase{0.5f, 0.0f, false, 0.6f},
                      EnvironmentCase{0.2f, 0.5f, true, -0.9f}));

} // namespace
} // namespace kvt::test

namespace kvt::test {
namespace {

using namespace Platform;

TEST_F(DeviceTest, TextureTransformOfTwoCoordinatesTranslatesWithItsThirdRow) {
    // Red and blue texels side by side; the particle vertex format (position, colour, one set).
    struct Particle {
        // The member order and size must agree with the code passed to SetFVF below, since the
        // draw uses sizeof(Particle) as its stride.
        float x, y, z;
        std::uint32_t color;
        float u, v;
    };
    std::shared_ptr<Texture> texture;
    device.CreateTexture(2, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    LockedRect locked{};
    texture->LockRect(0, locked, nullptr, 0);
    const std::uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};
    // A single row of two 4-byte texels, so the pitch doesn't come into it.
    std::memcpy(locked.bits, texels, 8);
    texture->UnlockRect(0);
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    const Particle quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                              {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                              {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1},
                              {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1}};
    device.SetFVF(0x142);
    struct Case {
        bool transform;
        std::uint32_t left, right;
    };
    for (const Case c :
         {Case{false, 0xFFFF0000u, 0xFF0000FFu}, Case{true, 0xFF0000FFu, 0xFFFF0000u}}) {
        Matrix m = Matrix::Identity();
        // The matrix is set in both cases, so the first also shows that Disable ignores it. With
        // the transform on, u = 0.25 becomes 0.75 and reads blue, while 0.75 becomes 1.25, wraps
        // to 0.25 and reads red: the halves swap.
        m.m[2][0] = 0.5f; // (u, v, 1, 0): the third row adds to u
        device.SetTransform(TransformType::Texture0, m);
        device.SetTextureStageState(0, TextureStageState::TextureTransformFlags,
                                    c.transform ? TextureTransformFlags::Count2
                                                : TextureTransformFlags::Disable);
        ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Particle)),
                  S_OK);
        const Image image = ReadBack();
        // A quarter and three quarters across are the texel centres, as far as possible from the
        // colour change at u = 0.5.
        EXPECT_EQ(image.GetPixel(Width / 4, Height / 2), c.left) << c.transform;
        EXPECT_EQ(image.GetPixel(3 * Width / 4, Height / 2), c.right) << c.transform;
    }
}

// Each texture format is sampled as the device defines it (missing colour channels read 1,
// missing alpha 1, an alpha-only format black), and a lock hands back the bytes written. (WebGL 2,
// which has neither BGRA formats nor texture swizzles, converts the texels as they are uploaded
// and read.)
struct FormatCase {
    std::uint32_t format;
    std::vector<std::uint8_t> texel; // in the format's own layout
    // For example, R5G6B5 bytes 08 84 form 0x8408, which is red 16, green 32, blue 8 and samples
    // as 0xFF848242; R16F holds only red, so green, blue and alpha read 0xFF.
    std::uint32_t sampled;           // ARGB
    // Must not exceed the size of texel. The X8 formats compare 3 of their 4 bytes, leaving out
    // the one that carries no channel.
    std::size_t compared;            // bytes a lock must hand back unchanged
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "format " << c.format;
}

class FormatTest : public DeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, TexelsAreSampledAndLockedAsTheFormatDefines) {
    const FormatCase& c = GetParam();
    std::shared_ptr<Texture> texture;
    // With a single texel, any coordinate lands on it, so filtering and addressing can't influence
    // the colour.
    ASSERT_EQ(device.CreateTexture(1, 1, 1, 0, c.format, Pool::Managed, texture), S_OK);
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), S_OK);
    std::memcpy(locked.bits, c.texel.data(), c.texel.size());
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    device.SetTexture(0, texture);
    SelectTexture(device);
    DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
    const Rgba expected{static_cast<int>((c.sampled >> 16) & 0xFF),
                        static_cast<int>((c.sampled >> 8) & 0xFF),
                        static_cast<int>(c.sampled & 0xFF), static_cast<int>(c.sampled >> 24)};
    // The tolerance of 1 covers values without an exact 8-bit form: 0.5 is 127.5 and may come back
    // as 127 or 128.
    EXPECT_TRUE(ColorNear(ReadBack().GetPixel(8, 8), expected, 1));
    // Locked again only after the draw, so the bytes have to survive whatever conversion the
    // upload involved.
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, LockFlag::ReadOnly), S_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.bits);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + c.compared),
              std::vector<std::uint8_t>(c.texel.begin(), c.texel.begin() + c.compared));
    texture->UnlockRect(0);
    device.SetTexture(0, nullptr);
}

// Copies the floats in the machine's own byte order, four bytes each, with the first value ending
// up in the red channel.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Half floats 0.5, 0.25, 1 and 0.5 are 0x3800, 0x3400, 0x3C00 and 0x3800; 16, 32, 8 in five, six
// and five bits are 132, 130 and 66 in eight.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(FormatCase{Format::A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x40302010u, 4},
                      FormatCase{Format::X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010u, 3},
                      FormatCase{Format::A8B8G8R8, {0x30, 0x20, 0x10, 0x40}, 0x40302010u, 4},
                      FormatCase{Format::X8B8G8R8, {0x30, 0x20, 0x10, 0x00}, 0xFF302010u, 3},
                      FormatCase{Format::R8G8B8, {0x10, 0x20, 0x30}, 0xFF302010u, 3},
                      FormatCase{Format::R5G6B5, {0x08, 0x84}, 0xFF848242u, 2},
                      FormatCase{Format::A8, {0x80}, 0x80000000u, 1},
                      FormatCase{Format::L8, {0x60}, 0xFF606060u, 1},
                      FormatCase{Format::A8L8, {0x60, 0x80}, 0x80606060u, 2},
                      FormatCase{Format::R16F, {0x00, 0x38}, 0xFF80FFFFu, 2},
                      FormatCase{Format::G16R16F, {0x00, 0x38, 0x00, 0x34}, 0xFF8040FFu, 4},
                      FormatCase{Format::A16B16G16R16F,
                                 {0x00, 0x38, 0x00, 0x34, 0x00, 0x3C, 0x00, 0x38},
                                 0x808040FFu,
                                 8},
                      FormatCase{Format::R32F, FloatBytes({0.5f}), 0xFF80FFFFu, 4},
                      FormatCase{Format::G32R32F, FloatBytes({0.5f, 0.25f}), 0xFF8040FFu, 8},
                      FormatCase{Format::A32B32G32R32F, FloatBytes({0.5f, 0.25f, 1.0f, 0.5f}),
                                 0x808040FFu, 16}));

} // namespace
} // namespace kvt::test
