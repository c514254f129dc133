#pragma once
// Named segments of a vertex or index buffer's memory copy, shared by both buffer kinds.
// Segments lie back to back in creation order; a segment that grows pushes the later ones back.
#include "Generic/CKArray.h"
#include "Generic/CKString.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceConstants.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

struct sVertexSegment {
    CKString name;
    std::int32_t firstVertex;
    // Whatever count the owner keeps with the segment; drawing does not read it.
    std::int32_t usedValue;
    // Vertices held; drawing uses it as the vertex range.
    std::int32_t vertexCount;
    std::int32_t capacity;
    std::int32_t primitiveType;
};

struct sIndexSegment {
    CKString name;
    std::int32_t firstIndex;
    std::int32_t indexCount;
    std::int32_t capacity;
    std::int32_t primitiveCount;
    // 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 triangle fan.
    std::int32_t primitiveType;
};

namespace BufferSegments {

inline std::int32_t& First(sVertexSegment& s) {
    return s.firstVertex;
}
inline std::int32_t& First(sIndexSegment& s) {
    return s.firstIndex;
}
inline std::int32_t& Count(sVertexSegment& s) {
    return s.vertexCount;
}
inline std::int32_t& Count(sIndexSegment& s) {
    return s.indexCount;
}

template <typename Segment>
KResult Add(CKArray<Segment>& segments, const char* name, std::int32_t primitiveType) {
    const std::int32_t count = segments.GetCount();
    std::int32_t first = 0;
    if (count > 0) {
        Segment& last = segments[count - 1];
        first = First(last) + last.capacity;
    }
    Segment* segment = segments.InsertAt(count, 1);
    if (!segment) {
        return E_OUTOFMEMORY;
    }
    segment->name.Assign(name ? name : "");
    First(*segment) = first;
    Count(*segment) = 0;
    segment->capacity = 0;
    segment->primitiveType = primitiveType;
    return S_OK;
}

template <typename Segment>
std::int32_t Find(const CKArray<Segment>& segments, const char* name) {
    if (!name) {
        return -1;
    }
    for (std::int32_t k = 0; k < segments.GetCount(); ++k) {
        if (std::strcmp(segments[k].name.c_str(), name) == 0) {
            return k;
        }
    }
    return -1;
}

enum class Growth { Unchanged, Grown, OutOfMemory };

// Gives segment k room for n elements: the memory copy grows by the difference, everything
// behind the segment moves back, later segments start correspondingly later. New room is
// zero-filled so that what was never written is still reproducible.
template <typename Segment>
Growth Grow(CKArray<Segment>& segments, std::int32_t k, std::int32_t n, std::int32_t elementSize,
            std::int32_t& size, std::uint8_t*& data) {
    Segment& segment = segments[k];
    const std::int32_t oldCapacity = segment.capacity;
    if (n <= oldCapacity) {
        return Growth::Unchanged;
    }
    const std::int64_t newSize =
        static_cast<std::int64_t>(size) + static_cast<std::int64_t>(n - oldCapacity) * elementSize;
    if (newSize > std::numeric_limits<std::int32_t>::max()) {
        return Growth::OutOfMemory;
    }
    // A size given at construction counts toward the size but was never allocated.
    const std::size_t allocated = data ? static_cast<std::size_t>(size) : 0;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(newSize)));
    if (!grown) {
        return Growth::OutOfMemory;
    }
    std::memset(grown + allocated, 0, static_cast<std::size_t>(newSize) - allocated);

    const std::size_t oldEnd = static_cast<std::size_t>(First(segment) + oldCapacity) * elementSize;
    const std::size_t newEnd = static_cast<std::size_t>(First(segment) + n) * elementSize;
    const std::size_t tail = static_cast<std::size_t>(size) - oldEnd;
    std::memmove(grown + newEnd, grown + oldEnd, tail);
    std::memset(grown + oldEnd, 0, newEnd - oldEnd);

    for (std::int32_t later = k + 1; later < segments.GetCount(); ++later) {
        First(segments[later]) += n - oldCapacity;
    }
    Count(segment) = n;
    segment.capacity = n;
    size = static_cast<std::int32_t>(newSize);
    data = grown;
    return Growth::Grown;
}

// Drops the memory copy and the room of every segment; names and types stay.
template <typename Segment>
void Clear(CKArray<Segment>& segments, std::int32_t& size, std::uint8_t*& data) {
    std::free(data);
    data = nullptr;
    size = 0;
    for (std::int32_t k = 0; k < segments.GetCount(); ++k) {
        First(segments[k]) = 0;
        Count(segments[k]) = 0;
        segments[k].capacity = 0;
    }
}

// Static buffers are written once into the managed pool; dynamic ones are rewritten every frame
// in the default pool and uploaded with a discarding lock.
inline std::uint32_t Usage(bool isStatic) {
    return isStatic ? Platform::Usage::WriteOnly
                    : (Platform::Usage::Dynamic | Platform::Usage::WriteOnly);
}
inline std::uint32_t Pool(bool isStatic) {
    return isStatic ? Platform::Pool::Managed : Platform::Pool::Default;
}
inline std::uint32_t LockFlags(bool isStatic) {
    return isStatic ? 0 : Platform::LockFlag::Discard;
}

// The memory copy into a locked device buffer. A size given at construction but never grown has
// no memory copy yet: the device buffer then keeps its cleared content.
inline void CopyForUpload(void* target, std::uint32_t targetLength, const std::uint8_t* data,
                          std::int32_t size) {
    if (!target || !data || size <= 0) {
        return;
    }
    const std::size_t bytes = std::min<std::size_t>(targetLength, static_cast<std::size_t>(size));
    std::memcpy(target, data, bytes);
}

// A changed memory copy into the device buffer, locked for the whole length (discarding when
// dynamic); the change is cleared once the copy is made. Nothing to do without a change or a
// device buffer; a failed lock keeps the change for the next upload. Without a memory copy there
// is nothing to write (a buffer made again after a reset keeps its cleared content until its owner
// writes the geometry): a lock would count as a write, and a dynamic buffer written twice keeps a
// memory copy of its own for good.
template <typename DeviceBuffer>
KResult Upload(DeviceBuffer* deviceBuffer, bool isStatic, const std::uint8_t* data,
               std::int32_t size, bool& changed) {
    if (!changed || !deviceBuffer) {
        return S_OK;
    }
    if (!data || size <= 0) {
        changed = false;
        return S_OK;
    }
    void* target = nullptr;
    KResult result = deviceBuffer->Lock(0, 0, &target, LockFlags(isStatic));
    if (Failed(result)) {
        return result;
    }
    CopyForUpload(target, deviceBuffer->GetLength(), data, size);
    result = deviceBuffer->Unlock();
    changed = false;
    return result;
}

// Frees a memory copy whose content the device buffer holds, uploading a pending change first.
// Without a device buffer, or when the upload fails, the memory copy stays (it is then the only
// copy) and the result says so.
template <typename DeviceBuffer>
KResult ReleaseMemory(DeviceBuffer* deviceBuffer, bool isStatic, std::uint8_t*& data,
                      std::int32_t size, bool& changed) {
    if (!deviceBuffer) {
        return E_FAIL;
    }
    const KResult uploaded = Upload(deviceBuffer, isStatic, data, size, changed);
    if (Failed(uploaded)) {
        return uploaded;
    }
    std::free(data);
    data = nullptr;
    return S_OK;
}
// A released memory copy comes back zero-filled at its full size when a segment is reserved:
// the owner writes its content again.
inline bool RestoreMemory(std::uint8_t*& data, std::int32_t size, bool& released) {
    if (!released) {
        return true;
    }
    if (size > 0) {
        data = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
        if (!data) {
            return false;
        }
    }
    released = false;
    return true;
}
// Reads count bytes from offset of the content: from the memory copy when there is one, else
// back from the device buffer. E_FAIL when neither holds them.
template <typename DeviceBuffer>
KResult ReadContent(DeviceBuffer* deviceBuffer, const std::uint8_t* data, std::int32_t size,
                    std::size_t offset, std::size_t count, void* out) {
    if (offset + count > static_cast<std::size_t>(size)) {
        return E_INVALIDARG;
    }
    if (data) {
        std::memcpy(out, data + offset, count);
        return S_OK;
    }
    if (!deviceBuffer || offset + count > deviceBuffer->GetLength()) {
        return E_FAIL;
    }
    void* bytes = nullptr;
    KResult result = deviceBuffer->Lock(0, 0, &bytes, Platform::LockFlag::ReadOnly);
    if (Failed(result)) {
        return result;
    }
    std::memcpy(out, static_cast<const std::uint8_t*>(bytes) + offset, count);
    return deviceBuffer->Unlock();
}
// The copy of SetSegmentData: without a source nothing is copied; otherwise n elements go into
// the room reserve() gives and mark the copy changed. E_FAIL when there is no room for them (no
// device, or the device buffer could not be made).
template <typename Reserve>
KResult CopyIntoSegment(const void* source, std::int32_t n, std::size_t elementSize, bool& changed,
                        Reserve&& reserve) {
    if (!source) {
        return S_OK;
    }
    void* target = reserve();
    if (!target) {
        return n > 0 ? E_FAIL : S_OK;
    }
    if (n > 0) {
        std::memcpy(target, source, static_cast<std::size_t>(n) * elementSize);
    }
    changed = true;
    return S_OK;
}

} // namespace BufferSegments
