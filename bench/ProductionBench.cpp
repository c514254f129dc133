// The CPU side of one whole frame of the production: the spectrum and level, every slice of the
// sequence, and the update of every object active at that moment, at the launcher's lowest
// detail that the production is tuned for (1.0) and its highest (3.0). Drawing is not included.
#include "Application/CKKVTDemo.h"
#include "Application/CKMusic.h"
#include "Application/sDisplaySettings.h"
#include "Generic/CKTimer.h"
#include "Offline/CKOfflineRun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// A frame clock that moves one 60th of a second each time the demo reads it.
std::int64_t g_benchTicks = 0;
std::int64_t BenchCounter() {
    g_benchTicks += 1000000000 / 60;
    return g_benchTicks;
}

// One production per detail factor, kept for the whole program (only one runs at a time).
CKKVTDemo* Production(float detail) {
    static std::unique_ptr<sOfflineDemo> offline;
    static float made = 0.0f;
    if (!offline || made != detail) {
        offline.reset();
        setenv("EGL_PLATFORM", "surfaceless", 0);
        g_displaySettings.detailFactor = detail;
        offline = std::make_unique<sOfflineDemo>();
        if (Failed(offline->Create(192, 108, false))) {
            offline.reset();
            return nullptr;
        }
        delete offline->demo->m_timer;
        offline->demo->m_timer = new CKTimer(&BenchCounter, 1000000000);
        made = detail;
    }
    return offline->demo.get();
}

void UpdateAt(CKKVTDemo& demo, double seconds) {
    demo.m_music->SeekFrames(std::llround(seconds * CKMusic::kSampleRate));
    demo.Update();
}

// Arguments: the music time in seconds and the detail factor in tenths.
void BM_ProductionFrameUpdate(benchmark::State& state) {
    const double t = static_cast<double>(state.range(0));
    const float detail = static_cast<float>(state.range(1)) / 10.0f;
    CKKVTDemo* demo = Production(detail);
    if (!demo) {
        state.SkipWithError("the production could not be set up");
        return;
    }
    // Two seconds of play up to t, so that no timed update is the jump there.
    for (int i = 120; i > 0; --i) {
        UpdateAt(*demo, t - i / 60.0);
    }
    for (auto _ : state) {
        UpdateAt(*demo, t);
        benchmark::DoNotOptimize(demo->m_activeEffects.GetCount());
    }
    state.counters["active"] = static_cast<double>(demo->m_activeEffects.GetCount());
}

// All times at one detail before the next, so that each production is set up once.
void ProductionArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"t", "detail10"});
    for (int detail : {10, 30}) {
        for (int t : {40, 80, 120, 150}) {
            b->Args({t, detail});
        }
    }
}

// The whole frame's update at the end of the opening (52.4 s) straight after one at its start:
// the jump that makes the opening's particles step through their whole life up to there, as a
// screenshot or the editor's jump does.
void BM_ProductionJumpToTheOpeningsEnd(benchmark::State& state) {
    CKKVTDemo* demo = Production(1.0f);
    if (!demo) {
        state.SkipWithError("the production could not be set up");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        UpdateAt(*demo, 0.0);
        state.ResumeTiming();
        UpdateAt(*demo, 52.4);
        benchmark::DoNotOptimize(demo->m_activeEffects.GetCount());
    }
}

BENCHMARK(BM_ProductionFrameUpdate)->Apply(ProductionArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductionJumpToTheOpeningsEnd)->Unit(benchmark::kMillisecond);

} // namespace
