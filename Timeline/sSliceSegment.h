#pragma once
// One keyed stretch of a value slice: from t0 with value k0 to t1 with value k1.
#include <cstdint>

template <typename T>
struct sSliceSegment {
    float t0;
    float t1;
    T k0;
    T k1;
};

static_assert(sizeof(sSliceSegment<float>) == 16);
static_assert(sizeof(sSliceSegment<std::int32_t>) == 16);
