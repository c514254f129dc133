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

// One update of the demo's first particle system: the emitters of 25 flowers, each at its limit
// of nine particles, so that every update moves 225 particles and emits none.
void BM_FlowerParticlesUpdate(benchmark::State& state) {
    CKD3DWindow* window = BenchWindow();
    if (!window) {
        state.SkipWithError("no headless device");
        return;
    }
    CKFxParticleSystem particles;
    particles.Init(window);
    particles.m_particleLimit = 9;
    particles.m_pullOn = 0;
    particles.m_seed = 12345;
    std::vector<std::unique_ptr<CKFxPathFlower>> flowers;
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
    const float spectrum[1024] = {};
    particles.Update(window, 0, spectrum, nullptr, 0, 100.0f, 0);
    if (particles.m_liveTotal != 225) {
        state.SkipWithError("the emitters did not reach their limits");
        return;
    }
    for (auto _ : state) {
        particles.Update(window, 0, spectrum, nullptr, 0, kFrameMilliseconds, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * particles.m_liveTotal);
}

} // namespace

BENCHMARK(BM_ParticleCloudUpdate);
BENCHMARK(BM_FlowerParticlesUpdate);
