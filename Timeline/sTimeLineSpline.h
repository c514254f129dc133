#pragma once
// One spline shown in the timeline view: a copy of a slice's keys, colour and enabled flag.
#include "Generic/CKArray.h"

#include <cstdint>

struct sKeyPoint {
    float time;
    float value;
};

struct sTimeLineSpline {
    CKArray<sKeyPoint> keyPoints;
    std::int32_t sliceIndex = 0;
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    bool enabled = true;
};

// A spline set of the slice list: its number and the indices of its slices in list order.
struct sSplineSetGroup {
    std::int32_t splineSet = -1;
    CKArray<std::int32_t> sliceIndices;
};
