#pragma once
// One headless device per test binary, at a chosen size, for drawing and reading pixels back.
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Image.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvt_test {

inline Platform::PresentParameters HeadlessParameters(std::uint32_t width, std::uint32_t height) {
    Platform::PresentParameters p{};
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = Platform::Format::A8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = Platform::SwapEffect::Discard;
    p.windowed = 1;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = Platform::Format::D24X8;
    p.presentationInterval = Platform::PresentInterval::Immediate;
    return p;
}

// The device is made once and kept: contexts are costly and tests share the GL.
inline Platform::Device& SharedDevice(std::uint32_t width = 256, std::uint32_t height = 192) {
    static std::unique_ptr<Platform::Device> device;
    if (!device) {
        const KResult result = Platform::CreateHeadlessDevice(
            Platform::DeviceType::Hardware, HeadlessParameters(width, height), device);
        if (Failed(result) || !device) {
            ADD_FAILURE() << "no headless device: " << std::hex << result;
            std::abort();
        }
    }
    return *device;
}

inline std::uint32_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

} // namespace kvt_test
