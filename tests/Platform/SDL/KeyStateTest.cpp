/*
 * Exercises the 256-byte key table on its own, without SDL: keys are pressed and released by
 * virtual key code, then read back as bytes, as single queries or as wheel flags.
 */
#include "Platform/SDL/KeyState.h"

#include <gtest/gtest.h>

namespace {

using Platform::KeyState;

TEST(KeyStateTest, ADownKeyHasTheHighBitSetInItsByte) {
    KeyState keys;
    keys.Press(0x57);
    std::uint8_t table[256];
    keys.CopyTo(table);
    EXPECT_EQ(table[0x57] & 0x80, 0x80);
    // No other byte may change, so pressing W must not disturb a neighbour.
    for (int key = 0; key < 256; ++key) {
        if (key != 0x57) {
            EXPECT_EQ(table[key], 0) << key;
        }
    }
    keys.Release(0x57);
    keys.CopyTo(table);
    EXPECT_EQ(table[0x57], 0);
}

TEST(KeyStateTest, SideNeutralShiftStaysDownWhileEitherSideIsHeld) {
    KeyState keys;
    keys.Press(0xA0);
    keys.Press(0xA1);
    EXPECT_TRUE(keys.IsDown(0x10));
    // The neutral code follows both sides: releasing left leaves 0x10 down until right goes up
    // too.
    keys.Release(0xA0);
    EXPECT_TRUE(keys.IsDown(0x10));
    EXPECT_FALSE(keys.IsDown(0xA0));
    keys.Release(0xA1);
    EXPECT_FALSE(keys.IsDown(0x10));
    keys.Press(0xA3);
    EXPECT_TRUE(keys.IsDown(0x11));
    EXPECT_FALSE(keys.IsDown(0x10));
}

TEST(KeyStateTest, WheelKeyFlagsComeFromButtonsAndModifiers) {
    KeyState keys;
    EXPECT_EQ(keys.ButtonAndModifierFlags(), 0);
    keys.Press(0x01);
    keys.Press(0xA2);
    EXPECT_EQ(keys.ButtonAndModifierFlags(), KeyState::LeftButtonFlag | KeyState::ControlFlag);
    keys.Press(0x02);
    keys.Press(0x04);
    keys.Press(0xA1);
    // Two more buttons and a shift complete all five flag bits: 0x1F.
    EXPECT_EQ(keys.ButtonAndModifierFlags(), 0x1F);
    keys.ReleaseAll();
    EXPECT_EQ(keys.ButtonAndModifierFlags(), 0);
}

} // namespace
