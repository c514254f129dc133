#pragma once
// Reads fixed-width little-endian fields from a block of bytes. Every read checks what is left,
// so a truncated file fails instead of being read past its end.
#include "Generic/BitCast.h"
#include <cstddef>
#include <cstdint>

class CKByteReader {
public:
    CKByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Remaining() const { return m_size - m_offset; }

    bool UInt32(std::uint32_t* v) {
        if (Remaining() < 4)
            return false;
        const std::uint8_t* p = m_data + m_offset;
        *v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
             std::uint32_t{p[3]} << 24;
        m_offset += 4;
        return true;
    }
    bool Int32(std::int32_t* v) {
        std::uint32_t u;
        if (!UInt32(&u))
            return false;
        *v = static_cast<std::int32_t>(u);
        return true;
    }
    bool Float(float* v) {
        std::uint32_t u;
        if (!UInt32(&u))
            return false;
        *v = BitCast<float>(u);
        return true;
    }
    bool Byte(std::uint8_t* v) {
        if (Remaining() < 1)
            return false;
        *v = m_data[m_offset++];
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};
