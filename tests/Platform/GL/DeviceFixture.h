#pragma once
// One headless device per test binary, reset to its defaults before every test, and the small
// helpers the rendering tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"

namespace kvt::test {

constexpr std::uint32_t Width = 64;
constexpr std::uint32_t Height = 48;

struct PreColored {
    float x, y, z, rhw;
    std::uint32_t color;
};
constexpr std::uint32_t PreColoredFvf = 0x044;

struct PreTextured {
    float x, y, z, rhw;
    float u, v;
};
constexpr std::uint32_t PreTexturedFvf = 0x104;

struct Colored {
    float x, y, z;
    std::uint32_t color;
};
constexpr std::uint32_t ColoredFvf = 0x042;

struct NormalVertex {
    float x, y, z;
    float nx, ny, nz;
};
constexpr std::uint32_t NormalFvf = 0x012;

struct ColoredNormal {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
};
constexpr std::uint32_t ColoredNormalFvf = 0x052;

Platform::PresentParameters TestParameters();
Platform::Device& SharedDevice();

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    Platform::Device& device = SharedDevice();
    // The device keeps to WebGL 2's rules (the binary run again with KVT_GL_API=webgl2).
    bool IsWebGl2() const;
    // The WebGL 2 profile reads no buffer back: every buffer keeps its bytes in memory.
    bool KeepsEveryMemoryCopy() const { return IsWebGl2(); }

    // Stage 0 passes the vertex colour and alpha through.
    void UseDiffuse();
    Platform::Image ReadBack(const std::shared_ptr<Platform::Surface>& surface = nullptr);
    // Two triangles of pre-transformed vertices covering [x0, x1) x [y0, y1) in screen units.
    void DrawScreenRect(float x0, float y0, float x1, float y1, std::uint32_t color,
                        float z = 0.0f);
    void DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1);
};

struct Rgba {
    int r, g, b, a;
};
inline Rgba Split(std::uint32_t argb) {
    return Rgba{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

// Pixels compare within a tolerance of a few units of 255 in every channel.
::testing::AssertionResult ColorNear(std::uint32_t actual, Rgba expected, int tolerance = 2);

} // namespace kvt::test
