#pragma once
// The overlay, text and light tests on the binary's one headless device, and a frame drawn
// the way the demo draws its scene: into the post-processing chain's scene targets, which the
// test then reads. The back buffer gets a colour of its own so that a test can tell that nothing
// went there.
#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/Surface.h"
#include "tests/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace overlay_test {

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
// What the back buffer is cleared to; scene objects must leave it alone.
constexpr std::uint32_t kBackBufferColor = 0xFF102030u;

inline Platform::PresentParameters Parameters(std::uint32_t width, std::uint32_t height) {
    return kvt_test::HeadlessParameters(width, height, Platform::Format::D24S8);
}

// The binary's one headless device, shared with the other effect tests.
inline Platform::Device& SharedDevice() {
    Platform::Device* device = kvt_test::SharedHeadlessDevice(Parameters(kWidth, kHeight));
    if (!device) {
        std::fprintf(stderr, "no headless device (EGL surfaceless)\n");
        std::abort();
    }
    return *device;
}

// The device reset to the size (its states back to their defaults), a window on it and the
// window's post-processing chain, whose scene targets the objects draw into.
class Frame {
public:
    explicit Frame(std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
        Platform::Device& device = SharedDevice();
        Platform::PresentParameters parameters = Parameters(width, height);
        EXPECT_EQ(device.Reset(parameters), S_OK);
        window = std::make_unique<CKD3DWindow>(&device);
        window->m_presentParameters = parameters;
        EXPECT_EQ(window->CreatePostProcessing(), S_OK);
    }

    Platform::Device& Device() { return *window->m_device; }
    KPostProcessing::CKPostProcessing& Chain() { return *window->m_postProcessing; }
    const std::shared_ptr<Platform::Surface>& SceneTarget() {
        return Chain().m_renderTargetTable[0].renderSurfaces[0];
    }

    // Clears the scene targets to the background and the back buffer to its own colour, and
    // begins the scene with the back buffer bound, as the previous frame's composite leaves it:
    // an object reaches the scene targets only by binding them itself.
    void Begin(std::uint32_t background) {
        using namespace Platform;
        ASSERT_TRUE(SceneTarget());
        ASSERT_EQ(Chain().BindSceneTargets(window.get()), S_OK);
        Device().Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, background, 1.0f, 0);
        std::shared_ptr<Surface> backBuffer;
        Device().GetBackBuffer(0, backBuffer);
        for (std::uint32_t i = 1; i < 3; ++i) {
            Device().SetRenderTarget(i, nullptr);
        }
        Device().SetRenderTarget(0, backBuffer);
        Device().Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, kBackBufferColor, 1.0f,
                       0);
        Device().BeginScene();
    }

    // Ends the scene and reads the scene colour target.
    Platform::Image End() {
        Device().EndScene();
        return Read(SceneTarget());
    }

    Platform::Image ReadBackBuffer() { return Read(nullptr); }

    Platform::Image Read(const std::shared_ptr<Platform::Surface>& surface) {
        Platform::Image image;
        EXPECT_EQ(Device().ReadRenderTarget(surface, image), S_OK);
        return image;
    }

    std::unique_ptr<CKD3DWindow> window;
};

inline int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFFu);
}

// Largest difference of the red, green and blue channels.
inline int ColorDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
    return worst;
}

// Packs rounded channels given as 0..255 floats (clamped) into 0xFFRRGGBB.
inline std::uint32_t Rgb(float r, float g, float b) {
    auto channel = [](float c) {
        const float clamped = std::fmin(std::fmax(c, 0.0f), 255.0f);
        return static_cast<std::uint32_t>(std::lround(clamped));
    };
    return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// A 32-bit TGA of width x height, top row first, from 0xAARRGGBB pixels.
inline std::vector<std::uint8_t> Tga(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> file(18, 0);
    file[2] = 2; // uncompressed true colour
    file[12] = static_cast<std::uint8_t>(width & 0xFF);
    file[13] = static_cast<std::uint8_t>(width >> 8);
    file[14] = static_cast<std::uint8_t>(height & 0xFF);
    file[15] = static_cast<std::uint8_t>(height >> 8);
    file[16] = 32;
    file[17] = 0x28; // eight alpha bits, first row at the top
    for (std::uint32_t p : pixels) {
        file.push_back(static_cast<std::uint8_t>(p));
        file.push_back(static_cast<std::uint8_t>(p >> 8));
        file.push_back(static_cast<std::uint8_t>(p >> 16));
        file.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return file;
}

// A texture holder with an image made in memory.
inline std::unique_ptr<CKD3DTexture> MakeTexture(Platform::Device& device, std::uint32_t width,
                                                 std::uint32_t height,
                                                 const std::vector<std::uint32_t>& pixels) {
    auto texture = std::make_unique<CKD3DTexture>();
    const std::vector<std::uint8_t> file = Tga(width, height, pixels);
    Platform::ImageInfo info{};
    EXPECT_EQ(
        device.CreateTextureFromFileInMemory(file.data(), file.size(), texture->m_texture, &info),
        S_OK);
    // As the load from a file keeps it.
    texture->m_opaque = info.opaque;
    return texture;
}

// The first and last rows (from the top) in which any pixel differs from the background by
// more than the tolerance, and the same for columns; all -1 when none does.
struct sBounds {
    int top = -1, bottom = -1, left = -1, right = -1;
};
inline sBounds DrawnBounds(const Platform::Image& image, std::uint32_t background,
                           int tolerance = 8) {
    sBounds b;
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            if (ColorDistance(image.GetPixel(x, y), background) <= tolerance) {
                continue;
            }
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            if (b.top < 0) {
                b.top = iy;
                b.left = ix;
                b.right = ix;
            }
            b.bottom = iy;
            b.left = std::min(b.left, ix);
            b.right = std::max(b.right, ix);
        }
    }
    return b;
}

} // namespace overlay_test
