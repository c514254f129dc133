#pragma once
// The whole production set up once per test binary, as a run without a window sets it up: the
// offscreen device, the demo's services, Init (with every scene object) and CreateTimeline. The
// test program lives in a folder without media, so every image, tag, the beat file, the camera
// file and the soundtrack are missing: the run goes on without them, to the silent length.
#include "Application/CKKVTDemo.h"
#include "Application/CKMusic.h"
#include "Generic/CKLogFile.h"
#include "Generic/Utf8.h"
#include "Offline/CKOfflineRun.h"
#include "Timeline/sSliceList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Production {

// What the set-up wrote to the log, as UTF-8.
inline std::string& SetUpLog() {
    static std::string text;
    return text;
}

inline std::string ReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return Utf16ToUtf8(text);
}

inline sOfflineDemo* Shared() {
    static std::unique_ptr<sOfflineDemo> offline = [] {
        // One file per test process: CTest runs the tests of this binary side by side.
        const std::string path = std::string(KVT_BINARY_DIR) + "/tests/production_setup_" +
                                 std::to_string(::getpid()) + ".log";
        CKLogFile log(Utf8ToUtf16(path).c_str());
        log.SetTimeStamps(false);
        log.Open();
        CKLogFile::SetProcessLog(&log);
        auto made = std::make_unique<sOfflineDemo>();
        if (Failed(made->Create(192, 108, false))) {
            made.reset();
        }
        CKLogFile::SetProcessLog(nullptr);
        log.Close();
        SetUpLog() = ReadLog(path);
        std::remove(path.c_str());
        return made;
    }();
    return offline.get();
}

inline CKKVTDemo* Demo() {
    sOfflineDemo* offline = Shared();
    return offline ? offline->demo.get() : nullptr;
}

// The value slices at t, wherever the list was applied before.
inline void ApplyAt(CKKVTDemo& demo, float t) {
    applySlices(demo.m_sliceList, t);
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
