// Applying the demo's sequence once per frame: every value slice written, the active effects
// collected. Time runs forwards in frame steps, as while the music plays.
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/sSliceList.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<std::int64_t> g_allocations{0};

constexpr float kLength = 300.0f; // five minutes of music
constexpr float kFrame = 1.0f / 60.0f;

// A sequence of n slices in all modes: one in eight switches an effect, the rest drive float and
// int variables through eight keyed segments each, spread over the music.
struct Sequence {
    explicit Sequence(int n) : floats(n), ints(n) {
        for (int i = 0; i < n; ++i) {
            const float start = static_cast<float>(i % 97) * (kLength / 100.0f);
            const float end = start + kLength / 4.0f;
            if (i % 8 == 0) {
                addEffectSlice(&list,
                               reinterpret_cast<CKFx*>(static_cast<std::uintptr_t>(16 + 16 * i)),
                               start, end);
                continue;
            }
            if (i % 8 == 7) {
                auto* slice = new CKTimeLineSlice<std::int32_t>();
                initValueSlice(&ints[i], slice, &list, start, end, 0, 255);
                for (int k = 1; k < 8; ++k)
                    slice->insertKey(start + (end - start) * k / 8.0f, k * 31);
                continue;
            }
            auto* slice = new CKTimeLineSlice<float>();
            initValueSlice(&floats[i], slice, &list, start, end, 0.0f, 1.0f, i % 5);
            for (int k = 1; k < 8; ++k)
                slice->insertKey(start + (end - start) * k / 8.0f, static_cast<float>(k));
        }
    }
    sSliceList list;
    std::vector<float> floats;
    std::vector<std::int32_t> ints;
};

void BM_ApplySequence(benchmark::State& state) {
    Sequence sequence(static_cast<int>(state.range(0)));
    CKArray<CKFx*> active;
    float t = 0.0f;
    // One pass first, so that the active array has reached its largest size.
    for (float warm = 0.0f; warm <= kLength; warm += kFrame)
        collectActiveEffects(&active, &sequence.list, warm);
    const std::int64_t allocationsBefore = g_allocations.load();
    const CKFx* const* block = active.GetData();
    std::int64_t activeTotal = 0;
    for (auto _ : state) {
        applySlices(&sequence.list, t);
        activeTotal += collectActiveEffects(&active, &sequence.list, t);
        t += kFrame;
        if (t > kLength)
            t = 0.0f;
    }
    // The arrays take their blocks from malloc, so a grown active array shows as a new block.
    const std::int64_t allocations =
        g_allocations.load() - allocationsBefore + (active.GetData() != block ? 1 : 0);
    benchmark::DoNotOptimize(sequence.floats.data());
    state.counters["allocations_per_call"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["active_effects"] = benchmark::Counter(static_cast<double>(activeTotal) /
                                                          static_cast<double>(state.iterations()));
    state.SetComplexityN(state.range(0));
    if (allocations != 0)
        state.SkipWithError("applying the sequence allocated memory");
}

BENCHMARK(BM_ApplySequence)->Arg(1250)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN);

} // namespace

// Counting every allocation of the program shows that a frame's application allocates nothing.
// GCC sees the replaced operator delete's free() as mismatched with new once both are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
