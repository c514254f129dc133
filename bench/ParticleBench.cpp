// The particle systems rebuild every quad on every update, so their cost grows with the live
// particles and comes out of every frame they are on screen.
#include "Engine/CKD3DWindow.h"
#include "FX/CKFxParticleCloud.h"
#include "FX/CKFxParticleSystem.h"
#include "FX/CKFxPathFlower.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The buffers need a device to grow into; a small headless one serves.
CKD3DWindow* BenchWindow() {
    static std::unique_ptr<Platform::Device> device;
    static std::unique_ptr<CKD3DWindow> window = [] {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        Platform::CreateHeadlessDevice(
            Platform::DeviceType::Hardware,
            kvt_test::HeadlessParameters(64, 36, Platform::Format::D24S8,
                                         Platform::PresentInterval::Default),
            device);
        return std::make_unique<CKD3DWindow>(device.get());
    }();
    return window->m_device ? window.get() : nullptr;
}

constexpr float kFrameMilliseconds = 1000.0f / 60.0f;

// One update of a star field as the demo sets it up: 8000 points, radius 80.
void BM_ParticleCloudUpdate(benchmark::State& state) {
    CKD3DWindow* window = BenchWindow();
    if (!window) {
        state.SkipWithError("no headless device");
        return;
    }
    CKFxParticleCloud cloud;
    cloud.initRendering(window, true);
    cloud.m_seed = 2344;
    cloud.m_particleLimit = 8000;
    cloud.m_radius = 80.0f;
    cloud.m_quadSize = 0.8f;
    cloud.generatePoints();
    cloud.m_position = {0.0f, 0.0f, 10.0f};
    cloud.m_scale = {1.0f, 1.0f, 1.0f};
    const float spectrum[1024] = {};
    for (auto _ : state) {
        cloud.Update(window, 0, spectrum, nullptr, 0, kFrameMilliseconds, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 8000);
}

// The demo's first particle system: the emitters of 25 flowers, each of nine particles at most.
struct sFlowerParticles {
    CKFxParticleSystem particles;
    std::vector<std::unique_ptr<CKFxPathFlower>> flowers;
    explicit sFlowerParticles(CKD3DWindow* window) {
        particles.Init(window);
        particles.m_particleLimit = 9;
        particles.m_pullOn = 0;
        particles.m_seed = 12345;
        for (int f = 0; f < 25; ++f) {
            auto flower = std::make_unique<CKFxPathFlower>();
            flower->m_seed = f * (f + 2);
            flower->m_amplitudeX = flower->m_amplitudeY = flower->m_amplitudeZ = 2.0f;
            flower->generatePath(100);
            CKParticleEmitterComplex& e = flower->m_emitter;
            e.m_burstSize = 10;
            e.m_burstInterval = 0.05f;
            e.m_lifetime = 100.0f;
            e.m_size = 2.0f;
            e.m_color = {0.35686275f, 0.65294117f, 0.9882353f, 1.0f};
            e.m_emissionPosition = {0.0f, 0.0f, 3.0f};
            particles.addEmitter(&e);
            flowers.push_back(std::move(flower));
        }
        particles.reserveParticles();
    }
    KResult FrameAt(CKD3DWindow* window, double seconds) {
        static const float spectrum[1024] = {};
        particles.SetActiveTime(seconds);
        return particles.Update(window, 0, spectrum, nullptr, 0, kFrameMilliseconds, 0);
    }
};

// One frame of the flowers' particles in play: every update moves 225 particles (two steps at
// 60 frames/s) and emits none.
void BM_FlowerParticlesUpdate(benchmark::State& state) {
    CKD3DWindow* window = BenchWindow();
    if (!window) {
        state.SkipWithError("no headless device");
        return;
    }
    sFlowerParticles flowers(window);
    double t = 0.1;
    flowers.FrameAt(window, t);
    if (flowers.particles.m_liveTotal != 225) {
        state.SkipWithError("the emitters did not reach their limits");
        return;
    }
    for (auto _ : state) {
        t += kFrameMilliseconds / 1000.0;
        flowers.FrameAt(window, t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * flowers.particles.m_liveTotal);
}

// The longest jump the opening's particles make: from their start to the end of the opening
// (beat 160 at 183 to the minute, 52.46 s), stepped through in one frame, as a screenshot, a
// capture or a benchmark window there, or the editor's jump to it, does. A real-time window has
// a sixtieth of a second for a frame.
void BM_FlowerParticlesJumpToTheOpeningsEnd(benchmark::State& state) {
    CKD3DWindow* window = BenchWindow();
    if (!window) {
        state.SkipWithError("no headless device");
        return;
    }
    constexpr double kOpeningsEnd = 160.0 * 60.0 / 183.0;
    sFlowerParticles flowers(window);
    for (auto _ : state) {
        state.PauseTiming();
        flowers.FrameAt(window, 0.0);
        state.ResumeTiming();
        flowers.FrameAt(window, kOpeningsEnd);
        benchmark::ClobberMemory();
    }
    state.counters["steps"] = static_cast<double>(flowers.particles.StepsRun());
    state.counters["live"] = static_cast<double>(flowers.particles.m_liveTotal);
}

} // namespace

BENCHMARK(BM_ParticleCloudUpdate);
BENCHMARK(BM_FlowerParticlesUpdate);
BENCHMARK(BM_FlowerParticlesJumpToTheOpeningsEnd)->Unit(benchmark::kMillisecond);
