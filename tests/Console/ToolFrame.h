#pragma once
// One headless device per test binary at the size the tools are drawn for, a window object on
// it, and a frame drawn over an opaque clear colour so that blended colours can be worked out.
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace tool_test {

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
// Opaque mid grey under every tool.
constexpr std::uint32_t kClearColour = 0xFF808080u;

inline Platform::PresentParameters Parameters() {
    Platform::PresentParameters p{};
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.backBufferFormat = Platform::Format::A8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = Platform::SwapEffect::Discard;
    p.windowed = 1;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = Platform::Format::D24X8;
    p.presentationInterval = Platform::PresentInterval::Immediate;
    return p;
}

// The device outlives every window made on it.
inline Platform::Device& Device() {
    static std::unique_ptr<Platform::Device> device;
    if (!device) {
        if (Failed(Platform::CreateHeadlessDevice(Platform::DeviceType::Hardware, Parameters(),
                                                  device)) ||
            !device) {
            ADD_FAILURE() << "no headless device (EGL surfaceless)";
            std::abort();
        }
    }
    return *device;
}

inline std::unique_ptr<CKD3DWindow> MakeWindow() {
    auto window = std::make_unique<CKD3DWindow>(&Device());
    window->m_presentParameters = Parameters();
    return window;
}

// Clears to the grey, runs draw inside a scene and reads the back buffer.
inline Platform::Image Frame(const std::function<void()>& draw) {
    Platform::Device& device = Device();
    device.Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                 kClearColour, 1.0f, 0);
    device.BeginScene();
    draw();
    device.EndScene();
    Platform::Image image;
    EXPECT_EQ(device.ReadRenderTarget(nullptr, image), S_OK);
    return image;
}

// A channel of a colour of alpha a drawn with source-alpha blending over one of the grey.
inline int Blended(std::uint32_t colour, int shift) {
    const double a = static_cast<double>(colour >> 24) / 255.0;
    const double source = static_cast<double>((colour >> shift) & 0xFF);
    const double under = static_cast<double>((kClearColour >> shift) & 0xFF);
    return static_cast<int>(source * a + under * (1.0 - a) + 0.5);
}

inline int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// The RGB of a pixel is within tolerance of the expected channels.
inline ::testing::AssertionResult PixelNear(const Platform::Image& image, std::uint32_t x,
                                            std::uint32_t y, int r, int g, int b,
                                            int tolerance = 2) {
    const std::uint32_t p = image.GetPixel(x, y);
    const int got[3] = {Channel(p, 16), Channel(p, 8), Channel(p, 0)};
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << std::hex << p << std::dec
                   << ", expected rgb " << r << " " << g << " " << b;
    }
    return ::testing::AssertionSuccess();
}

// Whether some pixel of the rectangle [x0, x1) x [y0, y1) passes the test.
inline bool AnyPixel(const Platform::Image& image, std::uint32_t x0, std::uint32_t y0,
                     std::uint32_t x1, std::uint32_t y1,
                     const std::function<bool(int r, int g, int b)>& test) {
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint32_t p = image.GetPixel(x, y);
            if (test(Channel(p, 16), Channel(p, 8), Channel(p, 0)))
                return true;
        }
    return false;
}

} // namespace tool_test
