#pragma once
// The timeline view's key point file: the shown splines' key points with their slices' kind
// flags, saved and restored by the editor's keys.
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"
#include "Timeline/TimeLineSplines.h"

#include <cstdint>
#include <vector>

// The file the editor always uses, in the working folder.
inline constexpr const char16_t* kKeyPointFileName = u"camera.dat";

// The file's bytes for the shown splines, each with its slice's kind flags (0 for a shown spline
// whose slice index no longer lies inside the list).
std::vector<std::uint8_t> encodeKeyPoints(const TimeLineSplines* splines, const sSliceList* list);
// Writes the shown splines' key points. E_FAIL when the file cannot be written.
KResult saveKeyPoints(const TimeLineSplines* splines, const sSliceList* list,
                      const CKWString& fileName);
// Replaces the shown splines by the file's entries, each matched to the first slice of its kind
// flags (entries matching none are dropped), and inserts their points as keys into those slices.
// A file that cannot be opened, is truncated, holds an impossible count or a time or value that is
// not a finite number changes nothing and gives E_FAIL.
KResult loadKeyPoints(TimeLineSplines* splines, sSliceList* list, const CKWString& fileName);
// Whether the bytes are a whole key point file, nothing missing and nothing left over.
bool isKeyPointFile(const std::vector<std::uint8_t>& bytes);

// What the editor's keys did, as a line for the author: what was written or read, or why not.
struct sKeyPointAnswer {
    KResult result;
    CKWString line;
};
sKeyPointAnswer saveKeyPointsAnswered(const TimeLineSplines* splines, const sSliceList* list,
                                      const CKWString& fileName);
sKeyPointAnswer loadKeyPointsAnswered(TimeLineSplines* splines, sSliceList* list,
                                      const CKWString& fileName);
// The same for the bytes of a key point file.
KResult loadKeyPointBytes(TimeLineSplines* splines, sSliceList* list,
                          const std::vector<std::uint8_t>& bytes);
