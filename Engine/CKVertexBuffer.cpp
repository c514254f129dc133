#include "Engine/CKVertexBuffer.h"

#include "Engine/BufferSegments.h"

#include <cstdlib>
#include <cstring>

CKVertexBufferBase::CKVertexBufferBase(Platform::Device* device, std::uint32_t formatCode,
                                       std::int32_t vertexSize, bool isStatic,
                                       std::int32_t initialSize)
    : m_formatCode(formatCode), m_device(device), m_static(isStatic),
      m_size(initialSize > 0 ? initialSize : 0), m_vertexSize(vertexSize) {}

CKVertexBufferBase::~CKVertexBufferBase() {
    ReleaseDeviceBuffer();
    m_declaration.reset();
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
    return m_data + static_cast<std::size_t>(m_segments[k].firstVertex) * m_vertexSize;
}

KResult CKVertexBufferBase::SetSegmentData(const char* name, const void* source, std::int32_t n,
                                           std::int32_t usedValue) {
    const std::int32_t k = FindSegment(name);
    if (k < 0) {
        return E_INVALIDARG;
    }
    KResult result = S_OK;
    if (source) {
        if (void* target = ReserveSegmentBytes(k, n)) {
            if (n > 0) {
                std::memcpy(target, source, static_cast<std::size_t>(n) * m_vertexSize);
            }
            m_changed = true;
        } else if (n > 0) {
            // No room (no device, or the device buffer could not be made): nothing is copied.
            result = E_FAIL;
        }
    }
    m_segments[k].usedValue = usedValue;
    return result;
}

KResult CKVertexBufferBase::CreateDeviceBuffer() {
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
    if (!m_changed || !m_deviceBuffer) {
        return S_OK;
    }
    void* target = nullptr;
    KResult result = m_deviceBuffer->Lock(0, 0, &target, BufferSegments::LockFlags(m_static));
    if (Failed(result)) {
        return result;
    }
    BufferSegments::CopyForUpload(target, m_deviceBuffer->GetLength(), m_data, m_size);
    result = m_deviceBuffer->Unlock();
    m_changed = false;
    return result;
}

void CKVertexBufferBase::ReleaseDeviceBuffer() {
    m_deviceBuffer.reset();
}

KResult CKVertexBufferBase::BindStream(std::int32_t stride) {
    if (!m_device) {
        return E_POINTER;
    }
    return m_device->SetStreamSource(0, m_deviceBuffer, 0, static_cast<std::uint32_t>(stride));
}
