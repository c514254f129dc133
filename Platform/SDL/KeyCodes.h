#pragma once
// The engine's key codes: the numbering of the virtual keys the demo was written against, so
// that its input operations and key-state lookups keep their original constants.
#include "Platform/SDL/Event.h"

#include <cstdint>

namespace Platform {

namespace VirtualKey {
constexpr std::uint8_t LeftButton = 0x01;
constexpr std::uint8_t RightButton = 0x02;
constexpr std::uint8_t MiddleButton = 0x04;
constexpr std::uint8_t ExtraButton1 = 0x05;
constexpr std::uint8_t ExtraButton2 = 0x06;
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t Clear = 0x0C;
constexpr std::uint8_t Enter = 0x0D;
constexpr std::uint8_t Shift = 0x10;
constexpr std::uint8_t Control = 0x11;
constexpr std::uint8_t Alt = 0x12;
constexpr std::uint8_t Pause = 0x13;
constexpr std::uint8_t CapsLock = 0x14;
constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t Space = 0x20;
constexpr std::uint8_t PageUp = 0x21;
constexpr std::uint8_t PageDown = 0x22;
constexpr std::uint8_t End = 0x23;
constexpr std::uint8_t Home = 0x24;
constexpr std::uint8_t Left = 0x25;
constexpr std::uint8_t Up = 0x26;
constexpr std::uint8_t Right = 0x27;
constexpr std::uint8_t Down = 0x28;
constexpr std::uint8_t PrintScreen = 0x2C;
constexpr std::uint8_t Insert = 0x2D;
constexpr std::uint8_t Delete = 0x2E;
constexpr std::uint8_t Digit0 = 0x30;  // '0' to '9' follow in order
constexpr std::uint8_t LetterA = 0x41; // 'A' to 'Z' follow in order
constexpr std::uint8_t LeftSystem = 0x5B;
constexpr std::uint8_t RightSystem = 0x5C;
constexpr std::uint8_t Menu = 0x5D;
constexpr std::uint8_t Numpad0 = 0x60; // keypad '0' to '9' follow in order
constexpr std::uint8_t Multiply = 0x6A;
constexpr std::uint8_t Add = 0x6B;
constexpr std::uint8_t Subtract = 0x6D;
constexpr std::uint8_t Decimal = 0x6E;
constexpr std::uint8_t Divide = 0x6F;
constexpr std::uint8_t F1 = 0x70; // F1 to F24 follow in order
constexpr std::uint8_t NumLock = 0x90;
constexpr std::uint8_t ScrollLock = 0x91;
constexpr std::uint8_t LeftShift = 0xA0;
constexpr std::uint8_t RightShift = 0xA1;
constexpr std::uint8_t LeftControl = 0xA2;
constexpr std::uint8_t RightControl = 0xA3;
constexpr std::uint8_t LeftAlt = 0xA4;
constexpr std::uint8_t RightAlt = 0xA5;
constexpr std::uint8_t Semicolon = 0xBA;
constexpr std::uint8_t Equals = 0xBB;
constexpr std::uint8_t Comma = 0xBC;
constexpr std::uint8_t Minus = 0xBD;
constexpr std::uint8_t Period = 0xBE;
constexpr std::uint8_t Slash = 0xBF;
constexpr std::uint8_t LeftBracket = 0xDB;
// The demo's console key: the key left of "1" on the keyboards it was written on, which is also
// where US keyboards report backslash.
constexpr std::uint8_t ConsoleKey = 0xDC;
constexpr std::uint8_t RightBracket = 0xDD;
constexpr std::uint8_t Apostrophe = 0xDE;
constexpr std::uint8_t ExtraBackslash = 0xE2; // the additional key beside left Shift on ISO boards
} // namespace VirtualKey

// The virtual key of a physical key, given as an SDL scancode; 0 for keys the engine has no code
// for. Keys are mapped by position, so the console key and the flight keys stay where the
// engine's users expect them whatever the keyboard layout.
std::uint8_t VirtualKeyFromScancode(int scancode);

// Key events name Shift, Control and Alt by their side-neutral codes; the key-state table holds
// both the sided and the neutral entries.
std::uint8_t SideNeutralVirtualKey(std::uint8_t virtualKey);

// The key-state entry of a mouse button; 0 for None.
std::uint8_t VirtualKeyOfButton(MouseButton button);

// The control character a key types besides its press (Backspace, Tab, Enter, Escape), the way
// the engine's console expects them; 0 for the other keys. Window systems report them as keys,
// not as typed text.
char16_t ControlCharacterOfKey(std::uint8_t virtualKey);

class KeyState;
// A press or release of the sided key: the key-state table brought up to date, and the key event
// the demo receives for it (its side-neutral code).
Event TakeKey(KeyState& keys, std::uint8_t sidedKey, bool down, bool repeat);

} // namespace Platform
