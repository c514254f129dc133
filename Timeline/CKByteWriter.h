#pragma once
// Appends fixed-width little-endian fields to a byte vector, whatever the host's byte order.
#include "Generic/BitCast.h"
#include <cstdint>
#include <vector>

class CKByteWriter {
public:
    explicit CKByteWriter(std::vector<std::uint8_t>* bytes) : m_bytes(bytes) {}

    void Int32(std::int32_t v) { UInt32(static_cast<std::uint32_t>(v)); }
    void Float(float v) { UInt32(BitCast<std::uint32_t>(v)); }
    void Byte(std::uint8_t v) { m_bytes->push_back(v); }
    void UInt32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes->push_back(static_cast<std::uint8_t>(v >> shift));
    }

private:
    std::vector<std::uint8_t>* m_bytes;
};
