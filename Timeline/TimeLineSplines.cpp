/*
 * Keeps the set of splines shown in the timeline view in step with the slice list. A shown spline
 * stores only the index of its slice, plus copies of the slice's colour, enabled state and keys.
 * Adding or removing splines therefore ends in rebuildSplinePoints, which refreshes these copies
 * from the slices. Enabling and disabling write to the slice and to its shown copy directly.
 */
#include "Timeline/TimeLineSplines.h"

#include "Timeline/CKTimeLineSlice.h"

#include <algorithm>

namespace {

bool validIndex(const sSliceList* list, std::int32_t index) {
    return list != nullptr && index >= 0 && index < list->SliceCount();
}

// Leaves the key points empty; callers run rebuildSplinePoints afterwards. Nothing checks whether
// the slice is already shown.
bool appendShown(TimeLineSplines* splines, const CKTimeLineSliceBase* slice, std::int32_t index) {
    sTimeLineSpline* shown = splines->InsertAt(splines->GetCount(), 1);
    if (shown == nullptr)
        return false;
    shown->sliceIndex = index;
    std::copy(slice->m_colour, slice->m_colour + 4, shown->colour);
    shown->enabled = slice->m_enabled;
    return true;
}

// -1 can mean either that the index has no slice or that the slice belongs to no set;
// removeSplineSet has to tell the two apart.
std::int32_t shownSplineSet(const sTimeLineSpline& spline, const sSliceList* list) {
    const CKTimeLineSliceBase* slice = shownSplineSlice(spline, list);
    return slice != nullptr ? slice->m_splineSet : -1;
}

// Turns n segments into n + 1 keys: the start of each, then the end of the last. Segments {0, 4,
// 0, 7} and {4, 10, 7, 0} give (0, 0), (4, 7) and (10, 0). Keys are appended, so the array must be
// emptied beforehand.
template <typename T>
void copyKeys(const CKTimeLineSlice<T>& slice, CKArray<sKeyPoint>* keys) {
    const std::int32_t n = slice.SegmentCount();
    // Without this return, the last segment would be looked up at index -1.
    if (n == 0)
        return;
    keys->Reserve(n + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        const auto& s = slice.SegmentAt(i);
        if (sKeyPoint* key = keys->InsertAt(keys->GetCount(), 1))
            *key = sKeyPoint{s.t0, static_cast<float>(s.k0)};
    }
    const auto& last = slice.SegmentAt(n - 1);
    if (sKeyPoint* key = keys->InsertAt(keys->GetCount(), 1))
        *key = sKeyPoint{last.t1, static_cast<float>(last.k1)};
}

// Goes through the shown splines and not the list, so slices of the set that are not shown keep
// their state. Fails when no shown spline belongs to the set.
KResult setSetEnabled(TimeLineSplines* splines, sSliceList* list, std::int32_t set, bool enabled) {
    bool matched = false;
    for (std::int32_t i = 0; i < splines->GetCount(); ++i) {
        sTimeLineSpline& shown = (*splines)[i];
        CKTimeLineSliceBase* slice = shownSplineSlice(shown, list);
        if (slice != nullptr && slice->m_splineSet == set) {
            slice->m_enabled = enabled;
            shown.enabled = enabled;
            matched = true;
        }
    }
    return matched ? S_OK : E_FAIL;
}

// Works on any slice in the list, shown or not; a shown copy is updated only if there is one.
KResult setSliceEnabled(TimeLineSplines* splines, sSliceList* list, std::int32_t index,
                        bool enabled) {
    if (!validIndex(list, index))
        return E_FAIL;
    list->SliceAt(index)->m_enabled = enabled;
    for (std::int32_t i = 0; i < splines->GetCount(); ++i) {
        if ((*splines)[i].sliceIndex == index) {
            (*splines)[i].enabled = enabled;
            break;
        }
    }
    return S_OK;
}

} // namespace

// Looks the index up afresh on each use, because the list can shrink while a spline is shown.
// Callers must handle null.
CKTimeLineSliceBase* shownSplineSlice(const sTimeLineSpline& spline, const sSliceList* list) {
    return validIndex(list, spline.sliceIndex) ? list->SliceAt(spline.sliceIndex) : nullptr;
}

// Groups appear in the order in which their first slice stands in the list. Set numbers 3, -1, 0,
// 3 give two groups: set 3 with slices 0 and 3, then set 0 with slice 2.
std::int32_t groupSplineSets(const sSliceList* list, CKArray<sSplineSetGroup>* out) {
    out->RemoveAll();
    if (list == nullptr)
        return 0;
    for (std::int32_t i = 0; i < list->SliceCount(); ++i) {
        const std::int32_t set = list->SliceAt(i)->m_splineSet;
        if (set < 0)
            continue;
        // Searched anew for each slice, so no pointer into the array is kept across an insertion
        // that may move its elements.
        sSplineSetGroup* group = nullptr;
        for (std::int32_t g = 0; g < out->GetCount() && group == nullptr; ++g) {
            if ((*out)[g].splineSet == set)
                group = &(*out)[g];
        }
        if (group == nullptr) {
            group = out->InsertAt(out->GetCount(), 1);
            if (group == nullptr)
                break;
            group->splineSet = set;
        }
        if (std::int32_t* slot = group->sliceIndices.InsertAt(group->sliceIndices.GetCount(), 1))
            *slot = i;
    }
    return out->GetCount();
}

void clearSplines(TimeLineSplines* splines) {
    splines->RemoveAll();
}

// Here n is a position among the groups, not a set number: if the first group found is set 3, n =
// 0 shows set 3. removeSplineSet and the enable functions take the set number itself.
KResult addSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t n) {
    CKArray<sSplineSetGroup> groups;
    const std::int32_t count = groupSplineSets(list, &groups);
    // A negative number names no set either.
    if (n < 0 || n >= count)
        return E_FAIL;
    const sSplineSetGroup& group = groups[n];
    for (std::int32_t i = 0; i < group.sliceIndices.GetCount(); ++i) {
        const std::int32_t index = group.sliceIndices[i];
        appendShown(splines, list->SliceAt(index), index);
    }
    rebuildSplinePoints(splines, list);
    return S_OK;
}

KResult addSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index) {
    if (!validIndex(list, index))
        return E_FAIL;
    const CKTimeLineSliceBase* slice = list->SliceAt(index);
    // A slice of another kind counts as success, although nothing is added.
    if (!slice->IsCameraSpline())
        return S_OK;
    appendShown(splines, slice, index);
    rebuildSplinePoints(splines, list);
    return S_OK;
}

// Runs backwards because each removal shifts the later entries down.
KResult removeSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set) {
    bool removed = false;
    for (std::int32_t i = splines->GetCount() - 1; i >= 0; --i) {
        // The null test matters for set -1, which would otherwise also match splines whose index
        // no longer has a slice.
        if (shownSplineSlice((*splines)[i], list) != nullptr &&
            shownSplineSet((*splines)[i], list) == set) {
            splines->RemoveAt(i);
            removed = true;
        }
    }
    rebuildSplinePoints(splines, list);
    return removed ? S_OK : E_FAIL;
}

// Compares the stored index only, so a spline whose slice is gone can still be removed. Only the
// first match goes, and the loop ends there, so the shifted entries do no harm.
KResult removeSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index) {
    for (std::int32_t i = 0; i < splines->GetCount(); ++i) {
        if ((*splines)[i].sliceIndex == index) {
            splines->RemoveAt(i);
            rebuildSplinePoints(splines, list);
            return S_OK;
        }
    }
    return E_FAIL;
}

KResult enableSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set) {
    return setSetEnabled(splines, list, set, true);
}

KResult disableSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set) {
    return setSetEnabled(splines, list, set, false);
}

KResult enableSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index) {
    return setSliceEnabled(splines, list, index, true);
}

KResult disableSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index) {
    return setSliceEnabled(splines, list, index, false);
}

// Refreshes every shown spline, not just a changed one, and must run again after slice keys change
// for the view to show them.
void rebuildSplinePoints(TimeLineSplines* splines, sSliceList* list) {
    for (std::int32_t i = 0; i < splines->GetCount(); ++i) {
        sTimeLineSpline& shown = (*splines)[i];
        // Emptied before the slice is looked up, so a spline without a slice ends up with no
        // points but keeps its last colour and enabled state.
        shown.keyPoints.RemoveAll();
        const CKTimeLineSliceBase* slice = shownSplineSlice(shown, list);
        if (slice == nullptr)
            continue;
        // The keys live in the typed class, so the value type has to be found first; a slice of
        // neither type shows no points.
        if (const auto* f = dynamic_cast<const CKTimeLineSlice<float>*>(slice))
            copyKeys(*f, &shown.keyPoints);
        else if (const auto* n = dynamic_cast<const CKTimeLineSlice<std::int32_t>*>(slice))
            copyKeys(*n, &shown.keyPoints);
        std::copy(slice->m_colour, slice->m_colour + 4, shown.colour);
        shown.enabled = slice->m_enabled;
    }
}
