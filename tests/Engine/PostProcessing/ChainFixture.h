#pragma once
// A headless device and window at 1024 x 768, the chain made through the window, and a frame
// drawn the way the demo draws one: a scene into the chain's targets, the list, the composite.
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Platform/GL/Surface.h"
#include "tests/Platform/Effects/HeadlessDeviceFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace kvt_test {

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;

inline CKD3DWindow& SharedWindow() {
    // The device first, so that it outlives the window and its chain at exit.
    Platform::Device& device = SharedDevice(kWidth, kHeight);
    static std::unique_ptr<CKD3DWindow> window;
    if (!window) {
        window = std::make_unique<CKD3DWindow>(&device);
        window->m_presentParameters = device.GetPresentParameters();
    }
    return *window;
}

struct PreTransformedVertex {
    float x, y, z, rhw;
    std::uint32_t color;
};

struct sSquare {
    std::int32_t left, top, right, bottom;
    std::uint32_t color;
};

// Draws the scene: black with opaque squares of their colours over [left, right) x [top, bottom).
inline void DrawSquares(CKD3DWindow& window, std::initializer_list<sSquare> squares) {
    using namespace Platform;
    Device& device = *window.m_device;
    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    ASSERT_EQ(chain.BindSceneTargets(&window), S_OK);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    device.BeginScene();
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(Fvf::XyzRhw | Fvf::Diffuse);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg2);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg2);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    for (const sSquare& s : squares) {
        const float l = static_cast<float>(s.left) - 0.5f, t = static_cast<float>(s.top) - 0.5f;
        const float r = static_cast<float>(s.right) - 0.5f;
        const float b = static_cast<float>(s.bottom) - 0.5f;
        const PreTransformedVertex quad[4] = {{l, t, 0, 1, s.color},
                                              {r, t, 0, 1, s.color},
                                              {l, b, 0, 1, s.color},
                                              {r, b, 0, 1, s.color}};
        ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0])),
                  S_OK);
    }
    device.EndScene();
}

// Black with one opaque square of the colour over [left, right) x [top, bottom).
inline void DrawScene(CKD3DWindow& window, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, std::uint32_t color) {
    DrawSquares(window, {{left, top, right, bottom, color}});
}

// The rest of the demo's frame: flip the chains, unbind the extra targets, run the list, draw
// the composite onto the back buffer, and read it.
inline Platform::Image FinishFrame(CKD3DWindow& window, std::int32_t list) {
    using namespace Platform;
    Device& device = *window.m_device;
    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    std::shared_ptr<Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    for (auto& c : chain.m_renderTargetChains) {
        c.current = 1 - c.current;
    }
    for (std::int32_t i = 1; i < window.m_targetsPerPass; ++i) {
        device.SetRenderTarget(static_cast<std::uint32_t>(i), nullptr);
    }
    EXPECT_EQ(chain.Process(&window, list), S_OK);
    device.SetRenderTarget(0, backBuffer);
    device.BeginScene();
    EXPECT_EQ(chain.Render(&window), S_OK);
    device.EndScene();
    Image image;
    EXPECT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    return image;
}

} // namespace kvt_test
