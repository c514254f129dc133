// The scene effects that rebuild their meshes every frame (greeble, cube volume, torus knot) pay
// for it in every frame's update; the line painter pays once, when its path is made. Each runs
// at the launcher's detail factors 1.0 and 3.0 (the argument is ten times the factor).
#include "Engine/CKD3DWindow.h"
#include "FX/CKFxCubeVolume.h"
#include "FX/CKFxGreeble.h"
#include "FX/CKFxLinePainter.h"
#include "FX/CKFxTorusKnot.h"
#include "FX/SceneDrawing.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Buffers reserve their room only on a device: one headless device for these benchmarks.
CKD3DWindow* BenchWindow() {
    static std::unique_ptr<Platform::Device> device;
    static std::unique_ptr<CKD3DWindow> window;
    if (!window) {
        const Platform::PresentParameters p =
            kvt_test::HeadlessParameters(64, 64, Platform::Format::D24S8);
        if (Failed(Platform::CreateHeadlessDevice(Platform::DeviceType::Hardware, p, device))) {
            return nullptr;
        }
        window = std::make_unique<CKD3DWindow>(device.get());
    }
    return window.get();
}

float g_spectrum[1024] = {};

// Runs obj's Update once per iteration, the music moving on one 60 Hz frame each time.
template <typename Fx>
void RunUpdates(benchmark::State& state, Fx& fx, CKD3DWindow* window, float pulse) {
    float time = 10.0f;
    for (auto _ : state) {
        const KResult result = fx.Update(window, 0.05f, g_spectrum, nullptr, pulse, 16.7f, time);
        benchmark::DoNotOptimize(result);
        time += 1.0f / 60.0f;
    }
}

bool Prepare(benchmark::State& state, CKD3DWindow*& window) {
    window = BenchWindow();
    if (!window) {
        state.SkipWithError("no headless device");
        return false;
    }
    SceneDrawing::SetDetailFactor(static_cast<float>(state.range(0)) / 10.0f);
    return true;
}

void BM_GreebleUpdate(benchmark::State& state) {
    CKD3DWindow* window = nullptr;
    if (!Prepare(state, window)) {
        return;
    }
    CKFxGreeble greeble;
    greeble.Init(window);
    greeble.m_scale = {2, 2, 2};
    RunUpdates(state, greeble, window, 0.0f);
    SceneDrawing::SetDetailFactor(1.0f);
}

void BM_CubeVolumeUpdate(benchmark::State& state) {
    CKD3DWindow* window = nullptr;
    if (!Prepare(state, window)) {
        return;
    }
    CKFxCubeVolume volume;
    volume.Init(window);
    volume.m_scale = {3, 3, 3};
    // A steady pulse keeps the blobs moving, so every frame samples a new field.
    RunUpdates(state, volume, window, 0.1f);
    SceneDrawing::SetDetailFactor(1.0f);
}

void BM_TorusKnotUpdate(benchmark::State& state) {
    CKD3DWindow* window = nullptr;
    if (!Prepare(state, window)) {
        return;
    }
    CKFxTorusKnot knot;
    knot.Init(window);
    knot.m_scale = {1, 1, 1};
    RunUpdates(state, knot, window, 0.0f);
    SceneDrawing::SetDetailFactor(1.0f);
}

// The demo's line set-up: a path of 100 steps and its buffers, per painter.
void BM_LinePainterPath(benchmark::State& state) {
    CKD3DWindow* window = nullptr;
    if (!Prepare(state, window)) {
        return;
    }
    CKFxLinePainter painter;
    painter.Init(window);
    painter.m_seed = 1200;
    painter.m_amplitude = {2, 2, 2};
    for (auto _ : state) {
        painter.generatePath(100);
        benchmark::DoNotOptimize(painter.buildGeometry());
    }
    SceneDrawing::SetDetailFactor(1.0f);
}

BENCHMARK(BM_GreebleUpdate)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CubeVolumeUpdate)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorusKnotUpdate)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePainterPath)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
