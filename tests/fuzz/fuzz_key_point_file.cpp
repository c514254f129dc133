// The timeline editor's key point file on any bytes, loaded into a list with two spline sets.
#include "Timeline/CameraSplines.h"
#include "Timeline/KeyPointFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sSliceList list;
    createCameraSplineSet(&list, sCameraTargets{}, 300.0f);
    createCameraSplineSet(&list, sCameraTargets{}, 300.0f);
    TimeLineSplines shown;
    loadKeyPointBytes(&shown, &list, std::vector<std::uint8_t>(data, data + size));
    rebuildSplinePoints(&shown, &list);
    return 0;
}
