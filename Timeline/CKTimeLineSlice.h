#pragma once
// A value slice (or, with an effect object, an effect slice) over values of type T: float or int.
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Timeline/CKTimeLineSliceBase.h"
#include "Timeline/sSliceSegment.h"

#include <utility>
#include <vector>

template <typename T>
class CKTimeLineSlice : public CKTimeLineSliceBase {
public:
    using Segment = sSliceSegment<T>;

    void interpolateLinear(float t) override;
    void interpolateCosine(float t) override;
    void interpolateCubic(float t) override;
    void interpolateCatmullRom(float t) override;
    void interpolateStep(float t) override;
    ~CKTimeLineSlice() override;

    // Splits the segment that strictly contains t at t with the given value.
    // -1 for an effect slice, -2 for a t outside the slice's range, else 0.
    std::int32_t insertKey(float t, T value);
    // The same as insertKey for each key in turn, in O((segments + keys) log keys): where keys
    // share a time the first one is kept. -1 for an effect slice, else 0.
    std::int32_t insertKeys(const std::vector<std::pair<float, T>>& keys);
    // The value the slice has at t, computed as the per-frame application would, without
    // touching the target.
    float valueAt(float t);

    // Appends a segment; false when the array cannot grow.
    bool AppendSegment(const Segment& segment);
    std::int32_t SegmentCount() const { return m_segments.GetCount(); }
    const Segment& SegmentAt(std::int32_t i) const { return m_segments[i]; }
    Segment& SegmentAt(std::int32_t i) { return m_segments[i]; }

    T* m_target = nullptr;
    CKArray<Segment> m_segments;
    std::int32_t m_searchPosition = 0;

private:
    // The operations write through `out`, so that valueAt can run them into a temporary.
    // Writes the held key and returns true when t lies outside the keys (or there are none).
    bool holdOutside(float t, T* out);
    void linearInto(float t, T* out);
    void cosineInto(float t, T* out);
    void cubicInto(float t, T* out);
    void catmullRomInto(float t, T* out);
    void stepInto(float t, T* out);
    void modeInto(float t, T* out);
    template <typename Value>
    void searchInto(float t, T* out, Value segmentValue);
};

// Makes `slice` a value slice driving `target` from start to end with one segment k0 -> k1
// (none when start or end is -1) and, given a list, appends it there. Returns 0.
KResult initValueSlice(float* target, CKTimeLineSlice<float>* slice, sSliceList* list, float start,
                       float end, float k0, float k1, std::int32_t mode);
// The int form always interpolates by cosine.
KResult initValueSlice(std::int32_t* target, CKTimeLineSlice<std::int32_t>* slice, sSliceList* list,
                       float start, float end, std::int32_t k0, std::int32_t k1);

extern template class CKTimeLineSlice<float>;
extern template class CKTimeLineSlice<std::int32_t>;
