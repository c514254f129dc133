#pragma once
// The whole production set up once per test binary, as a run without a window sets it up: the
// offscreen device, the demo's services, Init (with every scene object) and CreateTimeline. The
// test program lives in a folder without media, so every image, tag, the beat file, the camera
// file and the soundtrack are missing: the run goes on without them, to the silent length.
#include "Application/CKKVTDemo.h"
#include "Application/CKMusic.h"
#include "Application/CKOfflineRun.h"
#include "Timeline/sSliceList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Production {

inline sOfflineDemo* Shared() {
    static std::unique_ptr<sOfflineDemo> offline = [] {
        auto made = std::make_unique<sOfflineDemo>();
        if (Failed(made->Create(192, 108, false))) {
            made.reset();
        }
        return made;
    }();
    return offline.get();
}

inline CKKVTDemo* Demo() {
    sOfflineDemo* offline = Shared();
    return offline ? offline->demo.get() : nullptr;
}

// The value slices at t. A slice's segment search catches up by one segment per call after a
// jump back in time, so the list is applied until every slice has caught up (the longest slice
// of the sequence has ten segments).
inline void ApplyAt(CKKVTDemo& demo, float t) {
    for (int i = 0; i < 12; ++i) {
        applySlices(demo.m_sliceList, t);
    }
}

inline std::vector<CKFx*> ActiveAt(CKKVTDemo& demo, float t) {
    CKArray<CKFx*> active;
    collectActiveEffects(&active, demo.m_sliceList, t);
    return std::vector<CKFx*>(active.begin(), active.end());
}

// Beat n at the demo's tempo, in seconds, as the script converts it.
inline float Beat(double n) {
    return static_cast<float>((n * 60.0) / 183.0);
}

} // namespace Production
