#pragma once
// 16-bit or 32-bit indices in named segments, mirrored into one device index buffer. Index
// values are relative to the first vertex of the vertex segment they are drawn with.
#include "Engine/BufferSegments.h"
#include "Engine/CKVertexBuffer.h"
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/IndexBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

template <typename T>
class CKIndexBuffer {
    static_assert(std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>,
                  "indices are 16 or 32 bits wide");

public:
    static constexpr std::uint32_t kIndexFormat =
        sizeof(T) == 2 ? Platform::Format::Index16 : Platform::Format::Index32;

    CKIndexBuffer(Platform::Device* device, bool isStatic, std::int32_t initialSize)
        : m_static(isStatic), m_size(initialSize > 0 ? initialSize : 0), m_device(device) {}
    CKIndexBuffer(const CKIndexBuffer&) = delete;
    CKIndexBuffer& operator=(const CKIndexBuffer&) = delete;
    ~CKIndexBuffer() {
        ReleaseDeviceBuffer();
        std::free(m_data);
        m_data = nullptr;
        m_segments.RemoveAll();
    }

    KResult AddSegment(const char* name, std::int32_t primitiveType) {
        return BufferSegments::Add(m_segments, name, primitiveType);
    }
    std::int32_t FindSegment(const char* name) const {
        return BufferSegments::Find(m_segments, name);
    }

    // As for vertex buffers, except that a device buffer that cannot be created keeps the memory
    // copy and the segments: the device buffer stays absent until the next successful creation.
    T* ReserveSegment(std::int32_t k, std::int32_t n) {
        if (!m_device || k < 0 || k >= m_segments.GetCount()) {
            return nullptr;
        }
        const BufferSegments::Growth growth = BufferSegments::Grow(
            m_segments, k, n, static_cast<std::int32_t>(sizeof(T)), m_size, m_data);
        if (growth == BufferSegments::Growth::OutOfMemory) {
            return nullptr;
        }
        if (growth == BufferSegments::Growth::Grown) {
            CreateDeviceBuffer();
        }
        if (!m_data) {
            return nullptr;
        }
        return reinterpret_cast<T*>(m_data) + m_segments[k].firstIndex;
    }

    KResult SetSegmentData(const char* name, const T* source, std::int32_t n,
                           std::int32_t primitiveCount) {
        const std::int32_t k = FindSegment(name);
        if (k < 0) {
            return E_INVALIDARG;
        }
        const KResult result = BufferSegments::CopyIntoSegment(
            source, n, sizeof(T), m_changed, [&] { return ReserveSegment(k, n); });
        m_segments[k].primitiveCount = primitiveCount;
        return result;
    }

    // Replaces the device buffer by one of the whole memory size; -1 when the size is 0.
    KResult CreateDeviceBuffer() {
        m_deviceBuffer.reset();
        if (!m_device) {
            return E_POINTER;
        }
        if (m_size == 0) {
            return -1;
        }
        return m_device->CreateIndexBuffer(static_cast<std::uint32_t>(m_size),
                                           BufferSegments::Usage(m_static), kIndexFormat,
                                           BufferSegments::Pool(m_static), m_deviceBuffer);
    }
    KResult Upload() {
        return BufferSegments::Upload(m_deviceBuffer.get(), m_static, m_data, m_size, m_changed);
    }
    // Device loss: the memory copy and the segments stay.
    void ReleaseDeviceBuffer() { m_deviceBuffer.reset(); }

    // Draws index segment i over vertex segment v of the vertex buffer; primitiveCount -1 draws
    // what the index segment says. Failures of the format, index or stream set-up end the draw
    // quietly with 0, the way a frame goes on without one object.
    KResult Draw(std::int32_t i, CKVertexBufferBase* vertexBuffer, std::int32_t v,
                 std::int32_t primitiveCount) {
        if (!m_device) {
            return -1;
        }
        if (i < 0 || i >= m_segments.GetCount() || !vertexBuffer || v < 0 ||
            v >= vertexBuffer->SegmentCount()) {
            return E_INVALIDARG;
        }
        const sIndexSegment& indices = m_segments[i];
        if (indices.primitiveCount == 0) {
            return S_OK;
        }
        if (primitiveCount == -1) {
            primitiveCount = indices.primitiveCount;
        }
        Upload();
        // A buffer whose device copy could not be made has nothing the device could draw from.
        if (!m_deviceBuffer || !vertexBuffer->m_deviceBuffer) {
            return S_OK;
        }
        const KResult format = vertexBuffer->m_declaration
                                   ? m_device->SetVertexDeclaration(vertexBuffer->m_declaration)
                                   : m_device->SetFVF(vertexBuffer->m_formatCode);
        if (Failed(format) || Failed(m_device->SetIndices(m_deviceBuffer)) ||
            Failed(vertexBuffer->Bind())) {
            return S_OK;
        }
        const sVertexSegment& vertices = vertexBuffer->Segment(v);
        return m_device->DrawIndexedPrimitive(static_cast<std::uint32_t>(indices.primitiveType),
                                              vertices.firstVertex, 0,
                                              static_cast<std::uint32_t>(vertices.vertexCount),
                                              static_cast<std::uint32_t>(indices.firstIndex),
                                              static_cast<std::uint32_t>(primitiveCount));
    }

    std::int32_t SegmentCount() const { return m_segments.GetCount(); }
    sIndexSegment& Segment(std::int32_t k) { return m_segments[k]; }
    const sIndexSegment& Segment(std::int32_t k) const { return m_segments[k]; }

    bool m_static;
    std::int32_t m_size;
    std::uint8_t* m_data = nullptr;
    bool m_changed = false;
    Platform::Device* m_device;
    std::shared_ptr<Platform::IndexBuffer> m_deviceBuffer;
    CKArray<sIndexSegment> m_segments;
};
