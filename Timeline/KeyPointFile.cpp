/*
 * Stores the key points of the shown splines in a file, reads them back and words the outcome for
 * the user. An entry names its slice by kind flags alone, so loading matches it to a slice in the
 * current list, rebuilds the shown splines and then cuts the collected keys into the slices. The
 * bytes are decoded completely before anything changes. The answering functions add a line of text
 * and are stricter on loading: they refuse a file with bytes left over, which may be a camera
 * spline file.
 */
#include "Timeline/KeyPointFile.h"

#include "Generic/FilePath.h"
#include "Timeline/BinaryFile.h"
#include "Timeline/CKByteReader.h"
#include "Timeline/CKByteWriter.h"
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/CameraSplines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

namespace {

// One entry of the file, held apart from the shown splines until all the bytes have been accepted.
struct sKeyPointEntry {
    std::int32_t kindFlags;
    std::vector<sKeyPoint> points;
};

// An entry starts with its flags and its point count, 4 bytes each; a point is a time and a value,
// also 4 bytes each.
constexpr std::size_t kEntryFixedBytes = 8;
constexpr std::size_t kPointBytes = 8;

// Appends to entries without clearing them, so callers pass an empty vector. leftOver is set only
// on success.
bool decodeKeyPoints(const std::vector<std::uint8_t>& bytes, std::vector<sKeyPointEntry>* entries,
                     std::size_t* leftOver = nullptr) {
    CKByteReader in(bytes.data(), bytes.size());
    std::int32_t count = 0;
    // Bounds the count before memory is reserved for it: 3 entries need at least 24 more bytes. An
    // empty file already fails at the first read.
    if (!in.Int32(&count) || count < 0 ||
        static_cast<std::size_t>(count) > in.Remaining() / kEntryFixedBytes)
        return false;
    entries->reserve(static_cast<std::size_t>(count));
    for (std::int32_t e = 0; e < count; ++e) {
        sKeyPointEntry entry{};
        std::int32_t pointCount = 0;
        // The same bound for the points, which also means that the reads below cannot run short.
        if (!in.Int32(&entry.kindFlags) || !in.Int32(&pointCount) || pointCount < 0 ||
            static_cast<std::size_t>(pointCount) > in.Remaining() / kPointBytes)
            return false;
        entry.points.resize(static_cast<std::size_t>(pointCount));
        for (sKeyPoint& point : entry.points) {
            in.Float(&point.time);
            in.Float(&point.value);
            // A camera written from a NaN or an infinity is lost for the rest of the run.
            if (!std::isfinite(point.time) || !std::isfinite(point.value))
                return false;
        }
        entries->push_back(std::move(entry));
    }
    // Left-over bytes are reported, not refused; the caller decides what they mean.
    if (leftOver != nullptr)
        *leftOver = in.Remaining();
    return true;
}

CKWString splinesText(std::int32_t count) {
    CKWString text;
    text.Format(count == 1 ? u"%d spline" : u"%d splines", count);
    return text;
}

// An error of 0 means that no call recorded a cause, so the caller's own wording is used.
CKWString systemReason(int error, const char16_t* otherwise) {
    return error != 0 ? CKWString::FromUtf8(std::strerror(error)) : CKWString(otherwise);
}

template <typename T>
void insertKeysInto(CKTimeLineSlice<T>* slice, const std::vector<sKeyPoint>& points) {
    std::vector<std::pair<float, T>> keys;
    keys.reserve(points.size());
    for (const sKeyPoint& point : points) {
        if constexpr (std::is_same_v<T, float>) {
            keys.emplace_back(point.time, point.value);
        } else {
            // Keys of int slices are whole numbers; out-of-range values are clamped.
            const float clamped = std::clamp(point.value, -2147483520.0f, 2147483520.0f);
            // 2147483520 is the largest float below 2^31, so the clamped value always fits the
            // cast. The fraction is dropped: 2.9 becomes 2 and -2.9 becomes -2.
            keys.emplace_back(point.time, static_cast<std::int32_t>(clamped));
        }
    }
    // insertKeys drops points outside the slice's range, and an effect slice stays unchanged.
    slice->insertKeys(keys);
}

// Every point of the shown splines of one slice, in the order they were read, goes in at once:
// a key at a time would make loading quadratic in the keys.
void insertKeysInto(CKTimeLineSliceBase* slice, const std::vector<sKeyPoint>& points) {
    // With the derived pointer the call picks the template above as the closer match, so this does
    // not call itself. A slice of neither type is passed over.
    if (auto* f = dynamic_cast<CKTimeLineSlice<float>*>(slice))
        insertKeysInto(f, points);
    else if (auto* n = dynamic_cast<CKTimeLineSlice<std::int32_t>*>(slice))
        insertKeysInto(n, points);
}

} // namespace

std::vector<std::uint8_t> encodeKeyPoints(const TimeLineSplines* splines, const sSliceList* list) {
    std::vector<std::uint8_t> bytes;
    CKByteWriter out(&bytes);
    out.Int32(splines->GetCount());
    for (std::int32_t i = 0; i < splines->GetCount(); ++i) {
        const sTimeLineSpline& shown = (*splines)[i];
        const CKTimeLineSliceBase* slice = shownSplineSlice(shown, list);
        // A shown spline without a slice still gets an entry, with flags 0, because the count
        // written first covers all of them.
        out.Int32(slice != nullptr ? slice->m_kindFlags : 0);
        out.Int32(shown.keyPoints.GetCount());
        for (std::int32_t k = 0; k < shown.keyPoints.GetCount(); ++k) {
            out.Float(shown.keyPoints[k].time);
            out.Float(shown.keyPoints[k].value);
        }
    }
    return bytes;
}

KResult saveKeyPoints(const TimeLineSplines* splines, const sSliceList* list,
                      const CKWString& fileName) {
    // The path goes through ToNativePath, while camera spline files use ResolveMediaPath, so one
    // name can mean two different files.
    return WriteBinaryFile(ToNativePath(fileName), encodeKeyPoints(splines, list)) ? S_OK : E_FAIL;
}

KResult loadKeyPoints(TimeLineSplines* splines, sSliceList* list, const CKWString& fileName) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBinaryFile(ToNativePath(fileName), &bytes))
        return E_FAIL;
    // Left-over bytes are accepted on this path; loadKeyPointsAnswered is the one that refuses
    // them.
    return loadKeyPointBytes(splines, list, bytes);
}

bool isKeyPointFile(const std::vector<std::uint8_t>& bytes) {
    std::vector<sKeyPointEntry> entries;
    std::size_t leftOver = 0;
    // Four zero bytes pass, as a file with no entries, and decodeCameraSplines accepts them too,
    // so this test alone does not rule out the other format.
    return decodeKeyPoints(bytes, &entries, &leftOver) && leftOver == 0;
}

sKeyPointAnswer saveKeyPointsAnswered(const TimeLineSplines* splines, const sSliceList* list,
                                      const CKWString& fileName) {
    errno = 0;
    if (Succeeded(saveKeyPoints(splines, list, fileName))) {
        return {S_OK,
                u"-- Key points of " + splinesText(splines->GetCount()) + u" saved to " + fileName};
    }
    // Read before the message is put together, since building strings may change errno.
    const int error = errno;
    return {E_FAIL, u"-- Couldn't save the key points to " + fileName + u": " +
                        systemReason(error, u"it could not be written")};
}

sKeyPointAnswer loadKeyPointsAnswered(TimeLineSplines* splines, sSliceList* list,
                                      const CKWString& fileName) {
    // Built before errno is cleared, so that this string work cannot leave an error behind.
    const CKWString failed = u"-- Couldn't load the key points from " + fileName + u": ";
    std::vector<std::uint8_t> bytes;
    errno = 0;
    if (!ReadBinaryFile(ToNativePath(fileName), &bytes)) {
        const int error = errno;
        return {E_FAIL, failed + systemReason(error, u"it could not be read")};
    }
    // Bytes left over mean another file, which may still read as key points (the camera spline
    // file, by the same name beside the executable, often does): it would put nonsense keys in.
    if (!isKeyPointFile(bytes) || Failed(loadKeyPointBytes(splines, list, bytes))) {
        // The bytes are already refused here; trying them as camera splines only serves to give a
        // more useful reason.
        std::vector<sCameraSplineRecord> records;
        if (decodeCameraSplines(bytes.data(), bytes.size(), &records)) {
            return {E_FAIL, failed + u"it is a camera spline file (timeline load " + fileName +
                                u" reads it); nothing changed"};
        }
        return {E_FAIL, failed + u"not a whole key point file; nothing changed"};
    }
    CKWString line =
        u"-- Key points of " + splinesText(splines->GetCount()) + u" loaded from " + fileName;
    // Entries are matched to the first camera spline of their kind; the others are dropped.
    std::int32_t entries = 0;
    // Reads the leading count again. The decoding above has already shown that it is there and not
    // negative.
    CKByteReader(bytes.data(), bytes.size()).Int32(&entries);
    // The splines were cleared before loading, so their number is that of the matched entries: 6
    // in the file and 4 shown give 2 dropped.
    if (entries > splines->GetCount()) {
        CKWString dropped;
        dropped.Format(u" (%d of its entries matched no spline)", entries - splines->GetCount());
        line += dropped;
    }
    return {S_OK, line};
}

KResult loadKeyPointBytes(TimeLineSplines* splines, sSliceList* list,
                          const std::vector<std::uint8_t>& bytes) {
    std::vector<sKeyPointEntry> entries;
    // The shown splines are only replaced once the whole file has been read.
    if (!decodeKeyPoints(bytes, &entries))
        return E_FAIL;
    clearSplines(splines);
    for (const sKeyPointEntry& entry : entries) {
        std::int32_t match = -1;
        // The first slice with exactly equal flags wins: in a list of just two spline sets, an rx
        // entry goes to slice 0 and not to slice 6. With a null list nothing matches, so the shown
        // splines end up empty and the last loop has nothing to do.
        for (std::int32_t i = 0; list != nullptr && i < list->SliceCount() && match < 0; ++i) {
            if (list->SliceAt(i)->m_kindFlags == entry.kindFlags)
                match = i;
        }
        if (match < 0)
            continue;
        sTimeLineSpline* shown = splines->InsertAt(splines->GetCount(), 1);
        if (shown == nullptr)
            break;
        // An index into the list and not a pointer, so it holds only while the slices keep their
        // places.
        shown->sliceIndex = match;
        std::copy(list->SliceAt(match)->m_colour, list->SliceAt(match)->m_colour + 4,
                  shown->colour);
        shown->keyPoints.Reserve(static_cast<std::int32_t>(entry.points.size()));
        for (const sKeyPoint& point : entry.points) {
            if (sKeyPoint* slot = shown->keyPoints.InsertAt(shown->keyPoints.GetCount(), 1))
                *slot = point;
        }
    }
    // Several entries can match the same slice. Their points are joined in reading order, so if
    // two entries have a key at time 2 with values 5 and 7, insertKeys keeps the 5.
    std::map<std::int32_t, std::vector<sKeyPoint>> pointsOfSlice;
    for (std::int32_t s = 0; s < splines->GetCount(); ++s) {
        const sTimeLineSpline& shown = (*splines)[s];
        std::vector<sKeyPoint>& points = pointsOfSlice[shown.sliceIndex];
        points.insert(points.end(), shown.keyPoints.GetData(),
                      shown.keyPoints.GetData() + shown.keyPoints.GetCount());
    }
    // The keys are cut into the segments already there and existing keys stay. A point at the time
    // of an existing key changes nothing, so loading the same file twice adds no further keys.
    for (const auto& [index, points] : pointsOfSlice)
        insertKeysInto(list->SliceAt(index), points);
    return S_OK;
}
