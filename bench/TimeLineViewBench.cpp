// The timeline view's per-frame work while shown: four camera spline sets with ten keys each,
// their curves sampled and the band's geometry rebuilt, on a window without a device.
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <benchmark/benchmark.h>

namespace {

void TimeLineViewUpdate(benchmark::State& state) {
    CKD3DWindow window(nullptr);
    window.m_width = 1280;
    window.m_height = 720;
    sSliceList list;
    CKCamera camera;
    CKFxTimeLine view;
    view.SetSliceList(&list);
    view.SetLength(240.0f);
    view.Init(&window);
    view.SetVisible(true);
    for (int set = 0; set < 4; ++set) {
        createCameraSplineSet(&list, CKFxTimeLine::CameraTargets(&camera), 240.0f);
        view.addSplineSet(set);
    }
    for (std::int32_t i = 0; i < list.SliceCount(); ++i) {
        auto* slice = static_cast<CKTimeLineSlice<float>*>(list.SliceAt(i));
        for (int k = 1; k < 10; ++k)
            slice->insertKey(24.0f * static_cast<float>(k), static_cast<float>(k % 3));
    }
    view.rebuildSplinePoints();
    float t = 0.0f;
    for (auto _ : state) {
        view.Update(&window, 0, nullptr, nullptr, 0, 16.0f, t);
        t = t < 239.0f ? t + 0.016f : 0.0f;
        benchmark::DoNotOptimize(view.ViewSegment(CKFxTimeLine::kSplines).vertices.data());
    }
    state.counters["curve vertices"] =
        static_cast<double>(view.ViewSegment(CKFxTimeLine::kSplines).vertices.size());
}
BENCHMARK(TimeLineViewUpdate);

} // namespace
