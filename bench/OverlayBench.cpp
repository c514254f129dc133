// An image overlay of 1024 x 1024 over a 1280 x 720 scene target on the headless device, each
// frame waited for: drawn from its image (filtered between two of its levels), through its
// screen image (one texel a pixel, blended), and covering the scene (an opaque image at full
// strength, its screen image copied onto the target).
#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "FX/CKFxOverlay.h"
#include "FX/CKScreenImageBudget.h"
#include "Platform/Effects/GpuSync.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr std::uint32_t kImageSize = 1024;

struct sOverlayBench {
    std::unique_ptr<Platform::Device> device;
    std::unique_ptr<CKD3DWindow> window;
};

sOverlayBench& Shared() {
    static sOverlayBench bench;
    if (!bench.device) {
        if (setenv("EGL_PLATFORM", "surfaceless", 0) != 0 ||
            !(bench.device =
                  kvt_test::MakeHeadlessDevice(kvt_test::HeadlessParameters(kWidth, kHeight)))) {
            std::abort();
        }
        bench.window = std::make_unique<CKD3DWindow>(bench.device.get());
        bench.window->m_presentParameters = bench.device->GetPresentParameters();
        bench.window->CreatePostProcessing();
    }
    return bench;
}

// A texture of hashed texels with the given alpha, loaded as an image file is (full mip chain).
std::unique_ptr<CKD3DTexture> HashedImage(Platform::Device& device, std::uint8_t alpha) {
    std::vector<std::uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = kImageSize & 0xFF;
    file[13] = kImageSize >> 8;
    file[14] = kImageSize & 0xFF;
    file[15] = kImageSize >> 8;
    file[16] = 32;
    file[17] = 0x28;
    for (std::uint32_t i = 0; i < kImageSize * kImageSize; ++i) {
        const std::uint32_t h = i * 2654435761u;
        file.push_back(static_cast<std::uint8_t>(h >> 8));
        file.push_back(static_cast<std::uint8_t>(h >> 16));
        file.push_back(static_cast<std::uint8_t>(h >> 24));
        file.push_back(alpha);
    }
    auto texture = std::make_unique<CKD3DTexture>();
    Platform::ImageInfo info{};
    if (Failed(device.CreateTextureFromFileInMemory(file.data(), file.size(), texture->m_texture,
                                                    &info))) {
        std::abort();
    }
    texture->m_opaque = info.opaque;
    return texture;
}

enum eOverlayWay { FROM_ITS_IMAGE, THROUGH_ITS_SCREEN_IMAGE, COVERING };

void BM_ImageOverlay(benchmark::State& state) {
    sOverlayBench& bench = Shared();
    CKD3DWindow& window = *bench.window;
    Platform::Device& device = *window.m_device;
    const auto way = static_cast<eOverlayWay>(state.range(0));
    const std::unique_ptr<CKD3DTexture> image = HashedImage(device, way == COVERING ? 0xFF : 0xC0);
    CKScreenImageBudget budget(way == FROM_ITS_IMAGE ? 0 : 1);
    CKFxOverlay overlay;
    overlay.m_texture = image.get();
    overlay.m_screenImageBudget = &budget;
    overlay.Init(&window);
    overlay.m_alpha = way == COVERING ? 255 : 180;
    auto frame = [&] {
        window.m_postProcessing->ClearSceneTargets(&window);
        device.BeginScene();
        overlay.Render(&window);
        device.EndScene();
        Platform::WaitForGpu();
    };
    // The first frame makes the screen image and the GL its programs; that is not measured.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_ImageOverlay)
    ->ArgName("way")
    ->Arg(FROM_ITS_IMAGE)
    ->Arg(THROUGH_ITS_SCREEN_IMAGE)
    ->Arg(COVERING)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
