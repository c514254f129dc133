#pragma once
// The model of the timeline view: which splines it shows, copied from the slices they stand
// for, and the spline sets of the slice list. The timeline object keeps the shown splines and
// the slice list; these operations work on them.
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Timeline/sSliceList.h"
#include "Timeline/sTimeLineSpline.h"

#include <cstdint>

using TimeLineSplines = CKArray<sTimeLineSpline>;

// Lists the spline sets of the list, ordered by the first appearance of their number; returns
// their number.
std::int32_t groupSplineSets(const sSliceList* list, CKArray<sSplineSetGroup>* out);

void clearSplines(TimeLineSplines* splines);
// Shows the n-th spline set; E_FAIL when there is no such set.
KResult addSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t n);
// Shows the slice at index when it is a camera spline (0 without showing anything when it is
// not); E_FAIL for an index outside the list.
KResult addSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index);
KResult removeSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set);
KResult removeSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index);
KResult enableSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set);
KResult disableSplineSet(TimeLineSplines* splines, sSliceList* list, std::int32_t set);
KResult enableSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index);
KResult disableSpline(TimeLineSplines* splines, sSliceList* list, std::int32_t index);
// Refreshes every shown spline's key points, colour and enabled flag from its slice.
void rebuildSplinePoints(TimeLineSplines* splines, sSliceList* list);

// The slice a shown spline stands for, or null when its index lies outside the list.
CKTimeLineSliceBase* shownSplineSlice(const sTimeLineSpline& spline, const sSliceList* list);
