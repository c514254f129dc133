/*
 * Checks how a list of lights reaches the device. AddLight appends a copy and returns the new
 * count; Render then writes entry i to device light i and enables it, leaving higher lights
 * untouched. The tests read the device's lights back and also draw a lit quad, whose centre pixel
 * is compared with a colour worked out by hand. Lights are state that stays on the device, so
 * Render has to run before the draws it should light, and what one list sets is still there for
 * the next.
 */
#include "FX/CKFxLights.h"

#include "Platform/GL/MatrixMath.h"
#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace overlay_test;

// The empty braces zero every field not set here, so ambient and specular add nothing to the
// expected colours.
Platform::Light Directional(float r, float g, float b, const Platform::Vector3& direction) {
    Platform::Light light{};
    light.type = Platform::LightType::Directional;
    light.diffuse = {r, g, b, 0.0f};
    light.direction = direction;
    light.falloff = 1.0f;
    return light;
}

Platform::Light Point(float r, float g, float b, const Platform::Vector3& position) {
    Platform::Light light{};
    light.type = Platform::LightType::Point;
    light.diffuse = {r, g, b, 0.0f};
    light.position = position;
    light.range = 1000.0f;
    light.falloff = 1.0f;
    // With the other two attenuation factors zero the divisor is 1, so the light does not fade
    // with distance; the range of 1000 easily covers the quad 5 units away.
    light.attenuation0 = 1.0f;
    return light;
}

bool SameLight(const Platform::Light& a, const Platform::Light& b) {
    // The comparison is bitwise and has no tolerance: the device has to hand back exactly what was
    // set.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A white, diffuse-only quad facing the camera at z = 5, corners at x, y = +-0.5, drawn lit with
// whatever lights the device has enabled; returns the pixel at the screen centre.
std::uint32_t DrawLitQuad(Frame& frame) {
    using namespace Platform;
    // The caller must have begun the frame; this function ends it, so it can be used once per
    // Begin.
    Device& device = frame.Device();
    // With identity matrices the eye sits at the origin and looks along +z, so light positions and
    // quad corners share one space.
    device.SetTransform(TransformType::World, Matrix::Identity());
    device.SetTransform(TransformType::View, Matrix::Identity());
    // The field of view is 60 degrees: at z = 5 it reaches about 2.89 up and down, so a quad of
    // half-size 0.5 lies fully in view and covers the centre.
    device.SetTransform(TransformType::Projection,
                        MatrixPerspectiveFovLH(1.0471976f, 4.0f / 3.0f, 0.1f, 100.0f));
    device.SetRenderState(RenderState::Lighting, 1);
    // Without ambient light, and with a material that is only diffuse, the pixel is the sum of
    // light colour times cosine.
    device.SetRenderState(RenderState::Ambient, 0);
    device.SetRenderState(RenderState::ZEnable, 0);
    // Nothing is culled, so the winding of the strip does not matter.
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::FillMode, Fill::Solid);
    const Material material = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    device.SetMaterial(material);
    // Stage 0 passes the lit vertex colour through, so no texture left bound can change the
    // result.
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    struct Vertex {
        float x, y, z, nx, ny, nz;
    };
    const Vertex quad[4] = {{-0.5f, 0.5f, 5, 0, 0, -1},
                            {0.5f, 0.5f, 5, 0, 0, -1},
                            {-0.5f, -0.5f, 5, 0, 0, -1},
                            {0.5f, -0.5f, 5, 0, 0, -1}};
    // The FVF flags describe the vertices instead of a declaration: position, then normal, six
    // floats in all, as in the struct above.
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(Fvf::Xyz | Fvf::Normal);
    EXPECT_EQ(frame.Chain().BindSceneTargets(frame.window.get()), S_OK);
    EXPECT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)), S_OK);
    const Image image = frame.End();
    return image.GetPixel(kWidth / 2, kHeight / 2);
}

TEST(CKFxLightsTest, AddLightCountsAndCopies) {
    CKFxLights lights;
    Platform::Light light = Point(1, 1, 1, {0, 0, 0});
    EXPECT_EQ(lights.AddLight(light), 1);
    // The change comes after the light was added; the stored range staying at 1000 proves the list
    // holds a copy.
    light.range = 5.0f;
    EXPECT_EQ(lights.AddLight(Directional(1, 1, 1, {1, 1, -1})), 2);
    EXPECT_EQ(lights.m_lights[0].range, 1000.0f);
    EXPECT_EQ(lights.m_lights[1].type, Platform::LightType::Directional);
}

TEST(CKFxLightsTest, TwoLightsLightAQuadDrawnAfterThem) {
    // Every corner of the quad sees the point light at the eye under the same angle.
    const float pointCosine = 5.0f / std::sqrt(25.5f);
    // This light shines along +z straight onto a face with normal -z, so its cosine is 1 and red
    // becomes 0.6 * 255 = 153. The blue one gives 0.8 * 0.990 * 255, about 202.
    const Platform::Light red = Directional(0.6f, 0, 0, {0, 0, 1});
    const Platform::Light blue = Point(0, 0, 0.8f, {0, 0, 0});
    struct sCase {
        bool withRed, withBlue;
        std::uint32_t expected;
    };
    const sCase cases[] = {
        {true, false, Rgb(0.6f * 255, 0, 0)},
        {false, true, Rgb(0, 0, 0.8f * pointCosine * 255)},
        {true, true, Rgb(0.6f * 255, 0, 0.8f * pointCosine * 255)},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withRed << c.withBlue);
        // Each case gets its own frame, since lights enabled by an earlier case would otherwise
        // stay on and add their colour.
        Frame frame;
        CKFxLights lights;
        ASSERT_EQ(lights.Init(frame.window.get()), S_OK);
        if (c.withRed) {
            lights.AddLight(red);
        }
        if (c.withBlue) {
            lights.AddLight(blue);
        }
        frame.Begin(0xFF000000u);
        EXPECT_EQ(lights.Render(frame.window.get()), S_OK);
        // Set in list order: light i is the list's light i, enabled.
        for (std::int32_t i = 0; i < lights.m_lights.GetCount(); ++i) {
            Platform::Light set{};
            bool enabled = false;
            frame.Device().GetLight(static_cast<std::uint32_t>(i), set);
            frame.Device().GetLightEnable(static_cast<std::uint32_t>(i), enabled);
            EXPECT_TRUE(SameLight(set, lights.m_lights[i]));
            EXPECT_TRUE(enabled);
        }
        const std::uint32_t pixel = DrawLitQuad(frame);
        EXPECT_LE(ColorDistance(pixel, c.expected), 2) << std::hex << pixel;
    }
}

TEST(CKFxLightsTest, AnEmptyListLeavesTheDeviceAsItWas) {
    Frame frame;
    Platform::Device& device = frame.Device();
    const Platform::Light before = Directional(0.1f, 0.2f, 0.3f, {0, -1, 0});
    // Light 0 is on and light 1 is off, so a change made by Render in either direction would show.
    device.SetLight(0, before);
    device.LightEnable(0, true);
    device.LightEnable(1, false);

    CKFxLights lights;
    ASSERT_EQ(lights.Init(frame.window.get()), S_OK);
    frame.Begin(0xFF000000u);
    EXPECT_EQ(lights.Render(frame.window.get()), S_OK);
    Platform::Light after{};
    bool enabled = false;
    device.GetLight(0, after);
    device.GetLightEnable(0, enabled);
    EXPECT_TRUE(SameLight(after, before));
    EXPECT_TRUE(enabled);
    device.GetLightEnable(1, enabled);
    EXPECT_FALSE(enabled);
    // And the quad is lit by what was there: 0.1, 0.2, 0.3 from straight above gives nothing on
    // a face that looks at the camera.
    EXPECT_EQ(DrawLitQuad(frame) | 0xFF000000u, 0xFF000000u);
}

TEST(CKFxLightsTest, AShorterListLeavesTheHigherLightsOn) {
    Frame frame;
    Platform::Device& device = frame.Device();
    CKFxLights two;
    two.AddLight(Directional(1, 0, 0, {0, 0, 1}));
    two.AddLight(Point(0, 1, 0, {0, 0, 0}));
    // Render works here without Init and outside a frame, as it only sets device state.
    EXPECT_EQ(two.Render(frame.window.get()), S_OK);

    CKFxLights one;
    one.AddLight(Directional(0, 0, 1, {0, 0, 1}));
    // Light 0 is overwritten, while light 1 keeps the green light of the longer list. A caller who
    // wants it off has to disable it separately.
    EXPECT_EQ(one.Render(frame.window.get()), S_OK);
    Platform::Light light{};
    bool enabled = false;
    device.GetLight(0, light);
    EXPECT_TRUE(SameLight(light, one.m_lights[0]));
    device.GetLight(1, light);
    device.GetLightEnable(1, enabled);
    EXPECT_TRUE(SameLight(light, two.m_lights[1]));
    EXPECT_TRUE(enabled);
}

} // namespace
