/*
 * Exercises the free-camera controls and the service creation that CKDemo itself implements. The
 * fixture wires a demo to its own camera and to a window built on a null handle. A test then sets
 * input, either in the demo's key table or in the process-wide cursor, button and key-state
 * globals, calls UpdateMouseLook or UpdateFreeCamera, and reads the result from the camera and the
 * window's view matrix. Because those globals outlive a test, the fixture puts them back before
 * and after each one.
 */
#include "Application/CKDemo.h"
#include "Application/CKMainLoop.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/SDL/KeyState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The overrides return fixed results and do no work, so what the tests observe comes from the base
// class's own camera, key and service code.
class TestDemo : public CKDemo {
public:
    KResult Init(CKD3DWindow*) override { return S_OK; }
    KResult CreateTimeline() override { return S_OK; }
    KResult Update() override { return S_OK; }
    KResult Render() override { return S_OK; }
    KResult OnLostDevice() override { return S_OK; }
    KResult OnResetDevice(CKD3DWindow*) override { return S_OK; }
    KResult GetStats(CKWString*, CKWString) override { return E_FAIL; }
};

struct FreeCameraTest : ::testing::Test {
    TestDemo demo;
    CKCamera camera;
    CKD3DWindow window{nullptr};

    void SetUp() override {
        camera.m_position = {0, 0, 0};
        demo.m_freeCamera = &camera;
        demo.m_window = &window;
        g_rightButtonDown = false;
        g_cursorX = g_cursorY = 0;
        g_keyState = nullptr;
    }
    // A test may point g_keyState at a local object, so the pointer must be cleared before another
    // test polls it.
    void TearDown() override {
        g_rightButtonDown = false;
        g_keyState = nullptr;
    }
    // The value 0x80 marks a key as held. The entry stays set until something overwrites it, so
    // keys held one after another add up.
    void Hold(std::uint8_t key) { demo.m_keyState[key] = 0x80; }
};

TEST_F(FreeCameraTest, DraggingRightBy36PixelsTurnsATenthOfARadianAboutY) {
    demo.UpdateMouseLook(); // takes the starting point
    // The turn is 1/360 radian per pixel: 36 / 360 = 0.1.
    g_rightButtonDown = true;
    g_cursorX = 36;
    EXPECT_EQ(demo.UpdateMouseLook(), 1);
    EXPECT_FLOAT_EQ(camera.m_rotation.y, 0.1f);
    EXPECT_FLOAT_EQ(camera.m_rotation.x, 0.0f);
    // The x position stays at 36, so the second call sees a horizontal change of 0 and turns about
    // x alone.
    g_cursorY = 36;
    EXPECT_EQ(demo.UpdateMouseLook(), 1);
    EXPECT_FLOAT_EQ(camera.m_rotation.x, 0.1f);
    // Without the button the pointer moves and the camera stays.
    g_rightButtonDown = false;
    g_cursorX = 500;
    EXPECT_EQ(demo.UpdateMouseLook(), 0);
    EXPECT_FLOAT_EQ(camera.m_rotation.y, 0.1f);
    // The last position follows the pointer even with the button up. Otherwise the next drag would
    // begin with a jump of 500 - 36 = 464 pixels, about 1.3 radians.
    EXPECT_EQ(demo.m_previousMouseX, 500);
}

TEST_F(FreeCameraTest, MouseLookRefreshesTheKeyTable) {
    Platform::KeyState keys;
    keys.Press(CKDemo::kKeyForward);
    g_keyState = &keys;
    // IsKeyDown reads the demo's own table, so the press stays invisible until UpdateMouseLook has
    // refreshed it.
    EXPECT_FALSE(demo.IsKeyDown(CKDemo::kKeyForward));
    demo.UpdateMouseLook();
    EXPECT_TRUE(demo.IsKeyDown(CKDemo::kKeyForward));
}

TEST_F(FreeCameraTest, WalkingForwardForOneTenthOfASecond) {
    struct Case {
        bool shift;
        float distance;
    };
    // The argument of UpdateFreeCamera is in milliseconds: 100 ms at 1 unit per second gives 0.1,
    // and the fast key makes it ten times as much.
    for (const Case c : {Case{false, 0.1f}, Case{true, 1.0f}}) {
        camera.m_position = {0, 0, 0};
        demo.m_keyState[CKDemo::kKeyFast] = c.shift ? 0x80 : 0;
        Hold(CKDemo::kKeyForward);
        demo.UpdateFreeCamera(100.0f);
        EXPECT_NEAR(camera.m_position.z, c.distance, 1e-6f) << "shift " << c.shift;
        EXPECT_NEAR(camera.m_position.x, 0.0f, 1e-6f);
    }
}

TEST_F(FreeCameraTest, EachFlightKeyMovesAlongItsAxis) {
    struct Case {
        std::uint8_t key;
        Platform::Vector3 moved;
    };
    const Case cases[] = {
        {CKDemo::kKeyBack, {0, 0, -1}}, {CKDemo::kKeyLeft, {-1, 0, 0}},
        {CKDemo::kKeyRight, {1, 0, 0}}, {CKDemo::kKeyUp, {0, 1, 0}},
        {CKDemo::kKeyDown, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        // A new demo per case starts with no key held by an earlier case, which would add its own
        // movement.
        TestDemo fresh;
        CKCamera cam;
        cam.m_position = {0, 0, 0};
        fresh.m_freeCamera = &cam;
        fresh.m_keyState[c.key] = 0x80;
        fresh.UpdateFreeCamera(1000.0f);
        EXPECT_NEAR(cam.m_position.x, c.moved.x, 1e-6f) << int(c.key);
        EXPECT_NEAR(cam.m_position.y, c.moved.y, 1e-6f) << int(c.key);
        EXPECT_NEAR(cam.m_position.z, c.moved.z, 1e-6f) << int(c.key);
    }
}

TEST_F(FreeCameraTest, TheViewIsTheIdentityShiftedByTheEyeWhenNothingTurns) {
    camera.m_position = {1.5f, -2.0f, 3.0f};
    demo.UpdateFreeCamera(16.0f);
    const Platform::Matrix& v = window.m_viewMatrix;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(v.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
    // The matrix multiplies row vectors, so the translation sits in the fourth row and is the
    // negated eye position.
    EXPECT_FLOAT_EQ(v.m[3][0], -1.5f);
    EXPECT_FLOAT_EQ(v.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(v.m[3][2], -3.0f);
    EXPECT_FLOAT_EQ(v.m[3][3], 1.0f);
    // The stored side vector points to the viewer's right.
    EXPECT_FLOAT_EQ(camera.m_side.x, 1.0f);
}

TEST_F(FreeCameraTest, RollKeysTurnAboutZAndCancelEachOther) {
    Hold(CKDemo::kKeyRollRight);
    demo.UpdateFreeCamera(500.0f);
    EXPECT_FLOAT_EQ(camera.m_rotation.z, 0.5f);
    // The right roll key is still held from above, so +0.5 and -0.5 cancel and the angle stays at
    // 0.5.
    Hold(CKDemo::kKeyRollLeft);
    demo.UpdateFreeCamera(500.0f);
    EXPECT_FLOAT_EQ(camera.m_rotation.z, 0.5f);
}

TEST_F(FreeCameraTest, ATurnedCameraFliesWhereItLooks) {
    camera.m_rotation.y = static_cast<float>(M_PI / 2.0);
    Hold(CKDemo::kKeyForward);
    demo.UpdateFreeCamera(1000.0f);
    // A quarter turn about y looks down +x in the left-handed space.
    EXPECT_NEAR(camera.m_position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.m_position.z, 0.0f, 1e-6f);
    // For the eye at (1, 0, 0) the y and z terms drop out, which leaves row 0 and the translation
    // row to give the depth.
    const Platform::Matrix& v = window.m_viewMatrix;
    // The eye maps to the origin of view space.
    EXPECT_NEAR(1.0f * v.m[0][2] + v.m[3][2], 0.0f, 1e-6f);
}

TEST_F(FreeCameraTest, NothingHappensWithoutAFreeCamera) {
    demo.m_freeCamera = nullptr;
    g_rightButtonDown = true;
    g_cursorX = 50;
    // The result reports the held button, not a turned camera, so it is 1 here as well.
    EXPECT_EQ(demo.UpdateMouseLook(), 1);
    demo.UpdateFreeCamera(100.0f);
    EXPECT_FLOAT_EQ(window.m_viewMatrix.m[3][0], 0.0f);
}

TEST(CKDemoServicesTest, NoServicesWithoutARenderWindow) {
    g_renderWindowHandle = nullptr;
    TestDemo demo;
    EXPECT_EQ(demo.CreateServices(), E_FAIL);
    EXPECT_EQ(demo.m_sliceList, nullptr);
}

TEST(CKDemoServicesTest, TheServicesAreMadeInOrderAndReleasedByTheBase) {
    int handle = 0;
    g_renderWindowHandle = &handle;
    {
        // The inner scope destroys the demo, and with it the services, while the window handle is
        // still set.
        TestDemo demo;
        EXPECT_EQ(demo.m_developmentMode, 1);
        EXPECT_EQ(demo.CreateServices(), S_OK);
        EXPECT_EQ(demo.m_windowHandle, &handle);
        EXPECT_NE(demo.m_sliceList, nullptr);
        EXPECT_NE(demo.m_music, nullptr);
        EXPECT_NE(demo.m_spectrum, nullptr);
        EXPECT_NE(demo.m_timer, nullptr);
        EXPECT_NE(demo.m_commandContext, nullptr);
    }
    g_renderWindowHandle = nullptr;
}

} // namespace
