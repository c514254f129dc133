// Loading camera paths keyed densely: a key point file and a camera spline file of n keys, and
// for comparison the same keys put into a slice one at a time.
#include "Timeline/CKByteWriter.h"
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/CameraSplines.h"
#include "Timeline/KeyPointFile.h"
#include "Timeline/TimeLineSplines.h"
#include "Timeline/sSliceList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr float kLength = 600.0f;

// n keys over the music in a scrambled order, as an editor's file may hold them.
std::vector<std::pair<float, float>> Keys(std::int64_t n) {
    std::vector<std::pair<float, float>> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = (i * 7919) % n;
        keys.emplace_back(kLength * static_cast<float>(k + 1) / static_cast<float>(n + 2),
                          static_cast<float>(k % 100));
    }
    return keys;
}

std::vector<std::uint8_t> KeyPointFile(std::int64_t n) {
    std::vector<std::uint8_t> bytes;
    CKByteWriter out(&bytes);
    out.Int32(1);
    out.Int32(kSplinePosition | kSplinePositionX);
    out.Int32(static_cast<std::int32_t>(n));
    for (const auto& [time, value] : Keys(n)) {
        out.Float(time);
        out.Float(value);
    }
    return bytes;
}

void LoadKeyPointFile(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = KeyPointFile(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sSliceList list;
        createCameraSplineSet(&list, sCameraTargets{}, kLength);
        TimeLineSplines shown;
        state.ResumeTiming();
        benchmark::DoNotOptimize(loadKeyPointBytes(&shown, &list, bytes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadKeyPointFile)->Arg(20000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same keys as the editor once put them in: a split of the slice for each.
void InsertKeysOneByOne(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    for (auto _ : state) {
        CKTimeLineSlice<float> slice;
        initValueSlice(nullptr, &slice, nullptr, 0.0f, kLength, 0.0f, 0.0f, kSliceModeCatmullRom);
        for (const auto& [time, value] : keys)
            slice.insertKey(time, value);
        benchmark::DoNotOptimize(slice.SegmentCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(InsertKeysOneByOne)->Arg(20000)->Unit(benchmark::kMillisecond);

void LoadCameraSplineFile(benchmark::State& state) {
    sSliceList source;
    auto* slice = new CKTimeLineSlice<float>();
    initValueSlice(nullptr, slice, &source, 0.0f, kLength, 0.0f, 0.0f, kSliceModeCatmullRom);
    slice->insertKeys(Keys(state.range(0)));
    slice->m_kindFlags = kSplinePosition | kSplinePositionX;
    const std::vector<std::uint8_t> bytes = encodeCameraSplines(&source);
    for (auto _ : state) {
        std::vector<sCameraSplineRecord> records;
        sSliceList list;
        decodeCameraSplines(bytes.data(), bytes.size(), &records);
        replaceCameraSplines(&list, records, sCameraTargets{});
        benchmark::DoNotOptimize(list.SliceCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadCameraSplineFile)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
