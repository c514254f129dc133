#pragma once
// One headless device per test binary, at a chosen size, for drawing and reading pixels back.
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "tests/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace kvt_test {

// The size counts only for the first call, which makes the device.
inline Platform::Device& SharedDevice(std::uint32_t width = 256, std::uint32_t height = 192) {
    Platform::Device* device = SharedHeadlessDevice(HeadlessParameters(width, height));
    if (!device) {
        ADD_FAILURE() << "no headless device";
        std::abort();
    }
    return *device;
}

inline std::uint32_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

} // namespace kvt_test
