// Live reload, from the author's save to the first frame that shows it: a copy of the media is
// watched in development mode at 1280 x 720 while the glow amount of postColorBlend.fx is edited
// and saved; each iteration is the time from the save to the end of the first frame drawn with
// the new effect. The plain frame beside it tells how much of that is drawing.
#include "Application/CKKVTDemo.h"
#include "Application/CKLiveReload.h"
#include "Generic/ProgramFolders.h"
#include "Offline/CKOfflineRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTime = 24.0;

struct sReloadRun {
    std::string media;
    std::string blend;
    std::unique_ptr<sOfflineDemo> offline;

    bool Make() {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        char pattern[] = "/tmp/kvt_reload_bench_XXXXXX";
        if (!::mkdtemp(pattern)) {
            return false;
        }
        media = std::string(pattern) + "/";
        for (const char* folder : CKLiveReload::kFolders) {
            std::error_code error;
            fs::copy(fs::path(KVT_OUTPUT_DIR) / folder, media + folder, fs::copy_options::recursive,
                     error);
        }
        UseMediaFolder(media);
        std::ifstream in(media + "shaders/postColorBlend.fx", std::ios::binary);
        blend.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        offline = std::make_unique<sOfflineDemo>();
        return Succeeded(offline->Create(1280, 720, true)) && offline->demo->m_liveReload &&
               blend.find("g_vBlendAmount.x") != std::string::npos;
    }
    ~sReloadRun() {
        offline.reset();
        if (!media.empty()) {
            fs::remove_all(media);
        }
    }
    // The blend with its glow amount scaled, as an author would edit it.
    void SaveGlow(int scale) {
        std::string text = blend;
        text.replace(text.find("g_vBlendAmount.x"), 16,
                     "g_vBlendAmount.x * " + std::to_string(scale) + ".0");
        std::ofstream(media + "shaders/postColorBlend.fx", std::ios::binary | std::ios::trunc)
            << text;
    }
};

sReloadRun* Run() {
    static std::unique_ptr<sReloadRun> run = [] {
        auto made = std::make_unique<sReloadRun>();
        return made->Make() ? std::move(made) : nullptr;
    }();
    return run.get();
}

void BM_LiveReloadSaveToFrame(benchmark::State& state) {
    sReloadRun* run = Run();
    if (!run) {
        state.SkipWithError("the production could not be set up");
        return;
    }
    CKLiveReload& reload = *run->offline->demo->m_liveReload;
    run->offline->RenderFrameAt(kTime, 16.0);
    int scale = 1;
    for (auto _ : state) {
        const std::uint32_t before = reload.ReloadCount();
        const Clock::time_point saved = Clock::now();
        run->SaveGlow(++scale % 4 + 1);
        // Frames as a running demo draws them, until one is drawn with the saved file.
        while (reload.ReloadCount() == before && Clock::now() - saved < std::chrono::seconds(5)) {
            run->offline->RenderFrameAt(kTime, 16.0);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saved).count());
    }
}
BENCHMARK(BM_LiveReloadSaveToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LiveReloadPlainFrame(benchmark::State& state) {
    sReloadRun* run = Run();
    if (!run) {
        state.SkipWithError("the production could not be set up");
        return;
    }
    for (auto _ : state) {
        run->offline->RenderFrameAt(kTime, 16.0);
    }
}
BENCHMARK(BM_LiveReloadPlainFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
