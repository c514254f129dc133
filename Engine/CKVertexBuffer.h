#pragma once
// Geometry kept as a memory copy divided into named segments and mirrored into one device
// buffer. The memory copy is the master: the device buffer can be thrown away at a device loss
// and rebuilt from it.
#include "Engine/BufferSegments.h"
#include "Engine/VertexTypes.h"
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

#include <cstdint>
#include <memory>

class CKVertexBufferBase {
public:
    CKVertexBufferBase(Platform::Device* device, std::uint32_t formatCode, std::int32_t vertexSize,
                       bool isStatic, std::int32_t initialSize);
    CKVertexBufferBase(const CKVertexBufferBase&) = delete;
    CKVertexBufferBase& operator=(const CKVertexBufferBase&) = delete;
    virtual ~CKVertexBufferBase();
    virtual KResult Bind();

    KResult AddSegment(const char* name, std::int32_t primitiveType);
    // Index of the segment with exactly this name (case-sensitive), or -1.
    std::int32_t FindSegment(const char* name) const;
    // Makes room for at least n vertices in segment k and returns its first vertex in the
    // memory copy; null without a device or when the device buffer cannot be created (then
    // every segment is emptied).
    void* ReserveSegmentBytes(std::int32_t k, std::int32_t n);
    KResult SetSegmentData(const char* name, const void* source, std::int32_t n,
                           std::int32_t usedValue);
    KResult CreateDeviceBuffer();
    KResult Upload();
    // Device loss: the memory copy and the segments stay.
    void ReleaseDeviceBuffer();
    // For content its owner can write again (geometry built once from data the owner keeps):
    // uploads a pending change and frees the memory copy, so the content is held once, by the
    // device buffer. Reserving a segment brings the memory copy back zero-filled; after a device
    // loss the content is gone and the owner writes it again. E_FAIL without a device buffer
    // (the memory copy then stays).
    KResult ReleaseMemoryCopy();
    bool MemoryCopyReleased() const { return m_memoryReleased; }
    // Copies n vertices of segment k into out, from the memory copy or else the device buffer.
    KResult ReadSegment(std::int32_t k, std::int32_t n, void* out) const;

    std::int32_t VertexSize() const { return m_vertexSize; }
    std::int32_t SegmentCount() const { return m_segments.GetCount(); }
    sVertexSegment& Segment(std::int32_t k) { return m_segments[k]; }
    const sVertexSegment& Segment(std::int32_t k) const { return m_segments[k]; }

    CKArray<sVertexSegment> m_segments;
    std::uint32_t m_formatCode;
    Platform::Device* m_device;
    std::shared_ptr<Platform::VertexBuffer> m_deviceBuffer;
    // When present it replaces the format code at draw time; the owner creates it.
    std::shared_ptr<Platform::VertexDeclaration> m_declaration;
    bool m_static;
    std::int32_t m_size;
    std::uint8_t* m_data = nullptr;
    bool m_changed = false;

protected:
    KResult BindStream(std::int32_t stride);

private:
    std::int32_t m_vertexSize;
    bool m_memoryReleased = false;
};

template <typename T>
class CKVertexBuffer : public CKVertexBufferBase {
public:
    explicit CKVertexBuffer(Platform::Device* device, bool isStatic = false,
                            std::int32_t initialSize = 0)
        : CKVertexBufferBase(device, T::kFormat, static_cast<std::int32_t>(sizeof(T)), isStatic,
                             initialSize) {}

    T* ReserveSegment(std::int32_t k, std::int32_t n) {
        return static_cast<T*>(ReserveSegmentBytes(k, n));
    }
    KResult Bind() override {
        Upload();
        return BindStream(static_cast<std::int32_t>(sizeof(T)));
    }
};
