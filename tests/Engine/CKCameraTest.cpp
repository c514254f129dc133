/*
 * Tests the objects that can be placed in a scene, the window wrapper and the off-screen render
 * target. The camera and object cases need no device: they pass null windows, change transform
 * fields and read back the matrix that UpdateWorldMatrix builds from them. The other two work on
 * the shared test device, and the last one follows a render target through drawing, resolving,
 * device loss and reset, in that order.
 */
#include "Engine/CKCamera.h"

#include "Engine/CKD3DRenderTarget.h"
#include "Engine/CKD3DTexture.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "TestDevice.h"

namespace {

using namespace EngineTest;

// Compares exactly, without a tolerance, so it suits values that are stored or copied rather than
// computed with rounding.
void ExpectVector(const Platform::Vector3& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(CKCamera, StartsFiveUnitsBackLookingAlongZAndDoesNothing) {
    CKCamera camera;
    ExpectVector(camera.m_position, 0, 0, 5);
    ExpectVector(camera.m_rotation, 0, 0, 0);
    ExpectVector(camera.m_scale, 1, 1, 1);
    ExpectVector(camera.m_forward, 0, 0, 1);
    ExpectVector(camera.m_up, 0, 1, 0);
    ExpectVector(camera.m_side, 1, 0, 0);
    EXPECT_EQ(camera.m_demo, nullptr);
    EXPECT_EQ(camera.m_effectFile, nullptr);

    // Calling through the base class reaches the camera the way an effect list would, and the null
    // window and device arguments show that none of these calls needs them.
    CKFx& fx = camera;
    const float spectrum[1024] = {};
    EXPECT_EQ(fx.Init(nullptr), S_OK);
    EXPECT_EQ(fx.Update(nullptr, 1.0f, spectrum, nullptr, 0.5f, 16.0f, 2.0f), S_OK);
    EXPECT_EQ(fx.Render(nullptr), S_OK);
    EXPECT_EQ(fx.OnLostDevice(), S_OK);
    EXPECT_EQ(fx.OnResetDevice(nullptr), S_OK);
    // The pointer is only stored and compared here, so the camera's own address serves as a
    // distinct non-null value; it must not be dereferenced as a demo.
    auto* demo = reinterpret_cast<CKDemo*>(&camera);
    fx.SetDemo(demo);
    EXPECT_EQ(camera.m_demo, demo);
    // The camera's world matrix follows its transform like any object's, and stays its own.
    camera.UpdateWorldMatrix();
    // Row 3 holds the translation, so the start position's z of 5 appears at [3][2]; with no
    // rotation and a scale of 1 the diagonal stays 1.
    EXPECT_EQ(camera.m_worldMatrix.m[3][2], 5.0f);
    EXPECT_EQ(camera.m_worldMatrix.m[0][0], 1.0f);
}

TEST(CK3DObject, WithoutAScaleCollapsesOntoItsPosition) {
    // Supplies the overrides needed to create an instance. The qualified calls run the CKFx bodies
    // without virtual dispatch, which would otherwise recurse into these overrides.
    struct Object : CK3DObject {
        KResult Init(CKD3DWindow* w) override { return CKFx::Init(w); }
        KResult Update(CKD3DWindow*, float, const float*, const int*, float, float,
                       float) override {
            UpdateWorldMatrix();
            return S_OK;
        }
        KResult Render(CKD3DWindow* w) override { return CKFx::Render(w); }
        KResult OnLostDevice() override { return CKFx::OnLostDevice(); }
        KResult OnResetDevice(CKD3DWindow* w) override { return CKFx::OnResetDevice(w); }
    } object;
    ExpectVector(object.m_scale, 0, 0, 0);
    ExpectVector(object.m_worldScale, 1, 1, 1);
    EXPECT_EQ(object.m_renderStateBlock.m_fillMode, 2);
    object.m_position = {1, 2, 3};
    object.m_rotation = {0.4f, 0.2f, 0.1f};
    object.m_rotationOrder = 1;
    object.Update(nullptr, 0, nullptr, nullptr, 0, 0, 0);
    // A scale of 0 wipes out the three rotated axes whatever the angles are, leaving just the
    // translation row.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(object.m_worldMatrix.m[r][c], 0.0f);
    EXPECT_EQ(object.m_worldMatrix.m[3][0], 1.0f);
    EXPECT_EQ(object.m_worldMatrix.m[3][3], 1.0f);
    ExpectVector(object.m_worldPosition, 1, 2, 3);
    // The rotation is kept apart from the scaled world matrix, so it survives the zero scale and
    // matches a matrix built from the same angles and order.
    const sMatrix3 rotation = RotationMatrixFromAngles({0.4f, 0.2f, 0.1f}, 1);
    EXPECT_EQ(object.m_rotationMatrix.m[1][2], rotation.m[1][2]);
}

TEST(CKD3DWindow, TakesTheBackBufferSizeAndCapabilitiesFromTheDevice) {
    ASSERT_TEST_DEVICE();
    CKD3DWindow window(TestDevice());
    EXPECT_EQ(window.m_width, static_cast<std::int32_t>(kSize));
    EXPECT_EQ(window.m_height, static_cast<std::int32_t>(kSize));
    EXPECT_EQ(window.m_renderPasses, 0);
    EXPECT_EQ(window.m_targetsPerPass, 0);
    EXPECT_EQ(window.m_postProcessing, nullptr);
    EXPECT_EQ(window.m_device, TestDevice());
    EXPECT_GE(window.m_caps.numSimultaneousRTs, 1u);
    EXPECT_EQ(window.m_presentParameters.backBufferWidth, 0u);
    EXPECT_EQ(window.m_viewMatrix.m[3][3], 1.0f);
    EXPECT_EQ(window.m_worldMatrix.m[0][1], 0.0f);
}

TEST(CKD3DRenderTarget, ResolvesWhatWasDrawnIntoItsTextureAndIsRebuiltAfterALoss) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    Platform::Device& d = *TestDevice();
    CKD3DRenderTarget target;
    ASSERT_EQ(target.Init(window.get()), S_OK);
    ASSERT_NE(target.m_texture, nullptr);
    EXPECT_FALSE(target.m_texture->m_borrowed);
    Platform::SurfaceDesc desc{};
    ASSERT_EQ(target.m_surface->GetDesc(desc), S_OK);
    EXPECT_EQ(desc.width, kSize);
    EXPECT_EQ(desc.format, Platform::Format::A8R8G8B8);
    EXPECT_EQ(target.m_texture->m_texture->GetLevelCount(), 1u);

    // The second round draws into the rebuilt surfaces with another colour, so pixels left from
    // the first round cannot pass.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Holds the original target so that it can be put back before the resolve.
        std::shared_ptr<Platform::Surface> backBuffer;
        ASSERT_EQ(d.GetRenderTarget(0, backBuffer), S_OK);
        ASSERT_EQ(d.SetRenderTarget(0, target.m_surface), S_OK);
        const std::uint32_t color = round == 0 ? 0xFF336699u : 0xFF996633u;
        ASSERT_EQ(d.Clear(0, nullptr, Platform::ClearFlag::Target, color, 1.0f, 0), S_OK);
        ASSERT_EQ(d.SetRenderTarget(0, backBuffer), S_OK);
        // Render copies the drawn surface into the texture's surface; opposite corners are read to
        // show that the copy spans the whole area.
        ASSERT_EQ(target.Render(window.get()), S_OK);
        Platform::Image image;
        ASSERT_EQ(d.ReadRenderTarget(target.m_textureSurface, image), S_OK);
        EXPECT_EQ(image.GetPixel(0, 0), color);
        EXPECT_EQ(image.GetPixel(kSize - 1, kSize - 1), color);

        // All three resources must be gone before Reset, and OnResetDevice then creates them again
        // for the next round.
        ASSERT_EQ(target.OnLostDevice(), S_OK);
        EXPECT_EQ(target.m_surface, nullptr);
        EXPECT_EQ(target.m_textureSurface, nullptr);
        EXPECT_EQ(target.m_texture, nullptr);
        Platform::PresentParameters parameters = TestPresentParameters();
        ASSERT_EQ(d.Reset(parameters), S_OK);
        ASSERT_EQ(target.OnResetDevice(window.get()), S_OK);
    }
}

} // namespace
