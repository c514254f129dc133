#pragma once
// Bytes on the device, the common part of vertex and index buffers. A lock hands out a memory copy
// and the unlock uploads what changed; a discarding lock lets the GL orphan the old storage.
#include <cstdint>
#include <vector>

#include "Platform/GL/Resource.h"

namespace Platform {

class GpuBuffer : public Resource {
public:
    ~GpuBuffer() override;

    std::uint32_t GetLength() const { return m_length; }
    // Bytes [offset, offset + size) of the buffer; size 0 means up to the end.
    KResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    KResult Unlock();
    // Whether the buffer holds its bytes in memory as well as on the GL side.
    bool HoldsMemoryCopy() const { return !m_copy.empty(); }

    unsigned int GetGLName() const { return m_name; }
    virtual bool HoldsIndices() const { return false; }
    // The bytes in memory, while the buffer holds them (the WebGL 2 profile's always do).
    const std::uint8_t* MemoryCopy() const { return m_copy.empty() ? nullptr : m_copy.data(); }

protected:
    GpuBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t pool);

private:
    friend class DeviceImpl;
    void ReleaseDeviceObjects() override;
    // The GL storage lives as long as the buffer (a managed one survives a reset), so the memory
    // copy exists only while locked and is filled back from the GL when a lock needs the old
    // bytes. Only a dynamic buffer written again and again (in the same frame or the next) keeps
    // it, to spare an allocation on every rewrite; one rewritten once in a long while (geometry
    // built again when the demo loops) does not hold a second copy of it for good.
    bool KeepsCopy() const;
    void DropCopy();
    // A copy kept for rewrites that have stopped (not written in the frame before `frame`) goes.
    void DropCopyIfIdle(std::uint64_t frame);

    std::uint32_t m_length;
    unsigned int m_name;
    std::vector<std::uint8_t> m_copy;
    bool m_locked;
    std::uint32_t m_lockOffset;
    std::uint32_t m_lockSize;
    std::uint32_t m_lockFlags;
    std::uint32_t m_writes;
    std::uint64_t m_lastWriteFrame = 0;
    bool m_rewrittenEveryFrame = false;
};

} // namespace Platform
