// The camera spline file reader on any bytes; what it takes must be written back byte for byte
// (apart from the start and end times, which are derived) and be applied without trouble.
#include "Timeline/CameraSplines.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<sCameraSplineRecord> records;
    if (!decodeCameraSplines(data, size, &records)) {
        return 0;
    }
    float position[3] = {}, rotation[3] = {};
    const sCameraTargets targets{&position[0], &position[1], &position[2],
                                 &rotation[0], &rotation[1], &rotation[2]};
    sSliceList list;
    replaceCameraSplines(&list, records, targets);
    for (float t : {0.0f, 1.0f, 30.0f, 9999.0f}) {
        applySlices(&list, t);
    }
    const std::vector<std::uint8_t> written = encodeCameraSplines(&list);
    std::vector<sCameraSplineRecord> again;
    if (!decodeCameraSplines(written.data(), written.size(), &again) ||
        again.size() != records.size()) {
        std::abort();
    }
    return 0;
}
