#pragma once
// One frame drawn on the effect tests' headless device:
// a camera at the origin looking along +z, a white light shining the same way, and a viewport
// that covers only the middle of the back buffer, so that a test can tell what the object drew
// from what it must not touch.
#include "Engine/CKD3DWindow.h"
#include "Engine/CKFx.h"
#include "FxRenderDevice.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/MatrixMath.h"
#include "tests/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace fx_geometry_test {

constexpr std::uint32_t kWidth = 128;
constexpr std::uint32_t kHeight = 96;
// The viewport: [32, 96) x [24, 72).
constexpr Platform::Viewport kViewport = {32, 24, 64, 48, 0.0f, 1.0f};

inline Platform::PresentParameters FrameParameters() {
    return kvt_test::HeadlessParameters(kWidth, kHeight, Platform::Format::D24S8);
}

// The binary's one headless device, shared with the other effect tests; every frame resets it to
// this frame's size.
inline Platform::Device& FrameDevice() {
    Platform::Device* device = FxRender::SharedDevice();
    if (!device) {
        std::fprintf(stderr, "no headless device (EGL surfaceless)\n");
        std::abort();
    }
    return *device;
}

// A device with its default states again, and a window record on it.
inline std::unique_ptr<CKD3DWindow> FreshWindow() {
    Platform::Device& device = FrameDevice();
    Platform::PresentParameters parameters = FrameParameters();
    EXPECT_EQ(device.Reset(parameters), S_OK);
    return std::make_unique<CKD3DWindow>(&device);
}

struct sCoverage {
    int inside = 0;  // pixels inside the viewport that differ from the background
    int outside = 0; // pixels outside it that do
};

// Clears to the background, sets the camera, light and viewport, renders the object and reads
// the frame back.
inline Platform::Image RenderFrame(CKD3DWindow& window, CKFx& fx,
                                   std::uint32_t background = 0xFF000000) {
    Platform::Device& device = *window.m_device;
    device.SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device.Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer, background,
                 1.0f, 0);
    device.SetViewport(kViewport);
    const Platform::Matrix view = Platform::Matrix::Identity();
    device.SetTransform(Platform::TransformType::View, view);
    window.m_viewMatrix = view;
    device.SetTransform(Platform::TransformType::Projection,
                        Platform::MatrixPerspectiveFovLH(0.7853982f, 64.0f / 48.0f, 0.1f, 100.0f));
    Platform::Light light{};
    light.type = Platform::LightType::Directional;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.BeginScene();
    EXPECT_EQ(fx.Render(&window), S_OK);
    device.EndScene();
    Platform::Image image;
    EXPECT_EQ(device.ReadRenderTarget(nullptr, image), S_OK);
    return image;
}

inline bool Differs(std::uint32_t pixel, std::uint32_t background, int tolerance = 8) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((background >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return true;
        }
    }
    return false;
}

inline bool InViewport(std::uint32_t x, std::uint32_t y) {
    return x >= kViewport.x && x < kViewport.x + kViewport.width && y >= kViewport.y &&
           y < kViewport.y + kViewport.height;
}

inline sCoverage Coverage(const Platform::Image& image, std::uint32_t background = 0xFF000000) {
    sCoverage c;
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            if (Differs(image.GetPixel(x, y), background)) {
                (InViewport(x, y) ? c.inside : c.outside) += 1;
            }
        }
    }
    return c;
}

inline float NoSpectrum[1024] = {};

// One frame's update with the music standing still.
inline KResult UpdateOnce(CKFx& fx, CKD3DWindow& window, float level = 0.0f, float pulse = 0.0f,
                          float time = 0.0f) {
    return fx.Update(&window, level, NoSpectrum, nullptr, pulse, 16.0f, time);
}

} // namespace fx_geometry_test
