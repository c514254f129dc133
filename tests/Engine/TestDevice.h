#pragma once
// One headless device for the whole test binary, and small drawing helpers for pixel checks.
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "tests/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace EngineTest {

constexpr std::uint32_t kSize = 64;

inline Platform::PresentParameters TestPresentParameters() {
    return kvt_test::HeadlessParameters(kSize, kSize, Platform::Format::D24X8,
                                        Platform::PresentInterval::Default);
}

// Null when no headless device can be made here; the drawing tests fail then.
inline Platform::Device* TestDevice() {
    return kvt_test::SharedHeadlessDevice(TestPresentParameters());
}

// A window object on the test device, with its presentation parameters as the shell keeps them.
inline std::unique_ptr<CKD3DWindow> MakeWindow() {
    auto window = std::make_unique<CKD3DWindow>(TestDevice());
    window->m_presentParameters = TestPresentParameters();
    return window;
}

inline Platform::Image ReadBackBuffer(Platform::Device& device) {
    Platform::Image image;
    EXPECT_EQ(device.ReadRenderTarget(nullptr, image), S_OK);
    return image;
}

// Channel distance between two packed colours.
inline int ColorDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

} // namespace EngineTest

#define ASSERT_TEST_DEVICE()                                                                       \
    ASSERT_NE(EngineTest::TestDevice(), nullptr) << "no headless device (EGL surfaceless)"
