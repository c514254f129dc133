#pragma once
// The headless device of a test or benchmark program: the presentation parameters it is made
// with, and the one device a test program makes and keeps (contexts are costly, and the tests of
// a program share the GL). No test framework here, so that the benchmarks can use it too.
#include "Generic/ResultCodes.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace kvt_test {

// One windowed A8R8G8B8 back buffer of the size, discarded at present, with an automatic depth
// buffer of the format.
inline Platform::PresentParameters
HeadlessParameters(std::uint32_t width, std::uint32_t height,
                   std::uint32_t depthFormat = Platform::Format::D24X8,
                   std::uint32_t presentationInterval = Platform::PresentInterval::Immediate) {
    Platform::PresentParameters p{};
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = Platform::Format::A8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = Platform::SwapEffect::Discard;
    p.windowed = 1;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = depthFormat;
    p.presentationInterval = presentationInterval;
    return p;
}

// A device of its own; null, with the reason on stderr, when none can be made here.
inline std::unique_ptr<Platform::Device>
MakeHeadlessDevice(const Platform::PresentParameters& parameters) {
    std::unique_ptr<Platform::Device> device;
    const KResult result =
        Platform::CreateHeadlessDevice(Platform::DeviceType::Hardware, parameters, device);
    if (Failed(result) || !device) {
        std::fprintf(stderr, "no headless device: 0x%08X\n", static_cast<unsigned>(result));
        device.reset();
    }
    return device;
}

// The program's one headless device, made by the first call with that call's parameters and kept
// until exit; later calls get the same device whatever they pass, and reset it to the size they
// draw at. Null when none can be made here.
inline Platform::Device* SharedHeadlessDevice(const Platform::PresentParameters& parameters) {
    static const std::unique_ptr<Platform::Device> device = MakeHeadlessDevice(parameters);
    return device.get();
}

} // namespace kvt_test
