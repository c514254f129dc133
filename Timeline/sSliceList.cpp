/*
 * Keeps the slices and text entries of a sequence and answers what is on at a time t. Both arrays
 * hold owning pointers: adding an entry first opens a slot at the end and then fills it, and if no
 * slot can be opened, the add functions here delete the entry they made. The per-time functions
 * walk an array from front to back; the collecting ones hand out plain pointers that the receiver
 * must not delete.
 */
#include "Timeline/sSliceList.h"

#include "Timeline/CKTimeLineSlice.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

sSliceList::~sSliceList() {
    Clear();
}

bool sSliceList::AppendSlice(CKTimeLineSliceBase* slice) {
    CKTimeLineSliceBase** slot = slices.InsertAt(slices.GetCount(), 1);
    if (slot == nullptr)
        return false;
    *slot = slice;
    return true;
}

void sSliceList::RemoveSliceAt(std::int32_t i) {
    // The array holds bare pointers, so the slice has to be deleted while its slot can still be
    // read.
    delete slices[i];
    slices.RemoveAt(i);
}

void sSliceList::Clear() {
    for (std::int32_t i = 0; i < slices.GetCount(); ++i) {
        delete slices[i];
        slices[i] = nullptr;
    }
    for (std::int32_t i = 0; i < textEntries.GetCount(); ++i) {
        delete textEntries[i];
        textEntries[i] = nullptr;
    }
    slices.RemoveAll();
    textEntries.RemoveAll();
}

void applySlices(sSliceList* list, float t) {
    if (list == nullptr)
        return;
    const std::int32_t count = list->slices.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        CKTimeLineSliceBase* slice = list->slices[i];
        // Effect slices are left to collectActiveEffects; only value slices are applied here.
        if (!slice->m_enabled || slice->IsEffectSlice())
            continue;
        // Slices without a target write nothing in any mode.
        slice->ApplyMode(t);
    }
}

std::int32_t collectActiveEffects(CKArray<CKFx*>* out, sSliceList* list, float t) {
    // Emptied without giving back the block, so that a frame allocates only when more effects
    // are active than ever before.
    while (out->GetCount() > 0)
        out->RemoveAt(out->GetCount() - 1);
    if (list == nullptr)
        return 0;
    const std::int32_t count = list->slices.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const CKTimeLineSliceBase* slice = list->slices[i];
        // An object is listed once per covering slice: with slices 0 to 5 and 5 to 8 on one
        // object, t = 5 yields it twice.
        if (slice->m_startTime <= t && t <= slice->m_endTime && slice->m_enabled &&
            slice->m_effect != nullptr) {
            CKFx** slot = out->InsertAt(out->GetCount(), 1);
            if (slot != nullptr)
                *slot = slice->m_effect;
        }
    }
    return out->GetCount();
}

double activeTimeOf(const sSliceList* list, const CKFx* object, float t) {
    // Written as a negation so that a NaN time also gives 0.
    if (list == nullptr || object == nullptr || !(t > 0.0f))
        return 0.0;
    std::vector<std::pair<double, double>> ranges;
    const std::int32_t count = list->slices.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const CKTimeLineSliceBase* slice = list->slices[i];
        if (slice->m_effect != object || !slice->m_enabled)
            continue;
        const double start = std::max(0.0, static_cast<double>(slice->m_startTime));
        const double end = std::min(static_cast<double>(t), static_cast<double>(slice->m_endTime));
        // Drops slices that start at or after t, end by 0 or have no length.
        if (start < end)
            ranges.emplace_back(start, end);
    }
    // Ordering by start lets the single mark coveredTo stand for everything counted so far.
    std::sort(ranges.begin(), ranges.end());
    double total = 0.0;
    double coveredTo = 0.0;
    for (const auto& [start, end] : ranges) {
        // Only the part beyond coveredTo counts: 1 to 4, 2 to 3 and 3 to 6 add 3, 0 and 2, giving
        // 5.
        const double from = std::max(start, coveredTo);
        if (end > from) {
            total += end - from;
            coveredTo = end;
        }
    }
    return total;
}

KResult addEffectSlice(sSliceList* list, CKFx* object, float start, float end) {
    auto* slice = new CKTimeLineSlice<float>();
    slice->m_startTime = start;
    slice->m_endTime = end;
    slice->m_list = list;
    // The effect pointer is what makes collectActiveEffects and activeTimeOf find this slice.
    slice->m_effect = object;
    if (!list->AppendSlice(slice)) {
        delete slice;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

KResult addTextSpan(sSliceList* list, std::int32_t textIndex, float start, float end) {
    if (list == nullptr)
        return E_POINTER;
    // The non-throwing form turns a failed allocation into a result code.
    auto* span = new (std::nothrow) sTextSpan();
    if (span == nullptr)
        return E_OUTOFMEMORY;
    span->textIndex = textIndex;
    span->start = start;
    span->end = end;
    span->list = list;
    sTextSpan** slot = list->textEntries.InsertAt(list->textEntries.GetCount(), 1);
    if (slot == nullptr) {
        delete span;
        return E_OUTOFMEMORY;
    }
    *slot = span;
    return S_OK;
}

std::int32_t collectActiveTextSpans(CKArray<sTextSpan*>* out, sSliceList* list, float t) {
    // Emptied before the null check, so a missing list leaves no spans from the previous call.
    while (out->GetCount() > 0)
        out->RemoveAt(out->GetCount() - 1);
    if (list == nullptr)
        return 0;
    const std::int32_t count = list->textEntries.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        sTextSpan* span = list->textEntries[i];
        if (span->start <= t && t <= span->end) {
            sTextSpan** slot = out->InsertAt(out->GetCount(), 1);
            if (slot != nullptr)
                *slot = span;
        }
    }
    return out->GetCount();
}
