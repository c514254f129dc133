// Render targets: several at once receiving colour, camera-space normal and position; clearing
// with rectangles; the rectangle copy with scaling and multisample resolve.
#include <algorithm>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

int Channel(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::shared_ptr<Surface> TargetTexture(Device& device, std::shared_ptr<Texture>& texture,
                                       std::uint32_t width = Width, std::uint32_t height = Height) {
    EXPECT_EQ(device.CreateTexture(width, height, 1, Usage::RenderTarget, Format::A8R8G8B8,
                                   Pool::Default, texture),
              S_OK);
    std::shared_ptr<Surface> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(0, surface), S_OK);
    return surface;
}

TEST_F(DeviceTest, SceneTargetsReceiveColourNormalAndPosition) {
    Caps caps{};
    device.GetDeviceCaps(caps);
    ASSERT_GE(caps.numSimultaneousRTs, 3u);
    std::shared_ptr<Texture> normals;
    std::shared_ptr<Texture> positions;
    auto normalSurface = TargetTexture(device, normals);
    auto positionSurface = TargetTexture(device, positions);
    // A square at camera depth 0.75 offset by (0.25, 0.5), with a tilted normal whose
    // camera-space value the view matrix (a translation) leaves unchanged.
    Matrix projection{};
    projection.m[0][0] = 0.75f;
    projection.m[1][1] = 0.75f;
    projection.m[2][2] = 0.5f;
    projection.m[2][3] = 1.0f;
    device.SetTransform(TransformType::Projection, projection);
    Matrix view = Matrix::Identity();
    view.m[3][0] = 0.25f;
    view.m[3][1] = 0.5f;
    view.m[3][2] = 0.25f;
    device.SetTransform(TransformType::View, view);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    UseDiffuse();
    const ColoredNormal quad[4] = {{-0.25f, -0.5f, 0.5f, 0.6f, 0.0f, -0.8f, 0xFFFF8000u},
                                   {0.25f, -0.5f, 0.5f, 0.6f, 0.0f, -0.8f, 0xFFFF8000u},
                                   {-0.25f, 0.0f, 0.5f, 0.6f, 0.0f, -0.8f, 0xFFFF8000u},
                                   {0.25f, 0.0f, 0.5f, 0.6f, 0.0f, -0.8f, 0xFFFF8000u}};
    device.SetFVF(ColoredNormalFvf);
    // Drawn first into the colour target alone, so the same states must give a program that
    // writes the normal and position targets once those are bound.
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColoredNormal)),
              S_OK);
    ASSERT_EQ(device.SetRenderTarget(1, normalSurface), S_OK);
    ASSERT_EQ(device.SetRenderTarget(2, positionSurface), S_OK);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColoredNormal)),
              S_OK);
    // Overlays (pre-transformed) leave normals and positions alone.
    DrawScreenRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00u);

    // The square covers camera x in [0, 0.5], y in [0, 0.5]; the pixel at screen centre plus a
    // little right and up lies inside it.
    const std::uint32_t x = Width / 2 + 4;
    const std::uint32_t y = Height / 2 - 4;
    const float ndcX = (x - Width / 2.0f) / (Width / 2.0f);
    const float ndcY = (Height / 2.0f - y) / (Height / 2.0f);
    const float cameraX = ndcX * 0.75f / 0.75f; // clip x = 0.75 X, w = Z = 0.75
    const float cameraY = ndcY * 0.75f / 0.75f;
    const Image colour = ReadBack();
    const Image normal = ReadBack(normalSurface);
    const Image position = ReadBack(positionSurface);
    EXPECT_EQ(colour.GetPixel(x, y), 0xFFFF8000u);
    EXPECT_TRUE(ColorNear(normal.GetPixel(x, y), Rgba{Channel(0.6f), 0, 0, 255}, 1));
    EXPECT_TRUE(ColorNear(position.GetPixel(x, y),
                          Rgba{Channel(cameraX), Channel(cameraY), Channel(0.75f), 255}, 2));
    // Outside the square the targets keep their clear value; the overlay reached colour only.
    EXPECT_EQ(normal.GetPixel(2, Height - 3), 0xFF000000u);
    EXPECT_EQ(colour.GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(normal.GetPixel(1, 1), 0xFF000000u);
    EXPECT_EQ(position.GetPixel(1, 1), 0xFF000000u);
}

// Blending reaches the colour target only: the normal and position targets take the values of the
// nearest fragment, whatever the blend (WebGL 2, without blending per target, draws such a draw
// in two passes).
TEST_F(DeviceTest, BlendedSceneDrawsBlendColourAndKeepTheNearestNormal) {
    std::shared_ptr<Texture> normals;
    std::shared_ptr<Texture> positions;
    auto normalSurface = TargetTexture(device, normals);
    auto positionSurface = TargetTexture(device, positions);
    // Orthographic: camera x and y straight to clip space, depth z / 2.
    Matrix projection = Matrix::Identity();
    projection.m[2][2] = 0.5f;
    device.SetTransform(TransformType::Projection, projection);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::One);
    device.SetRenderState(RenderState::DestBlend, Blend::One);
    UseDiffuse();
    device.SetFVF(ColoredNormalFvf);
    ASSERT_EQ(device.SetRenderTarget(1, normalSurface), S_OK);
    ASSERT_EQ(device.SetRenderTarget(2, positionSurface), S_OK);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF404040u, 1.0f, 0);
    auto square = [&](float z, float nx, std::uint32_t color) {
        const ColoredNormal quad[4] = {{-0.5f, -0.5f, z, nx, 0.0f, 0.0f, color},
                                       {0.5f, -0.5f, z, nx, 0.0f, 0.0f, color},
                                       {-0.5f, 0.5f, z, nx, 0.0f, 0.0f, color},
                                       {0.5f, 0.5f, z, nx, 0.0f, 0.0f, color}};
        ASSERT_EQ(
            device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColoredNormal)),
            S_OK);
    };
    square(0.5f, 0.2f, 0xFF201000u);  // the nearest
    square(0.75f, 0.8f, 0xFF002000u); // behind it: fails the depth test everywhere
    square(0.5f, 0.4f, 0xFF000010u);  // as near: passes less-or-equal, its normal is the last
    const std::uint32_t x = Width / 2;
    const std::uint32_t y = Height / 2;
    EXPECT_EQ(ReadBack().GetPixel(x, y), 0xFF605050u);
    EXPECT_TRUE(
        ColorNear(ReadBack(normalSurface).GetPixel(x, y), Rgba{Channel(0.4f), 0, 0, 255}, 1));
    EXPECT_TRUE(ColorNear(ReadBack(positionSurface).GetPixel(x, y),
                          Rgba{Channel(0.0f), Channel(0.0f), Channel(0.5f), 255}, 1));
    // Outside the squares everything keeps its clear value.
    EXPECT_EQ(ReadBack(normalSurface).GetPixel(1, 1), 0xFF404040u);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
}

TEST_F(DeviceTest, ClearHonoursRectanglesAndTheViewport) {
    const Rect rects[2] = {{2, 3, 10, 8}, {40, 30, 70, 60}};
    ASSERT_EQ(device.Clear(2, rects, ClearFlag::Target, 0xFFFF0000u, 1.0f, 0), S_OK);
    Viewport viewport{20, 10, 8, 6, 0.0f, 1.0f};
    ASSERT_EQ(device.SetViewport(viewport), S_OK);
    ASSERT_EQ(device.Clear(0, nullptr, ClearFlag::Target, 0xFF0000FFu, 1.0f, 0), S_OK);
    const Image image = ReadBack();
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            std::uint32_t expected = 0;
            if ((x >= 2 && x < 10 && y >= 3 && y < 8) || (x >= 40 && y >= 30)) {
                expected = 0xFFFF0000u;
            }
            if (x >= 20 && x < 28 && y >= 10 && y < 16) {
                expected = 0xFF0000FFu;
            }
            ASSERT_EQ(image.GetPixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(DeviceTest, StretchRectCopiesScalesAndResolves) {
    struct Case {
        std::uint32_t samples;
    };
    for (const Case c : {Case{MultisampleType::None}, Case{MultisampleType::Samples4}}) {
        std::shared_ptr<Surface> source;
        ASSERT_EQ(
            device.CreateRenderTarget(Width, Height, Format::A8R8G8B8, c.samples, 0, false, source),
            S_OK);
        std::shared_ptr<Surface> backBuffer;
        device.GetRenderTarget(0, backBuffer);
        ASSERT_EQ(device.SetRenderTarget(0, source), S_OK);
        // Left half red, right half green, a blue band along the top.
        const Rect left{0, 0, Width / 2, Height};
        const Rect right{Width / 2, 0, Width, Height};
        const Rect top{0, 0, Width, 8};
        device.Clear(1, &left, ClearFlag::Target, 0xFFFF0000u, 1.0f, 0);
        device.Clear(1, &right, ClearFlag::Target, 0xFF00FF00u, 1.0f, 0);
        device.Clear(1, &top, ClearFlag::Target, 0xFF0000FFu, 1.0f, 0);
        device.SetRenderTarget(0, backBuffer);

        // The whole surface into a half-size texture.
        std::shared_ptr<Texture> texture;
        auto half = TargetTexture(device, texture, Width / 2, Height / 2);
        ASSERT_EQ(device.StretchRect(source, nullptr, half, nullptr, TextureFilter::None), S_OK);
        Image image = ReadBack(half);
        EXPECT_EQ(image.GetPixel(2, 1), 0xFF0000FFu) << c.samples;
        EXPECT_EQ(image.GetPixel(4, Height / 2 - 2), 0xFFFF0000u) << c.samples;
        EXPECT_EQ(image.GetPixel(Width / 2 - 3, Height / 2 - 2), 0xFF00FF00u) << c.samples;

        // A rectangle of it to a place in the back buffer, same size.
        const Rect from{Width / 2 - 4, 10, Width / 2 + 4, 14};
        const Rect to{0, 20, 8, 24};
        ASSERT_EQ(device.StretchRect(source, &from, backBuffer, &to, TextureFilter::None), S_OK);
        image = ReadBack();
        EXPECT_EQ(image.GetPixel(1, 21), 0xFFFF0000u);
        EXPECT_EQ(image.GetPixel(6, 22), 0xFF00FF00u);
        EXPECT_EQ(image.GetPixel(9, 22), 0u);
        EXPECT_EQ(image.GetPixel(3, 19), 0u);
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    }
    // Rectangles outside the surfaces are refused.
    std::shared_ptr<Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    std::shared_ptr<Texture> texture;
    auto small = TargetTexture(device, texture, 8, 8);
    const Rect outside{0, 0, 16, 16};
    EXPECT_EQ(device.StretchRect(backBuffer, &outside, small, &outside, TextureFilter::None),
              DeviceResult::InvalidCall);
}

} // namespace
} // namespace kvt::test
