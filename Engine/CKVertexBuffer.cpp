/*
 * Keeps vertices in a memory copy divided into named segments and mirrors that copy into one
 * device buffer for drawing. SetSegmentData finds a segment by name, makes room through
 * ReserveSegmentBytes and copies the vertices in; growth also recreates the device buffer at the
 * new size. The typed Bind uploads pending changes and then sets the stream. Once
 * ReleaseMemoryCopy has freed the memory copy, the next reservation has to restore it first.
 */
#include "Engine/CKVertexBuffer.h"

#include "Engine/BufferSegments.h"

#include <cstdlib>

// Only records the sizes; neither memory nor a device buffer is allocated here. m_size counts
// bytes, and a negative initial size becomes 0.
CKVertexBufferBase::CKVertexBufferBase(Platform::Device* device, std::uint32_t formatCode,
                                       std::int32_t vertexSize, bool isStatic,
                                       std::int32_t initialSize)
    : m_formatCode(formatCode), m_device(device), m_static(isStatic),
      m_size(initialSize > 0 ? initialSize : 0), m_vertexSize(vertexSize) {}

CKVertexBufferBase::~CKVertexBufferBase() {
    ReleaseDeviceBuffer();
    m_declaration.reset();
    // The memory copy is freed with std::free, so code that fills m_data must allocate it with the
    // malloc family.
    std::free(m_data);
    m_data = nullptr;
    m_segments.RemoveAll();
}

KResult CKVertexBufferBase::Bind() {
    return S_OK;
}

KResult CKVertexBufferBase::AddSegment(const char* name, std::int32_t primitiveType) {
    return BufferSegments::Add(m_segments, name, primitiveType);
}

std::int32_t CKVertexBufferBase::FindSegment(const char* name) const {
    return BufferSegments::Find(m_segments, name);
}

void* CKVertexBufferBase::ReserveSegmentBytes(std::int32_t k, std::int32_t n) {
    if (!m_device || k < 0 || k >= m_segments.GetCount()) {
        return nullptr;
    }
    // Comes before growing, because after ReleaseMemoryCopy there is no memory copy to extend.
    if (!BufferSegments::RestoreMemory(m_data, m_size, m_memoryReleased)) {
        return nullptr;
    }
    const BufferSegments::Growth growth =
        BufferSegments::Grow(m_segments, k, n, m_vertexSize, m_size, m_data);
    if (growth == BufferSegments::Growth::OutOfMemory) {
        return nullptr;
    }
    if (growth == BufferSegments::Growth::Grown && Failed(CreateDeviceBuffer())) {
        // Without a device copy the content cannot be drawn: drop it, the owner regenerates it.
        BufferSegments::Clear(m_segments, m_size, m_data);
        return nullptr;
    }
    if (!m_data) {
        return nullptr;
    }
    // A segment starting at vertex 10 with 32-byte vertices begins at byte 320. The cast makes the
    // product 64 bits wide on 64-bit targets.
    return m_data + static_cast<std::size_t>(m_segments[k].firstVertex) * m_vertexSize;
}

KResult CKVertexBufferBase::SetSegmentData(const char* name, const void* source, std::int32_t n,
                                           std::int32_t usedValue) {
    const std::int32_t k = FindSegment(name);
    if (k < 0) {
        return E_INVALIDARG;
    }
    // The reservation is passed as a callback, so CopyIntoSegment decides when room is made.
    const KResult result =
        BufferSegments::CopyIntoSegment(source, n, static_cast<std::size_t>(m_vertexSize),
                                        m_changed, [&] { return ReserveSegmentBytes(k, n); });
    m_segments[k].usedValue = usedValue;
    return result;
}

KResult CKVertexBufferBase::CreateDeviceBuffer() {
    // The old buffer goes first, so a failure below leaves no device buffer behind.
    ReleaseDeviceBuffer();
    if (!m_device) {
        return E_POINTER;
    }
    if (m_size == 0) {
        return -1;
    }
    return m_device->CreateVertexBuffer(static_cast<std::uint32_t>(m_size),
                                        BufferSegments::Usage(m_static), m_formatCode,
                                        BufferSegments::Pool(m_static), m_deviceBuffer);
}

KResult CKVertexBufferBase::Upload() {
    return BufferSegments::Upload(m_deviceBuffer.get(), m_static, m_data, m_size, m_changed);
}

void CKVertexBufferBase::ReleaseDeviceBuffer() {
    m_deviceBuffer.reset();
}

KResult CKVertexBufferBase::ReleaseMemoryCopy() {
    const KResult result =
        BufferSegments::ReleaseMemory(m_deviceBuffer.get(), m_static, m_data, m_size, m_changed);
    if (Succeeded(result)) {
        // The flag tells the next ReserveSegmentBytes that the memory copy has to be restored.
        m_memoryReleased = true;
    }
    return result;
}

KResult CKVertexBufferBase::ReadSegment(std::int32_t k, std::int32_t n, void* out) const {
    // The limit is the segment's capacity, which keeps the read from running into the next
    // segment; n of 0 passes this check.
    if (k < 0 || k >= m_segments.GetCount() || n < 0 || n > m_segments[k].capacity || !out) {
        return E_INVALIDARG;
    }
    const std::size_t vertexSize = static_cast<std::size_t>(m_vertexSize);
    return BufferSegments::ReadContent(m_deviceBuffer.get(), m_data, m_size,
                                       static_cast<std::size_t>(m_segments[k].firstVertex) *
                                           vertexSize,
                                       static_cast<std::size_t>(n) * vertexSize, out);
}

KResult CKVertexBufferBase::BindStream(std::int32_t stride) {
    if (!m_device) {
        return E_POINTER;
    }
    return m_device->SetStreamSource(0, m_deviceBuffer, 0, static_cast<std::uint32_t>(stride));
}
