#pragma once
// The keyboard and mouse-button state as the engine reads it: one byte per virtual key, with the
// high bit set while the key is down.
#include <array>
#include <cstdint>

namespace Platform {

class KeyState {
public:
    static constexpr std::uint8_t DownBit = 0x80;

    // Button and modifier bits of the key-state word that comes with a wheel event.
    static constexpr std::uint16_t LeftButtonFlag = 0x0001;
    static constexpr std::uint16_t RightButtonFlag = 0x0002;
    static constexpr std::uint16_t ShiftFlag = 0x0004;
    static constexpr std::uint16_t ControlFlag = 0x0008;
    static constexpr std::uint16_t MiddleButtonFlag = 0x0010;
    static constexpr std::uint16_t ExtraButton1Flag = 0x0020;
    static constexpr std::uint16_t ExtraButton2Flag = 0x0040;

    // A sided Shift, Control or Alt also updates its side-neutral entry, which stays down while
    // either side is held.
    void Press(std::uint8_t virtualKey);
    void Release(std::uint8_t virtualKey);
    // Keys released while another window had the input would otherwise stay down for good.
    void ReleaseAll() { m_bytes.fill(0); }

    bool IsDown(std::uint8_t virtualKey) const { return (m_bytes[virtualKey] & DownBit) != 0; }
    std::uint16_t ButtonAndModifierFlags() const;

    const std::array<std::uint8_t, 256>& Bytes() const { return m_bytes; }
    void CopyTo(std::uint8_t (&table)[256]) const;

private:
    void Set(std::uint8_t virtualKey, bool down);
    void UpdateSideNeutral(std::uint8_t neutral, std::uint8_t left, std::uint8_t right);

    std::array<std::uint8_t, 256> m_bytes{};
};

} // namespace Platform
