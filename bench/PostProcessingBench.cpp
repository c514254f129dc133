// The demo's glow list (down-filter, 13-tap blur across and down, up-filter, blend) and the
// composite at 1280 x 720 on the headless device, beside the same number of full-screen passes
// with a trivial shader. Each frame ends with Present and waits for the GL to finish.
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/FilePath.h"
#include "Platform/Effects/Effect.h"
#include "Platform/Effects/GpuSync.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// Equals the number of effects Shared() puts in its list; the two must change together, or the
// baseline no longer matches the glow list.
constexpr int kPasses = 5;

// The window is built on a raw pointer to the device, so the device is declared first: members are
// destroyed in reverse order, and the window goes before the device it points to.
struct Bench {
    std::unique_ptr<Platform::Device> device;
    std::unique_ptr<CKD3DWindow> window;
    std::int32_t list = -1;
};

// The benchmark program lives in its own folder; the effect files are built beside the demo.
void FindEffectFiles() {
    namespace fs = std::filesystem;
    // The link is made only when this folder has no shaders entry and the demo's folder has one.
    // Its target is relative, so it resolves from the folder that holds the link. Failures land in
    // the error code and are passed over.
    const fs::path here = ExecutableDirectory();
    std::error_code error;
    if (!fs::exists(here / "shaders", error) && fs::exists(here / "../bin/shaders", error)) {
        fs::create_directory_symlink("../bin/shaders", here / "shaders", error);
    }
}

// Builds the device, window and effect list on the first call and returns the same ones
// afterwards, so both benchmarks share them and set-up stays outside the timed loops.
Bench& Shared() {
    static Bench bench;
    if (!bench.device) {
        FindEffectFiles();
        // The final 0 keeps a platform already chosen in the environment. The variable must be set
        // before the device is created, and with no benchmark state here to mark as skipped, a
        // failure ends the program.
        if (setenv("EGL_PLATFORM", "surfaceless", 0) != 0 ||
            Failed(Platform::CreateHeadlessDevice(Platform::DeviceType::Hardware,
                                                  kvt_test::HeadlessParameters(kWidth, kHeight),
                                                  bench.device))) {
            std::abort();
        }
        bench.window = std::make_unique<CKD3DWindow>(bench.device.get());
        bench.window->m_presentParameters = bench.device->GetPresentParameters();
        bench.window->CreatePostProcessing();
        KPostProcessing::CKPostProcessing& chain = *bench.window->m_postProcessing;
        bench.list = chain.BeginEffectList();
        std::int32_t blend = -1;
        // Each turn overwrites blend, so it ends as the value returned for the last effect, and
        // GetInstance uses it to reach the instance whose parameter is set below.
        for (int effect : {6, 10, 11, 15, 0}) {
            blend = chain.AddEffectToList(effect);
        }
        chain.EndEffectList();
        if (auto* instance = chain.GetInstance(bench.list, blend)) {
            instance->parameterValues[0][0] = 0.8f;
        }
    }
    return bench;
}

void BM_GlowListFrame(benchmark::State& state) {
    Bench& bench = Shared();
    CKD3DWindow& window = *bench.window;
    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    Platform::Device& device = *window.m_device;
    std::shared_ptr<Platform::Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    for (int effect : {6, 10, 11, 15, 0}) {
        if (!chain.m_effects[effect].m_loaded) {
            state.SkipWithError("an effect of the list did not load");
            return;
        }
    }
    auto frame = [&] {
        // Flips every chain between 0 and 1, so that successive frames alternate.
        for (auto& c : chain.m_renderTargetChains) {
            c.current = 1 - c.current;
        }
        chain.Process(&window, bench.list);
        // Bound after Process, so that the composite lands in the back buffer whatever target the
        // list left behind.
        device.SetRenderTarget(0, backBuffer);
        device.BeginScene();
        chain.Render(&window);
        device.EndScene();
        device.Present();
        // GL calls may return before their work is done; without this wait the loop would mostly
        // time their submission.
        Platform::WaitForGpu();
    };
    // The GL compiles its shaders on first use; that is not what is measured.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
// Wall-clock time is reported because the thread's CPU time can miss the time spent waiting for
// the GPU.
BENCHMARK(BM_GlowListFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const kTrivial = R"(
texture g_txSource { MinFilter = Point; MagFilter = Point; };
vertexshader VS
{%
out vec2 vTex;
void main() { gl_Position = kvtClipFromPixels(kvtPosition); vTex = kvtTexCoord0.xy; }
%}
pixelshader PS {% in vec2 vTex; void main() { kvtColor = texture(g_txSource, vTex); } %}
technique Copy { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = false; CullMode = None; } }
)";

// The member order must match the XyzRhw and Tex1 format set below: four position floats, then two
// texture coordinates, with the struct's size as the stride.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};

// The baseline: as many full-screen passes, each reading a texture and writing a target.
void BM_TrivialPasses(benchmark::State& state) {
    Bench& bench = Shared();
    Platform::Device& device = *bench.device;
    std::unique_ptr<Platform::Effect> effect;
    std::string messages;
    std::shared_ptr<Platform::Texture> texture[2];
    std::shared_ptr<Platform::Surface> target[2];
    if (Failed(Platform::Effect::CreateFromText(device, kTrivial, "trivial.fx", 0, effect,
                                                &messages))) {
        state.SkipWithError(messages.c_str());
        return;
    }
    for (int k = 0; k < 2; ++k) {
        device.CreateTexture(kWidth, kHeight, 1, Platform::Usage::RenderTarget,
                             Platform::Format::A8R8G8B8, Platform::Pool::Default, texture[k]);
        texture[k]->GetSurfaceLevel(0, target[k]);
    }
    std::shared_ptr<Platform::Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    // The quad runs from -0.5 to 1279.5 across and 719.5 down, exactly 1280 by 720. The half-pixel
    // shift follows Direct3D 9, where pixel centres lie on whole coordinates.
    const float w = static_cast<float>(kWidth) - 0.5f, h = static_cast<float>(kHeight) - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 1, 1, 0, 0},
                                {w, -0.5f, 1, 1, 1, 0},
                                {-0.5f, h, 1, 1, 0, 1},
                                {w, h, 1, 1, 1, 1}};
    Platform::EffectHandle source = effect->GetParameterByName("g_txSource");
    auto frame = [&] {
        device.BeginScene();
        device.SetVertexDeclaration(nullptr);
        device.SetFVF(Platform::Fvf::XyzRhw | Platform::Fvf::Tex1);
        for (int pass = 0; pass < kPasses; ++pass) {
            // The two textures swap roles so that no pass reads what it writes: pass 0 writes 0
            // and reads 1, pass 1 writes 1 and reads 0, and so on. Pass 4 writes the back buffer
            // and reads texture 1, which pass 3 has just filled.
            device.SetRenderTarget(0, pass == kPasses - 1 ? backBuffer : target[pass % 2]);
            effect->SetTexture(source, texture[(pass + 1) % 2]);
            std::uint32_t passes = 0;
            effect->Begin(&passes, 0);
            effect->BeginPass(0);
            device.DrawPrimitiveUP(Platform::PrimitiveType::TriangleStrip, 2, quad,
                                   sizeof(QuadVertex));
            effect->EndPass();
            effect->End();
        }
        device.EndScene();
        device.Present();
        Platform::WaitForGpu();
    };
    // Warms up as the glow benchmark does, which also leaves texture 1 filled for pass 0 to read.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_TrivialPasses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
