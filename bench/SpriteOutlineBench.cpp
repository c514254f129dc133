// Puff sprites added over a 1280 x 720 target on the headless device, each frame waited for:
// drawn as the outlines around what their texture holds, and as whole quads.
#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "FX/CKFxParticleSystem.h"
#include "FX/CKParticleEmitterComplex.h"
#include "Platform/Effects/GpuSync.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/MatrixMath.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr std::uint32_t kTexels = 128;
constexpr std::uint32_t kSprites = 225;

// Members are destroyed in reverse order, so the texture and the window go before the device they
// were made with.
struct sSpriteBench {
    std::unique_ptr<Platform::Device> device;
    std::unique_ptr<CKD3DWindow> window;
    CKD3DTexture puff;
};

// A soft round puff, black from a little inside its square's edge on, with its mip chain.
void MakePuff(Platform::Device& device, CKD3DTexture& puff) {
    std::vector<std::uint8_t> file(18, 0);
    file[2] = 2;
    // A side of 128 fits in the low byte, and the high bytes 13 and 15 stay zero. A side of 256 or
    // more needs those filled too, as the overlay benchmark does for its 1024.
    file[12] = kTexels;
    file[14] = kTexels;
    file[16] = 32;
    file[17] = 0x28;
    for (std::uint32_t y = 0; y < kTexels; ++y) {
        for (std::uint32_t x = 0; x < kTexels; ++x) {
            // 63.5 is the middle of texels 0 to 127, so it must change along with kTexels. At x =
            // y = 63 both distances are about -0.008, r is 0.012 and the level is 143; at x = 0,
            // dx is already -1.06, so r is over 1 and the texel is black.
            const float dx = (static_cast<float>(x) - 63.5f) / 60.0f;
            const float dy = (static_cast<float>(y) - 63.5f) / 60.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const auto level = static_cast<std::uint8_t>(r < 1.0f ? 145.0f * (1.0f - r) : 0.0f);
            file.insert(file.end(), {level, level, level, 0xFF});
        }
    }
    if (Failed(device.CreateTextureFromFileInMemory(file.data(), file.size(), puff.m_texture,
                                                    nullptr))) {
        std::abort();
    }
}

sSpriteBench& Shared() {
    static sSpriteBench bench;
    if (!bench.device) {
        // The last argument, 0, keeps a platform that the environment already names.
        if (setenv("EGL_PLATFORM", "surfaceless", 0) != 0 ||
            !(bench.device =
                  kvt_test::MakeHeadlessDevice(kvt_test::HeadlessParameters(kWidth, kHeight)))) {
            std::abort();
        }
        bench.window = std::make_unique<CKD3DWindow>(bench.device.get());
        bench.window->m_presentParameters = bench.device->GetPresentParameters();
        MakePuff(*bench.device, bench.puff);
    }
    return bench;
}

class Sprites : public CKFxParticleSystem {
public:
    void DrawWhole() { m_outlines.Clear(); }
};

void BM_PuffSprites(benchmark::State& state) {
    sSpriteBench& bench = Shared();
    CKD3DWindow& window = *bench.window;
    Platform::Device& device = *window.m_device;
    const Platform::Matrix view =
        Platform::MatrixLookAtLH({0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    window.m_viewMatrix = view;
    device.SetTransform(Platform::TransformType::View, view);
    device.SetTransform(Platform::TransformType::Projection,
                        Platform::MatrixPerspectiveFovLH(0.9f, 16.0f / 9.0f, 0.1f, 500.0f));
    Sprites sprites;
    sprites.m_particleLimit = kSprites;
    sprites.m_pullOn = 0;
    sprites.m_texture = &bench.puff;
    sprites.Init(&window);
    // This has to follow Init, so that no outline Init may have made is left for argument 0.
    if (state.range(0) == 0) {
        sprites.DrawWhole();
    }
    CKParticleEmitterComplex emitter;
    emitter.m_burstSize = kSprites;
    emitter.m_lifetime = 100.0f;
    emitter.m_size = 2.0f;
    emitter.m_color = {0.36f, 0.65f, 0.99f, 1.0f};
    // The remainder puts 15 sprites at each depth from 0 to 14, which is 8 to 22 units from the
    // eye at z = -8. x stays within 3 and y within 1.8 of the middle.
    for (std::uint32_t i = 0; i < kSprites; ++i) {
        const float a = 0.37f * static_cast<float>(i);
        emitter.m_points.Append(
            {3.0f * std::cos(a), 1.8f * std::sin(1.3f * a), static_cast<float>(i % 15)});
    }
    sprites.addEmitter(&emitter);
    // The only update comes before the frames, so the loop times drawing alone, on the same
    // sprites each time.
    sprites.Update(&window, 0, nullptr, nullptr, 0, 100.0f, 0);
    std::shared_ptr<Platform::Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    // Colour and depth are cleared first, as added sprites would otherwise pile up from frame to
    // frame. The wait at the end brings the GPU's work into the frame's time.
    auto frame = [&] {
        device.SetRenderTarget(0, backBuffer);
        device.Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer, 0,
                     1.0f, 0);
        device.BeginScene();
        sprites.Render(&window);
        device.EndScene();
        Platform::WaitForGpu();
    };
    // Three untimed frames keep first-use costs out of the measurement.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
// Real time is measured because CPU time can leave out the wait for the GPU.
BENCHMARK(BM_PuffSprites)
    ->ArgName("outlined")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
