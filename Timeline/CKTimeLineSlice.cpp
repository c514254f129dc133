/*
 * Computes the value of a keyed time range at a time t, for float and 32-bit integer values, and
 * cuts new keys into its segments. An interpolation call checks the target and passes it to the
 * matching routine, which tests the range and lets searchInto find the segment and write the
 * result. valueAt takes the same path with a local variable in place of the target. Both paths
 * share m_searchPosition, a remembered index that keeps playback from rescanning the segments. The
 * search relies on segments lying in ascending order of start time.
 */
#include "Timeline/CKTimeLineSlice.h"

#include "Timeline/sSliceList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.1415927f;

// Int slices compute in float and truncate toward zero. Values that overshoot the int range (a
// spline through extreme keys) or are not numbers (a zero-length segment) are clamped rather
// than converted, since such a conversion has no defined result.
template <typename T>
T fromFloat(float v) {
    if constexpr (std::is_same_v<T, float>) {
        return v;
    } else {
        // NaN has to be caught first: it fails both comparisons below and would reach the cast.
        if (std::isnan(v))
            return 0;
        // 2147483648 is 2^31, one more than the largest int, which float cannot represent. The
        // next float below it, 2147483520, still converts.
        if (v >= 2147483648.0f)
            return std::numeric_limits<std::int32_t>::max();
        if (v <= -2147483648.0f)
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(v);
    }
}

template <typename T>
float segmentU(const sSliceSegment<T>& s, float t) {
    // The result is not clamped. With t0 = 2 and t1 = 4, t = 3 gives 0.5 and t = 5 gives 1.5, so a
    // time past the segment's end extrapolates.
    return (t - s.t0) / (s.t1 - s.t0);
}

float linearValue(float k0, float k1, float u) {
    return k0 + (k1 - k0) * u;
}

float cosineValue(float k0, float k1, float u) {
    // f runs from 0 to 1 with a flat slope at both ends. At u = 0.25 it is about 0.146, so keys 0
    // and 10 give about 1.46 where linear gives 2.5.
    const float f = (1.0f - std::cos(u * kPi)) * 0.5f;
    return k0 * (1.0f - f) + k1 * f;
}

// Passes through y1 at u = 0 and y2 at u = 1; y0 and y3 only shape the slopes, which are y2 - y0
// at the start and y3 - y1 at the end.
float cubicValue(float y0, float y1, float y2, float y3, float u) {
    const float a0 = y3 - y2 - y0 + y1;
    const float a1 = y0 - y1 - a0;
    const float a2 = y2 - y0;
    return a0 * u * u * u + a1 * u * u + a2 * u + y1;
}

// Meets the same keys as cubicValue but with half its end slopes: (y2 - y0) / 2 and (y3 - y1) / 2.
// Keys 0, 0, 10, 10 give 5 at u = 0.5.
float catmullRomValue(float y0, float y1, float y2, float y3, float u) {
    return 0.5f * (2.0f * y1 + (y2 - y0) * u + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * u * u +
                   (3.0f * y1 - y0 - 3.0f * y2 + y3) * u * u * u);
}

} // namespace

bool CKTimeLineSliceBase::IsCameraSpline() const {
    // The mask joins the rotation group bit 0x01 and the position group bit 0x10. An axis bit
    // alone, such as 0x20, does not make a slice a camera spline.
    return (m_kindFlags & 0x11) != 0;
}

void CKTimeLineSliceBase::ApplyMode(float t) {
    switch (m_mode) {
        case kSliceModeStep:
            interpolateStep(t);
            break;
        case kSliceModeLinear:
            interpolateLinear(t);
            break;
        case kSliceModeCosine:
            interpolateCosine(t);
            break;
        case kSliceModeCubic:
            interpolateCubic(t);
            break;
        case kSliceModeCatmullRom:
            interpolateCatmullRom(t);
            break;
        // A mode outside 0 to 4 leaves the target at the value it already had.
        default:
            break;
    }
}

std::uint32_t CKTimeLineSliceBase::ColourARGB() const {
    auto channel = [](float c) -> std::uint32_t {
        const float v = c * 255.0f;
        // Written as a negated comparison so that NaN gives 0 too, instead of reaching the cast.
        if (!(v > 0.0f))
            return 0;
        if (v >= 255.0f)
            return 255;
        return static_cast<std::uint32_t>(v);
    };
    // m_colour is stored red, green, blue, alpha, while alpha goes into the top byte. {0, 0.5,
    // 0.5, 1} becomes 0xFF007F7F, since 127.5 truncates to 127.
    return channel(m_colour[3]) << 24 | channel(m_colour[0]) << 16 | channel(m_colour[1]) << 8 |
           channel(m_colour[2]);
}

template <typename T>
CKTimeLineSlice<T>::~CKTimeLineSlice() {
    m_segments.RemoveAll();
}

template <typename T>
bool CKTimeLineSlice<T>::AppendSegment(const Segment& segment) {
    // The times are neither checked nor sorted here, so the ascending order that searchInto needs
    // is up to the caller.
    Segment* slot = m_segments.InsertAt(m_segments.GetCount(), 1);
    if (slot == nullptr)
        return false;
    *slot = segment;
    return true;
}

// Callers return before this when there are no segments. A t before the first segment's start
// writes nothing.
template <typename T>
template <typename Value>
void CKTimeLineSlice<T>::searchInto(float t, T* out, Value segmentValue) {
    const std::int32_t n = m_segments.GetCount();
    // m_searchPosition is one past the segment used last, so the search resumes on that segment,
    // which may still hold t.
    std::int32_t i = m_searchPosition - 1;
    if (i < 0)
        i = 0;
    // Keeps the index inside the array if it has become shorter since the last call.
    if (i >= n && n > 0)
        i = n - 1;
    // After a jump back in time the search starts again from the segment that holds t, so that
    // the first frame after the jump already shows that moment; while time runs forwards the
    // search only moves on.
    while (i > 0 && m_segments[i].t0 > t)
        --i;
    // Each segment that starts at or before t overwrites the output, so the last one wins. With
    // segments starting at 0, 1 and 2 and t = 2.5, a fresh search writes three times, ending with
    // the third segment, and stores position 3. On a key shared by two segments the later one is
    // used.
    while (i < n && m_segments[i].t0 <= t) {
        *out = fromFloat<T>(segmentValue(i, segmentU(m_segments[i], t)));
        ++i;
    }
    m_searchPosition = i;
}

template <typename T>
bool CKTimeLineSlice<T>::holdOutside(float t, T* out) {
    // Linear and cosine slices hold their first key before the range and their last after it.
    const std::int32_t n = m_segments.GetCount();
    // True with nothing written: there is no key to hold, so the output keeps its value.
    if (n == 0)
        return true;
    // Both tests are strict, so t exactly on the start or end goes on to the search.
    if (t < m_startTime) {
        *out = m_segments[0].k0;
        return true;
    }
    if (t > m_endTime) {
        *out = m_segments[n - 1].k1;
        return true;
    }
    return false;
}

template <typename T>
void CKTimeLineSlice<T>::linearInto(float t, T* out) {
    if (holdOutside(t, out))
        return;
    // The keys are mixed as floats and converted back at the end, so int keys 0 and 3 at u = 0.5
    // give 1.5, stored as 1.
    searchInto(t, out, [this](std::int32_t i, float u) {
        const Segment& s = m_segments[i];
        return linearValue(static_cast<float>(s.k0), static_cast<float>(s.k1), u);
    });
}

template <typename T>
void CKTimeLineSlice<T>::cosineInto(float t, T* out) {
    if (holdOutside(t, out))
        return;
    searchInto(t, out, [this](std::int32_t i, float u) {
        const Segment& s = m_segments[i];
        return cosineValue(static_cast<float>(s.k0), static_cast<float>(s.k1), u);
    });
}

template <typename T>
void CKTimeLineSlice<T>::cubicInto(float t, T* out) {
    const std::int32_t n = m_segments.GetCount();
    // Unlike the linear and cosine routines, this holds no key outside the range: the output keeps
    // whatever was written last.
    if (n == 0 || t < m_startTime || t > m_endTime)
        return;
    searchInto(t, out, [this, n](std::int32_t i, float u) {
        const Segment& s = m_segments[i];
        // Adjoining segments share a key, so the outer neighbour is the previous segment's k0 and
        // the next one's k1. At either end of the array the segment's own key is doubled: for keys
        // 0, 10, 20 the first segment uses 0, 0, 10, 20.
        const float y0 = static_cast<float>(i > 0 ? m_segments[i - 1].k0 : s.k0);
        const float y3 = static_cast<float>(i < n - 1 ? m_segments[i + 1].k1 : s.k1);
        return cubicValue(y0, static_cast<float>(s.k0), static_cast<float>(s.k1), y3, u);
    });
}

template <typename T>
void CKTimeLineSlice<T>::catmullRomInto(float t, T* out) {
    const std::int32_t n = m_segments.GetCount();
    if (n == 0 || t < m_startTime || t > m_endTime)
        return;
    searchInto(t, out, [this, n](std::int32_t i, float u) {
        const Segment& s = m_segments[i];
        // Same choice of neighbours as in cubicInto, so the two modes differ in the curve formula
        // alone.
        const float y0 = static_cast<float>(i > 0 ? m_segments[i - 1].k0 : s.k0);
        const float y3 = static_cast<float>(i < n - 1 ? m_segments[i + 1].k1 : s.k1);
        return catmullRomValue(y0, static_cast<float>(s.k0), static_cast<float>(s.k1), y3, u);
    });
}

template <typename T>
void CKTimeLineSlice<T>::stepInto(float t, T* out) {
    // The first segment alone counts in step mode. A slice from 2 to 5 with k0 = 1 and k1 = 0
    // writes 1 from 2 up to and including 5, then 0, and nothing before 2.
    if (m_segments.GetCount() == 0 || t < m_startTime)
        return;
    *out = t > m_endTime ? m_segments[0].k1 : m_segments[0].k0;
}

// Repeats the choice made in ApplyMode but with the caller's output, which valueAt needs to leave
// the target alone. A new mode has to go into both switches and into the range test of valueAt.
template <typename T>
void CKTimeLineSlice<T>::modeInto(float t, T* out) {
    switch (m_mode) {
        case kSliceModeStep:
            stepInto(t, out);
            break;
        case kSliceModeLinear:
            linearInto(t, out);
            break;
        case kSliceModeCosine:
            cosineInto(t, out);
            break;
        case kSliceModeCubic:
            cubicInto(t, out);
            break;
        case kSliceModeCatmullRom:
            catmullRomInto(t, out);
            break;
        default:
            break;
    }
}

// A slice without a target (a camera spline whose kind names no camera field) is never written.
template <typename T>
void CKTimeLineSlice<T>::interpolateLinear(float t) {
    if (m_target != nullptr)
        linearInto(t, m_target);
}

template <typename T>
void CKTimeLineSlice<T>::interpolateCosine(float t) {
    if (m_target != nullptr)
        cosineInto(t, m_target);
}

template <typename T>
void CKTimeLineSlice<T>::interpolateCubic(float t) {
    if (m_target != nullptr)
        cubicInto(t, m_target);
}

template <typename T>
void CKTimeLineSlice<T>::interpolateCatmullRom(float t) {
    if (m_target != nullptr)
        catmullRomInto(t, m_target);
}

template <typename T>
void CKTimeLineSlice<T>::interpolateStep(float t) {
    if (m_target != nullptr)
        stepInto(t, m_target);
}

template <typename T>
std::int32_t CKTimeLineSlice<T>::insertKey(float t, T value) {
    if (IsEffectSlice())
        return -1;
    if (t < m_startTime || t > m_endTime)
        return -2;
    for (std::int32_t i = 0; i < m_segments.GetCount(); ++i) {
        // A copy, because making room in the array below can move the element.
        const Segment s = m_segments[i];
        if (s.t0 < t && t < s.t1) {
            Segment* inserted = m_segments.InsertAt(i + 1, 1);
            if (inserted == nullptr)
                return 0;
            *inserted = Segment{t, s.t1, value, s.k1};
            // Inserting value 3 at t = 4 into {0, 10, 1, 5} leaves {0, 4, 1, 3} and {4, 10, 3, 5}.
            // The loop goes on, so an overlapping segment that also contains t is split as well.
            m_segments[i] = Segment{s.t0, t, s.k0, value};
            ++i; // the new segment starts at t, so it cannot contain t again
        }
    }
    // Also reached when no segment strictly contains t, as for a time on an existing key; the keys
    // are then unchanged.
    return 0;
}

template <typename T>
std::int32_t CKTimeLineSlice<T>::insertKeys(const std::vector<std::pair<float, T>>& keys) {
    if (IsEffectSlice())
        return -1;
    // What insertKey would keep: keys inside the range (a NaN time splits nothing), the first of
    // each time, in time order.
    std::vector<std::pair<float, T>> cuts;
    cuts.reserve(keys.size());
    for (const auto& key : keys) {
        // NaN passes both range comparisons, so it needs its own test; it would also break the
        // ordering that the sort depends on.
        if (!(key.first < m_startTime || key.first > m_endTime) && !std::isnan(key.first))
            cuts.push_back(key);
    }
    const auto byTime = [](const std::pair<float, T>& a, const std::pair<float, T>& b) {
        return a.first < b.first;
    };
    // The sort must be stable: among equal times the key given first stays in front, and unique
    // keeps that one.
    std::stable_sort(cuts.begin(), cuts.end(), byTime);
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               cuts.end());
    if (cuts.empty())
        return 0;
    // Each segment is cut at the key times strictly inside it, wherever it lies in the array;
    // the pieces take its place.
    CKArray<Segment> result;
    for (std::int32_t i = 0; i < m_segments.GetCount(); ++i) {
        const Segment s = m_segments[i];
        // upper_bound skips cuts at t0 and lower_bound stops before t1: for a segment from 0 to 10
        // and cuts at 0, 4 and 10 only 4 remains. The T{} is a filler that byTime does not
        // compare.
        auto first = std::upper_bound(cuts.begin(), cuts.end(), std::make_pair(s.t0, T{}), byTime);
        auto last = std::lower_bound(first, cuts.end(), std::make_pair(s.t1, T{}), byTime);
        // A segment of zero or negative length contains no time strictly, so it is copied whole.
        if (!(s.t0 < s.t1))
            first = last = cuts.end();
        float t0 = s.t0;
        T k0 = s.k0;
        for (auto cut = first; cut < last; ++cut) {
            // Cuts (4, 3) and (6, 2) turn {0, 10, 1, 5} into {0, 4, 1, 3}, {4, 6, 3, 2} and {6,
            // 10, 2, 5}. The pieces collect in a separate array, so a failed append leaves
            // m_segments as it was.
            if (!result.Append(Segment{t0, cut->first, k0, cut->second}))
                return 0;
            t0 = cut->first;
            k0 = cut->second;
        }
        if (!result.Append(Segment{t0, s.t1, k0, s.k1}))
            return 0;
    }
    m_segments = std::move(result);
    return 0;
}

template <typename T>
float CKTimeLineSlice<T>::valueAt(float t) {
    // Outside the range the answer is 0, even in the linear and cosine modes, which hold a key
    // there when they are applied.
    if (IsEffectSlice() || t < m_startTime || t > m_endTime)
        return 0.0f;
    if (m_mode < kSliceModeStep || m_mode > kSliceModeCatmullRom)
        return t;
    // Starts as t because a mode may write nothing, for instance when there are no segments. An
    // int slice then answers with t truncated, 2 for 2.7.
    T value = fromFloat<T>(t);
    // This moves m_searchPosition as well; the next search walks back or forward from there.
    modeInto(t, &value);
    return static_cast<float>(value);
}

// The member bodies are in this source file and the header declares these instantiations extern,
// so another value type needs a line in both places.
template class CKTimeLineSlice<float>;
template class CKTimeLineSlice<std::int32_t>;

namespace {

template <typename T>
KResult initSlice(T* target, CKTimeLineSlice<T>* slice, sSliceList* list, float start, float end,
                  T k0, T k1, std::int32_t mode) {
    slice->m_target = target;
    slice->m_startTime = start;
    slice->m_endTime = end;
    // A time of -1 stands for unset; the slice then starts without segments.
    if (start != -1.0f && end != -1.0f)
        slice->AppendSegment(sSliceSegment<T>{start, end, k0, k1});
    slice->m_mode = mode;
    if (list != nullptr) {
        list->AppendSlice(slice);
        slice->m_list = list;
        // A null effect is what makes IsEffectSlice false, and insertKey, insertKeys and valueAt
        // all depend on that. Without a list the field is left alone.
        slice->m_effect = nullptr;
    }
    return S_OK;
}

} // namespace

KResult initValueSlice(float* target, CKTimeLineSlice<float>* slice, sSliceList* list, float start,
                       float end, float k0, float k1, std::int32_t mode) {
    return initSlice(target, slice, list, start, end, k0, k1, mode);
}

KResult initValueSlice(std::int32_t* target, CKTimeLineSlice<std::int32_t>* slice, sSliceList* list,
                       float start, float end, std::int32_t k0, std::int32_t k1) {
    return initSlice(target, slice, list, start, end, k0, k1, kSliceModeCosine);
}
