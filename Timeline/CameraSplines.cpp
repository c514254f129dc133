/*
 * Creates, saves and reloads the curves that move the camera. A new spline gets one flat segment
 * and the camera field that its kind flags name. Saving writes the list's camera slices as
 * consecutive records; loading decodes the whole file into records first and then exchanges the
 * old slices for new ones. The kind flags tie these steps together: they mark which slices to save
 * or remove, and they let a loaded slice find its target again, since the file holds no pointers.
 */
#include "Timeline/CameraSplines.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Timeline/BinaryFile.h"
#include "Timeline/CKByteReader.h"
#include "Timeline/CKByteWriter.h"
#include "Timeline/KeyPointFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

// Each entry joins a group bit, which IsCameraSpline tests, with an axis bit, which
// cameraSplineTarget tests; ry, for example, is 0x01 | 0x04 = 0x05. Each position colour is its
// rotation counterpart at half brightness.
const sCameraSplineKind kCameraSplineKinds[6] = {
    {kSplineRotation | kSplineRotationX, u"rx", {0.0f, 1.0f, 1.0f, 1.0f}},
    {kSplineRotation | kSplineRotationY, u"ry", {0.0f, 1.0f, 0.0f, 1.0f}},
    {kSplineRotation | kSplineRotationZ, u"rz", {1.0f, 1.0f, 0.0f, 1.0f}},
    {kSplinePosition | kSplinePositionX, u"x", {0.0f, 0.5f, 0.5f, 1.0f}},
    {kSplinePosition | kSplinePositionY, u"y", {0.0f, 0.5f, 0.0f, 1.0f}},
    {kSplinePosition | kSplinePositionZ, u"z", {0.5f, 0.5f, 0.0f, 1.0f}},
};

namespace {

// A record holds its fixed fields (41 bytes) and then 16 bytes per segment.
constexpr std::size_t kRecordFixedBytes = 41;
// The 41 bytes are flags 4, mode 4, start and end 8, colour 16, enabled 1, set number 4 and
// segment count 4. A segment is four floats. Both sizes must follow any change to the layout in
// encodeCameraSplines.
constexpr std::size_t kSegmentBytes = 16;

// A NaN or an infinity in a spline makes the camera NaN for the rest of the run.
bool allFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

// The result points into the constant table, so it stays valid and must not be deleted.
const sCameraSplineKind* findCameraSplineKind(const CKWString& consoleName) {
    for (const sCameraSplineKind& kind : kCameraSplineKinds) {
        if (consoleName == kind.consoleName)
            return &kind;
    }
    return nullptr;
}

// Looks at the axis bits alone: 0x20 without the group bit still picks positionX, while 0x10 by
// itself gives null.
float* cameraSplineTarget(const sCameraTargets& targets, std::int32_t kindFlags) {
    if (kindFlags & kSplinePositionX)
        return targets.positionX;
    if (kindFlags & kSplinePositionY)
        return targets.positionY;
    if (kindFlags & kSplinePositionZ)
        return targets.positionZ;
    if (kindFlags & kSplineRotationX)
        return targets.rotationX;
    if (kindFlags & kSplineRotationY)
        return targets.rotationY;
    if (kindFlags & kSplineRotationZ)
        return targets.rotationZ;
    return nullptr;
}

std::int32_t nextSplineSetNumber(const sSliceList* list) {
    // Starting from -1 gives 0 for an empty list and for one that holds only single splines, whose
    // number is -1. Gaps are not filled: sets 0 and 2 lead to 3.
    std::int32_t highest = -1;
    for (std::int32_t i = 0; i < list->SliceCount(); ++i)
        highest = std::max(highest, list->SliceAt(i)->m_splineSet);
    // The set numbers come from files too; a list already at the top of the range gets no
    // wrapped-around number.
    return highest == INT32_MAX ? INT32_MAX : highest + 1;
}

CKTimeLineSlice<float>* createCameraSpline(sSliceList* list, const sCameraSplineKind& kind,
                                           const sCameraTargets& targets, float length,
                                           std::int32_t splineSet) {
    auto* slice = new CKTimeLineSlice<float>();
    // The target comes straight from the kind, because the slice's own flags are set further down.
    // A length of -1 would leave the spline without a segment.
    initValueSlice(cameraSplineTarget(targets, kind.kindFlags), slice, list, 0.0f, length, 0.0f,
                   0.0f, kSliceModeCatmullRom);
    std::copy(kind.colour, kind.colour + 4, slice->m_colour);
    slice->m_kindFlags = kind.kindFlags;
    slice->m_splineSet = splineSet;
    // The list destroys its slices, so the caller may edit the returned one but must not delete
    // it.
    return slice;
}

std::int32_t createCameraSplineSet(sSliceList* list, const sCameraTargets& targets, float length) {
    // Taken once before the loop: asked again after each append, it would give every spline a
    // number of its own.
    const std::int32_t set = nextSplineSetNumber(list);
    for (const sCameraSplineKind& kind : kCameraSplineKinds)
        createCameraSpline(list, kind, targets, length, set);
    return set;
}

std::vector<std::uint8_t> encodeCameraSplines(const sSliceList* list) {
    std::vector<const CKTimeLineSlice<float>*> splines;
    for (std::int32_t i = 0; i < list->SliceCount(); ++i) {
        // The cast gives null for int slices, so these are left out even if their flags carry a
        // camera bit. The splines are gathered first because their count precedes the records.
        const auto* slice = dynamic_cast<const CKTimeLineSlice<float>*>(list->SliceAt(i));
        if (slice != nullptr && slice->IsCameraSpline())
            splines.push_back(slice);
    }
    std::vector<std::uint8_t> bytes;
    CKByteWriter out(&bytes);
    out.Int32(static_cast<std::int32_t>(splines.size()));
    for (const CKTimeLineSlice<float>* slice : splines) {
        // The order and width of these fields must match the reads in decodeCameraSplines.
        out.Int32(slice->m_kindFlags);
        out.Int32(slice->m_mode);
        out.Float(slice->m_startTime);
        out.Float(slice->m_endTime);
        for (float c : slice->m_colour)
            out.Float(c);
        out.Byte(slice->m_enabled ? 1 : 0);
        out.Int32(slice->m_splineSet);
        out.Int32(slice->SegmentCount());
        for (std::int32_t s = 0; s < slice->SegmentCount(); ++s) {
            const sSliceSegment<float>& segment = slice->SegmentAt(s);
            out.Float(segment.t0);
            out.Float(segment.t1);
            out.Float(segment.k0);
            out.Float(segment.k1);
        }
    }
    return bytes;
}

bool decodeCameraSplines(const std::uint8_t* data, std::size_t size,
                         std::vector<sCameraSplineRecord>* records) {
    // After a failure this may hold the records read up to that point, so callers use it only when
    // the result is true.
    records->clear();
    CKByteReader in(data, size);
    std::int32_t count = 0;
    if (!in.Int32(&count) || count < 0)
        return false;
    // Every record takes at least its fixed part, so a count the rest cannot hold is refused
    // before anything is reserved for it.
    if (static_cast<std::size_t>(count) > in.Remaining() / kRecordFixedBytes)
        return false;
    records->reserve(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) {
        sCameraSplineRecord record{};
        std::uint8_t enabled = 0;
        std::int32_t segmentCount = 0;
        // The && chain stops at the first failed read, and ok carries that through the colour
        // loop.
        bool ok = in.Int32(&record.kindFlags) && in.Int32(&record.mode) &&
                  in.Float(&record.startTime) && in.Float(&record.endTime);
        for (float& c : record.colour)
            ok = ok && in.Float(&c);
        ok = ok && in.Byte(&enabled) && in.Int32(&record.splineSet) && in.Int32(&segmentCount);
        // Checked before the resize, so a damaged count cannot ask for more memory than the data
        // justifies. With 40 bytes left, at most 2 segments are accepted.
        if (!ok || segmentCount < 0 ||
            static_cast<std::size_t>(segmentCount) > in.Remaining() / kSegmentBytes)
            return false;
        record.enabled = enabled != 0;
        record.segments.resize(static_cast<std::size_t>(segmentCount));
        for (sSliceSegment<float>& segment : record.segments) {
            // These results need no test: the count check above has shown that the bytes are
            // there.
            in.Float(&segment.t0);
            in.Float(&segment.t1);
            in.Float(&segment.k0);
            in.Float(&segment.k1);
            if (!allFinite({segment.t0, segment.t1, segment.k0, segment.k1}))
                return false;
        }
        if (!allFinite({record.startTime, record.endTime, record.colour[0], record.colour[1],
                        record.colour[2], record.colour[3]}))
            return false;
        records->push_back(std::move(record));
    }
    // Bytes after the last record are not looked at, whereas isKeyPointFile insists that none are
    // left.
    return true;
}

void replaceCameraSplines(sSliceList* list, const std::vector<sCameraSplineRecord>& records,
                          const sCameraTargets& targets) {
    // Goes from the back so that a removal does not shift the slices still to be visited.
    for (std::int32_t i = list->SliceCount() - 1; i >= 0; --i) {
        if (list->SliceAt(i)->IsCameraSpline())
            list->RemoveSliceAt(i);
    }
    for (const sCameraSplineRecord& record : records) {
        auto* slice = new CKTimeLineSlice<float>();
        slice->m_kindFlags = record.kindFlags;
        slice->m_mode = record.mode;
        std::copy(record.colour, record.colour + 4, slice->m_colour);
        slice->m_enabled = record.enabled;
        slice->m_splineSet = record.splineSet;
        // The stored start and end are not used: the slice spans its segments.
        float start = 10000.0f;
        // Segments 2 to 5 and 5 to 9 give a range of 2 to 9. A record without segments keeps 10000
        // and 0, a range that contains no time, so insertKey answers -2 and valueAt 0 for it.
        float end = 0.0f;
        slice->m_segments.Reserve(static_cast<std::int32_t>(record.segments.size()));
        for (const sSliceSegment<float>& segment : record.segments) {
            slice->AppendSegment(segment);
            start = std::min(start, segment.t0);
            end = std::max(end, segment.t1);
        }
        slice->m_startTime = start;
        slice->m_endTime = end;
        // Chosen afresh from the flags, so the splines drive the camera fields passed in now. It
        // is null when the flags name no axis, and the slice then writes nothing.
        slice->m_target = cameraSplineTarget(targets, record.kindFlags);
        slice->m_list = list;
        // A slice the list did not take still belongs to this function, so it is freed here.
        if (!list->AppendSlice(slice))
            delete slice;
    }
}

KResult saveCameraSplines(const sSliceList* list, const CKWString& fileName) {
    return WriteBinaryFile(ResolveMediaPath(fileName), encodeCameraSplines(list)) ? S_OK : E_FAIL;
}

KResult loadCameraSplineFile(sSliceList* list, const CKWString& fileName,
                             const sCameraTargets& targets, CKWString* reason) {
    std::vector<std::uint8_t> bytes;
    std::vector<sCameraSplineRecord> records;
    // Cleared first because successful library calls do not reset errno; an older error would
    // otherwise be reported as the cause.
    errno = 0;
    const bool read = ReadBinaryFile(ResolveMediaPath(fileName), &bytes);
    // Kept at once, since the logging and string work below may change errno.
    const int error = errno;
    // The old path is only removed once the whole new file is known to be readable.
    if (!read || !decodeCameraSplines(bytes.data(), bytes.size(), &records)) {
        KVT_LOG_ERROR(u"CKFxTimeLine::loadCameraSplines",
                      u"Couldn't load camera splines from file: " + fileName);
        // Tells an unreadable file from one with the wrong contents. An error of 0 means that no
        // system cause was recorded, so a general text is used.
        if (reason != nullptr && !read) {
            *reason =
                CKWString::FromUtf8(error != 0 ? std::strerror(error) : "it could not be read");
        } else if (reason != nullptr) {
            // The editor's F6 file has the same name in the working folder.
            *reason = isKeyPointFile(bytes) ? CKWString(u"it is a key point file (F9 reads it)")
                                            : CKWString(u"not a whole camera spline file");
        }
        return E_FAIL;
    }
    // Reached only with a complete set of records, which is why a failed load leaves the list as
    // it was.
    replaceCameraSplines(list, records, targets);
    return S_OK;
}
