/*
 * Implements the lock and unlock cycle of a device buffer over a memory copy that may come and go.
 * Lock makes sure the copy exists and hands out a pointer into it; Unlock uploads the locked range
 * unless the lock was read-only, then lets DropCopy free the memory if KeepsCopy allows. The frame
 * numbers noted at each write decide whether a dynamic buffer's copy is worth keeping.
 */
#include "Platform/GL/GpuBuffer.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"

namespace Platform {

GpuBuffer::GpuBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t pool)
    : Resource(device, pool, usage), m_length(length), m_name(0), m_copy(length, 0),
      m_locked(false), m_lockOffset(0), m_lockSize(0), m_lockFlags(0), m_writes(0) {}

GpuBuffer::~GpuBuffer() {
    if (m_device != nullptr) {
        ReleaseDeviceObjects();
    }
}

void GpuBuffer::ReleaseDeviceObjects() {
    if (m_name != 0) {
        // The cached binding is forgotten before the name is cleared, as the GL may hand the same
        // name out again.
        m_device->GetImpl().ForgetBuffer(m_name);
        glDeleteBuffers(1, &m_name);
        m_name = 0;
    }
}

KResult GpuBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                        std::uint32_t flags) {
    if (data != nullptr) {
        *data = nullptr;
    }
    // Checking the offset first keeps the subtraction from wrapping, and offset + size, which
    // could overflow, is never formed. With length 100 and offset 90, a size of 20 fails because
    // 20 > 10.
    if (!IsValid() || data == nullptr || m_locked || offset > m_length ||
        size > m_length - offset) {
        return DeviceResult::InvalidCall;
    }
    if (size == 0) {
        size = m_length - offset;
    }
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_lockFlags = flags;
    if (m_copy.empty()) {
        m_copy.resize(m_length);
        // A discarding lock does not need the old bytes, so it is spared the read from the GL.
        if ((flags & LockFlag::Discard) == 0) {
            m_device->GetImpl().ReadBuffer(m_name, offset, size, m_copy.data() + offset);
        }
    }
    *data = m_copy.data() + offset;
    return S_OK;
}

KResult GpuBuffer::Unlock() {
    if (!IsValid() || !m_locked) {
        return DeviceResult::InvalidCall;
    }
    m_locked = false;
    if ((m_lockFlags & LockFlag::ReadOnly) == 0) {
        const std::uint64_t frame = m_device->GetImpl().PresentCount();
        // Compares with the previous write, so it must precede the update below. Writes in frames
        // 10 and 11 set the flag, in 10 and 15 clear it; the m_writes test keeps a first write
        // from counting as a repeat.
        m_rewrittenEveryFrame = m_writes > 0 && frame - m_lastWriteFrame <= 1;
        m_lastWriteFrame = frame;
        ++m_writes;
        // Old storage may be discarded only when the whole buffer is replaced; after a partial
        // lock the bytes outside it must survive.
        const bool whole = m_lockOffset == 0 && m_lockSize == m_length;
        m_device->GetImpl().UploadBuffer(m_name, m_length, m_lockOffset, m_lockSize,
                                         m_copy.data() + m_lockOffset,
                                         whole && (m_lockFlags & LockFlag::Discard) != 0,
                                         (m_usage & Usage::Dynamic) != 0, HoldsIndices());
    }
    DropCopy();
    return S_OK;
}

bool GpuBuffer::KeepsCopy() const {
    // WebGL 2 reads no buffer back: what a lock or a drawn wireframe needs stays in memory.
    if ((m_pool != Pool::Managed && m_pool != Pool::Default) ||
        m_device->GetImpl().Profile().IsWebGl2()) {
        return true;
    }
    return (m_usage & Usage::Dynamic) != 0 && m_rewrittenEveryFrame;
}

void GpuBuffer::DropCopyIfIdle(std::uint64_t frame) {
    if (!m_locked && !m_copy.empty() && frame - m_lastWriteFrame > 1) {
        // Cleared first, or KeepsCopy would still hold on to a dynamic buffer's copy.
        m_rewrittenEveryFrame = false;
        DropCopy();
    }
}

void GpuBuffer::DropCopy() {
    if (!KeepsCopy()) {
        // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
        std::vector<std::uint8_t>().swap(m_copy);
    }
}

} // namespace Platform
