// The camera spline file reader on any bytes; what it takes must be applied without trouble and
// its camera splines written back as a file it takes again.
#include "Timeline/CameraSplines.h"

#include <algorithm>
#include <cstddef>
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
    // Records of other kinds load as ordinary slices, which are not camera splines to save.
    const auto cameraSplines = std::count_if(records.begin(), records.end(), [](const auto& r) {
        return (r.kindFlags & (kSplineRotation | kSplinePosition)) != 0;
    });
    const std::vector<std::uint8_t> written = encodeCameraSplines(&list);
    std::vector<sCameraSplineRecord> again;
    if (!decodeCameraSplines(written.data(), written.size(), &again) ||
        static_cast<std::ptrdiff_t>(again.size()) != cameraSplines) {
        std::abort();
    }
    return 0;
}
