#pragma once
// Camera splines: float value slices in Catmull-Rom mode, each driving one axis of the camera's
// position or rotation, marked by kind flags; six of them with one set number form a spline set.
// Also the camera spline file (the console's "timeline save/load").
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/sSliceList.h"

#include <cstdint>
#include <vector>

enum : std::int32_t {
    kSplineRotation = 0x01,
    kSplineRotationX = 0x02,
    kSplineRotationY = 0x04,
    kSplineRotationZ = 0x08,
    kSplinePosition = 0x10,
    kSplinePositionX = 0x20,
    kSplinePositionY = 0x40,
    kSplinePositionZ = 0x80,
};

struct sCameraSplineKind {
    std::int32_t kindFlags;
    const char16_t* consoleName;
    float colour[4];
};

// The six kinds in the order a spline set is created: rx, ry, rz, x, y, z.
extern const sCameraSplineKind kCameraSplineKinds[6];
// The kind named by a console word (x, y, z, rx, ry, rz), or null.
const sCameraSplineKind* findCameraSplineKind(const CKWString& consoleName);

// The camera fields camera splines drive; any may be null (a spline then has no target).
struct sCameraTargets {
    float* positionX = nullptr;
    float* positionY = nullptr;
    float* positionZ = nullptr;
    float* rotationX = nullptr;
    float* rotationY = nullptr;
    float* rotationZ = nullptr;
};

// The field for a spline of these kind flags, chosen by the first bit set in the order position
// x, y, z, rotation x, y, z; null when none of them is set.
float* cameraSplineTarget(const sCameraTargets& targets, std::int32_t kindFlags);

// One more than the highest spline set number in the list (0 for the first set).
std::int32_t nextSplineSetNumber(const sSliceList* list);
// Appends a new camera spline of the kind: from 0 to `length` seconds, one segment 0 -> 0,
// Catmull-Rom, the kind's colour and flags, the given set number (-1 for a single spline).
CKTimeLineSlice<float>* createCameraSpline(sSliceList* list, const sCameraSplineKind& kind,
                                           const sCameraTargets& targets, float length,
                                           std::int32_t splineSet);
// Appends the six splines of a new set; returns its number.
std::int32_t createCameraSplineSet(sSliceList* list, const sCameraTargets& targets, float length);

// One record of a camera spline file as stored.
struct sCameraSplineRecord {
    std::int32_t kindFlags;
    std::int32_t mode;
    float startTime;
    float endTime;
    float colour[4];
    bool enabled;
    std::int32_t splineSet;
    std::vector<sSliceSegment<float>> segments;
};

// The file's bytes for every camera spline of the list, in list order.
std::vector<std::uint8_t> encodeCameraSplines(const sSliceList* list);
// Parses a whole file; false when the data is truncated, a count is impossible or a float is not
// a finite number.
bool decodeCameraSplines(const std::uint8_t* data, std::size_t size,
                         std::vector<sCameraSplineRecord>* records);
// Replaces the camera splines of the list by the records (appended at the end).
void replaceCameraSplines(sSliceList* list, const std::vector<sCameraSplineRecord>& records,
                          const sCameraTargets& targets);

// Writes the camera spline file. E_FAIL when it cannot be written.
KResult saveCameraSplines(const sSliceList* list, const CKWString& fileName);
// Reads a camera spline file and replaces the list's camera splines by its records. A file that
// cannot be opened or does not hold a whole valid file is logged and leaves the list unchanged,
// with E_FAIL; `reason`, when given, then says why for the author.
KResult loadCameraSplineFile(sSliceList* list, const CKWString& fileName,
                             const sCameraTargets& targets, CKWString* reason = nullptr);
