// The beat file reader on any bytes, then the pulse at a few times.
#include "Generic/CKSyncMaster.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKSyncMaster sync;
    if (sync.loadBeatInfo(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz") ==
        S_OK) {
        float pulse = 0.0f;
        for (float t : {0.0f, 1.0f, 60.0f, 1e6f}) {
            sync.checkBeat(&pulse, t, 0.08f);
        }
    }
    return 0;
}
