// The conventions the engine's drawing relies on, proven by pixels: integer pixel centres with
// the origin at the top left, row-vector left-handed transforms with depth 0 to 1, cull windings
// as seen on screen, and the first row of textures and targets at the top.
#include <array>
#include <cstring>
#include <vector>

#include <ostream>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Row vector times row-major matrix, written out here rather than taken from the library.
std::array<float, 4> Transform(const std::array<float, 4>& v, const float m[4][4]) {
    std::array<float, 4> r{};
    for (int c = 0; c < 4; ++c) {
        r[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
    }
    return r;
}

Matrix FromRows(const float rows[4][4]) {
    Matrix m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = rows[r][c];
        }
    }
    return m;
}

TEST_F(DeviceTest, HalfPixelQuadCoversEveryPixelExactlyOnce) {
    // Adding 0x20 per draw: a pixel covered twice reads 0x40, one missed reads 0.
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::One);
    device.SetRenderState(RenderState::DestBlend, Blend::One);
    UseDiffuse();
    struct Case {
        float offset;
    };
    for (const Case c : {Case{-0.5f}, Case{0.0f}}) {
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        DrawScreenRect(c.offset, c.offset, Width + c.offset, Height + c.offset, 0x20202020u);
        const Image image = ReadBack();
        int wrong = 0;
        for (std::uint32_t y = 0; y < Height; ++y) {
            for (std::uint32_t x = 0; x < Width; ++x) {
                wrong += image.GetPixel(x, y) != 0x20202020u ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "quad from " << c.offset;
    }
}

TEST_F(DeviceTest, PreTransformedOriginIsTopLeft) {
    DrawScreenRect(9.5f, 4.5f, 19.5f, 14.5f, 0xFFFF0000u);
    const Image image = ReadBack();
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            ASSERT_EQ(image.GetPixel(x, y), inside ? 0xFFFF0000u : 0u) << x << ", " << y;
        }
    }
}

TEST_F(DeviceTest, TransformedQuadLandsWhereRowVectorMathsSays) {
    // A left-handed camera at (1, 2, -6) looking at (0.5, 0.5, 0), a 60 degree perspective with
    // depth 0 at the near plane, and a scaled, moved square.
    const float world[4][4] = {
        {4.0f, 0, 0, 0}, {0, 3.0f, 0, 0}, {0, 0, 1, 0}, {-1.5f, -1.0f, 0.5f, 1}};
    // View rows from the camera's unit axes: z towards the target, x = up x z, y = z x x.
    const float eye[3] = {1.0f, 2.0f, -6.0f};
    const float at[3] = {0.5f, 0.5f, 0.0f};
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    const float zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& v : z) {
        v /= zl;
    }
    float x[3] = {z[2], 0.0f, -z[0]}; // (0, 1, 0) x z
    const float xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    x[0] /= xl;
    x[2] /= xl;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                        z[0] * x[1] - z[1] * x[0]};
    auto dot = [](const float* a, const float* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const float view[4][4] = {{x[0], y[0], z[0], 0},
                              {x[1], y[1], z[1], 0},
                              {x[2], y[2], z[2], 0},
                              {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1}};
    const float zn = 1.0f;
    const float zf = 20.0f;
    const float ys = 1.0f / std::tan(0.5f * 1.0471976f);
    const float xs = ys / (static_cast<float>(Width) / Height);
    const float projection[4][4] = {
        {xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}};
    device.SetTransform(TransformType::World, FromRows(world));
    device.SetTransform(TransformType::View, FromRows(view));
    device.SetTransform(TransformType::Projection, FromRows(projection));
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    const Colored quad[4] = {{0, 0, 0, 0xFF00FF00u},
                             {1, 0, 0, 0xFF00FF00u},
                             {0, 1, 0, 0xFF00FF00u},
                             {1, 1, 0, 0xFF00FF00u}};
    device.SetFVF(ColoredFvf);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Colored)), S_OK);

    // Screen positions: pixel centres at integers, y down.
    std::vector<std::array<float, 2>> corners;
    for (const auto& v : {quad[0], quad[1], quad[3], quad[2]}) {
        auto p = Transform(Transform(Transform({v.x, v.y, v.z, 1}, world), view), projection);
        const float sx = (p[0] / p[3] + 1.0f) * 0.5f * Width;
        const float sy = (1.0f - p[1] / p[3]) * 0.5f * Height;
        ASSERT_GT(p[2] / p[3], 0.0f);
        ASSERT_LT(p[2] / p[3], 1.0f);
        corners.push_back({sx, sy});
    }
    // Signed distance of a pixel centre to the convex outline (positive inside).
    auto distance = [&](float px, float py) {
        float best = 1e9f;
        float orientation = 0.0f;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % 4];
            orientation += (b[0] - a[0]) * (b[1] + a[1]);
        }
        const float sign = orientation < 0 ? 1.0f : -1.0f;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % 4];
            const float ex = b[0] - a[0];
            const float ey = b[1] - a[1];
            const float d =
                sign * (ex * (py - a[1]) - ey * (px - a[0])) / std::sqrt(ex * ex + ey * ey);
            best = std::min(best, d);
        }
        return best;
    };
    const Image image = ReadBack();
    int inside = 0;
    for (std::uint32_t py = 0; py < Height; ++py) {
        for (std::uint32_t px = 0; px < Width; ++px) {
            const float d = distance(static_cast<float>(px), static_cast<float>(py));
            const std::uint32_t pixel = image.GetPixel(px, py);
            if (d > 0.6f) {
                ++inside;
                ASSERT_EQ(pixel, 0xFF00FF00u) << px << ", " << py;
            } else if (d < -0.6f) {
                ASSERT_EQ(pixel, 0u) << px << ", " << py;
            }
        }
    }
    EXPECT_GT(inside, 100);
}

TEST_F(DeviceTest, DepthRunsFromZeroAtNearToOneAtFar) {
    // Identity transforms: clip z is the depth. Pixels nearer (smaller z) win with less-equal.
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetFVF(ColoredFvf);
    auto quad = [&](float x0, float x1, float depth, std::uint32_t color) {
        const Colored v[4] = {{x0, -1, depth, color},
                              {x1, -1, depth, color},
                              {x0, 1, depth, color},
                              {x1, 1, depth, color}};
        device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Colored));
    };
    quad(-1.0f, 0.5f, 0.25f, 0xFFFF0000u); // red, near
    quad(-0.5f, 1.0f, 0.75f, 0xFF0000FFu); // blue, farther, drawn later
    quad(-1.0f, 1.0f, 1.5f, 0xFF00FF00u);  // beyond the far plane: clipped
    quad(-1.0f, 1.0f, -0.5f, 0xFFFFFFFFu); // in front of the near plane: clipped
    const Image image = ReadBack();
    EXPECT_EQ(image.GetPixel(4, 20), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(Width / 2 + 4, 20), 0xFFFF0000u); // overlap: red is nearer
    EXPECT_EQ(image.GetPixel(Width - 4, 20), 0xFF0000FFu);
}

struct CullCase {
    std::uint32_t mode;
    bool clockwiseOnScreen;
    bool visible;
};

void PrintTo(const CullCase& c, std::ostream* os) {
    *os << "cull " << c.mode << (c.clockwiseOnScreen ? " clockwise" : " counter-clockwise");
}

class CullTest : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullsTheWindingSeenOnScreen) {
    const CullCase c = GetParam();
    device.SetRenderState(RenderState::CullMode, c.mode);
    // Top left, top right, bottom left: clockwise with y pointing down.
    PreColored clockwise[3] = {
        {8, 8, 0, 1, 0xFFFFFFFFu}, {40, 8, 0, 1, 0xFFFFFFFFu}, {8, 40, 0, 1, 0xFFFFFFFFu}};
    if (!c.clockwiseOnScreen) {
        std::swap(clockwise[1], clockwise[2]);
    }
    device.SetFVF(PreColoredFvf);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(PreColored));
    EXPECT_EQ(ReadBack().GetPixel(14, 14) != 0, c.visible);

    // The same through the transforms: y up in clip space, so the screen winding is mirrored.
    // The first triangle wrote depth 0 where it was drawn.
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    Colored world[3] = {{-0.8f, 0.8f, 0.5f, 0xFFFFFFFFu},
                        {0.2f, 0.8f, 0.5f, 0xFFFFFFFFu},
                        {-0.8f, -0.6f, 0.5f, 0xFFFFFFFFu}};
    if (!c.clockwiseOnScreen) {
        std::swap(world[1], world[2]);
    }
    device.SetFVF(ColoredFvf);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, world, sizeof(Colored));
    EXPECT_EQ(ReadBack().GetPixel(12, 12) != 0, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{Cull::None, true, true},
                                           CullCase{Cull::None, false, true},
                                           CullCase{Cull::Clockwise, true, false},
                                           CullCase{Cull::Clockwise, false, true},
                                           CullCase{Cull::CounterClockwise, true, true},
                                           CullCase{Cull::CounterClockwise, false, false}));

TEST_F(DeviceTest, TexturesAndTargetsHaveTheirFirstRowAtTheTop) {
    // A texture written through a lock: row 0 red, row 1 blue.
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), S_OK);
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), S_OK);
    auto* rows = static_cast<std::uint8_t*>(locked.bits);
    const std::uint32_t top[2] = {0xFFFF0000u, 0xFFFF0000u};
    const std::uint32_t bottom[2] = {0xFF0000FFu, 0xFF0000FFu};
    std::memcpy(rows, top, 8);
    std::memcpy(rows + locked.pitch, bottom, 8);
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
    Image image = ReadBack();
    EXPECT_EQ(image.GetPixel(5, 2), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(5, Height - 3), 0xFF0000FFu);

    // A render-target texture: draw green into the top rows of it, then show it.
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device.CreateTexture(Width, Height, 1, Usage::RenderTarget, Format::A8R8G8B8,
                                   Pool::Default, target),
              S_OK);
    std::shared_ptr<Surface> surface;
    ASSERT_EQ(target->GetSurfaceLevel(0, surface), S_OK);
    std::shared_ptr<Surface> backBuffer;
    device.GetRenderTarget(0, backBuffer);
    ASSERT_EQ(device.SetRenderTarget(0, surface), S_OK);
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    DrawScreenRect(-0.5f, -0.5f, Width - 0.5f, 7.5f, 0xFF00FF00u);
    image = ReadBack(surface);
    EXPECT_EQ(image.GetPixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(image.GetPixel(3, 7), 0xFF00FF00u);
    EXPECT_EQ(image.GetPixel(3, 8), 0u); // a new target starts transparent black

    device.SetRenderTarget(0, backBuffer);
    device.SetTexture(0, target);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
    image = ReadBack();
    EXPECT_EQ(image.GetPixel(10, 1), 0xFF00FF00u);
    EXPECT_EQ(image.GetPixel(10, Height - 2), 0u);
}

} // namespace
} // namespace kvt::test

namespace kvt::test {
namespace {

using namespace Platform;

TEST_F(DeviceTest, ReadBackLeavesTargetsAndDepthAsTheyWere) {
    UseDiffuse();
    DrawScreenRect(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFF0000u, 0.25f);
    EXPECT_EQ(ReadBack().GetPixel(8, 8), 0xFFFF0000u);
    // Farther than what is there: hidden by the depth written before the read-back.
    DrawScreenRect(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF00FF00u, 0.5f);
    // Nearer: drawn.
    DrawScreenRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FFu, 0.1f);
    const Image image = ReadBack();
    EXPECT_EQ(image.GetPixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(3, 3), 0xFF0000FFu);
}

} // namespace
} // namespace kvt::test

namespace kvt::test {
namespace {

using namespace Platform;

TEST_F(DeviceTest, ViewportPlacesTransformedGeometryAndClipsPreTransformed) {
    UseDiffuse();
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    const Viewport viewport{16, 8, 32, 24, 0.0f, 1.0f};
    ASSERT_EQ(device.SetViewport(viewport), S_OK);
    // Clip space -1..1 fills the viewport.
    const Colored quad[4] = {{-1, -1, 0.5f, 0xFFFF0000u},
                             {1, -1, 0.5f, 0xFFFF0000u},
                             {-1, 1, 0.5f, 0xFFFF0000u},
                             {1, 1, 0.5f, 0xFFFF0000u}};
    device.SetFVF(ColoredFvf);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Colored)), S_OK);
    // Pre-transformed vertices keep screen coordinates, with no reciprocal w given (0), and are
    // cut at the viewport's edges.
    const PreColored band[4] = {{-0.5f, 9.5f, 0, 0, 0xFF00FF00u},
                                {Width - 0.5f, 9.5f, 0, 0, 0xFF00FF00u},
                                {-0.5f, 11.5f, 0, 0, 0xFF00FF00u},
                                {Width - 0.5f, 11.5f, 0, 0, 0xFF00FF00u}};
    device.SetFVF(PreColoredFvf);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, band, sizeof(PreColored)),
              S_OK);
    const Image image = ReadBack();
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 8 && y < 32;
            const bool band = y >= 10 && y < 12;
            const std::uint32_t expected = !inside ? 0u : band ? 0xFF00FF00u : 0xFFFF0000u;
            ASSERT_EQ(image.GetPixel(x, y), expected) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace kvt::test
