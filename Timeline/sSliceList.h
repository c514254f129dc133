#pragma once
// The sequence: every slice in the order it was appended. The list owns its slices and its text
// entries. Applying it writes every value slice's variable; collecting it yields the effect
// objects whose slices cover a time.
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Timeline/CKTimeLineSliceBase.h"
#include "Timeline/sTextSpan.h"

#include <cstdint>

struct sSliceList {
    sSliceList() = default;
    sSliceList(const sSliceList&) = delete;
    sSliceList& operator=(const sSliceList&) = delete;
    ~sSliceList();

    std::int32_t SliceCount() const { return slices.GetCount(); }
    CKTimeLineSliceBase* SliceAt(std::int32_t i) const { return slices[i]; }
    // Appends a slice the list then owns; false (the slice not taken) when the list cannot grow.
    bool AppendSlice(CKTimeLineSliceBase* slice);
    // Deletes the slice at i; the later slices move down by one.
    void RemoveSliceAt(std::int32_t i);
    // Deletes every slice and text entry.
    void Clear();

    CKArray<CKTimeLineSliceBase*> slices;
    CKArray<sTextSpan*> textEntries;
};

// Writes every enabled value slice's value for t into its variable, in list order.
void applySlices(sSliceList* list, float t);
// Fills `out` with the effect objects of the enabled effect slices that cover t (both ends
// included), in list order; returns their number.
std::int32_t collectActiveEffects(CKArray<CKFx*>* out, sSliceList* list, float t);
// How long, in seconds, the enabled effect slices of `object` have kept it on between the
// production's start (0) and t: the length of the union of their ranges cut at 0 and t. Slices
// that overlap count once.
double activeTimeOf(const sSliceList* list, const CKFx* object, float t);
// Appends an effect slice keeping `object` on from start to end.
KResult addEffectSlice(sSliceList* list, CKFx* object, float start, float end);

// Appends a text span showing text `textIndex` of a text writer from start to end (seconds).
// E_POINTER without a list, E_OUTOFMEMORY when the span cannot be added (the list is unchanged).
KResult addTextSpan(sSliceList* list, std::int32_t textIndex, float start, float end);
// Fills `out` with the text spans that cover t (both ends included), in list order; returns
// their number. Like collectActiveEffects, `out` keeps its block from frame to frame.
std::int32_t collectActiveTextSpans(CKArray<sTextSpan*>* out, sSliceList* list, float t);
