/*
 * Maps SDL scancodes and mouse buttons to the engine's virtual-key numbers, and applies key
 * changes to a KeyState. The runs in keyTable are expanded at compile time into an array with one
 * byte per scancode, so a lookup is a bounds check and one read. Zero means "no key" throughout.
 * Left and right modifiers stay distinct in the lookup and in the key state, and are merged only
 * in the event that TakeKey returns.
 */
#include "Platform/SDL/KeyCodes.h"

#include "Platform/SDL/KeyState.h"

#include <SDL.h>

#include <array>

namespace Platform {
namespace {

// A run of consecutive scancodes that map to consecutive virtual keys.
struct KeyRun {
    // Both ends are included; a single key has the same scancode in first and last.
    SDL_Scancode first;
    SDL_Scancode last;
    // The virtual key of first. Later keys in the run add their distance from it, so a run may
    // only cover keys that are consecutive in both numberings.
    std::uint8_t firstVirtualKey;
};

namespace VK = VirtualKey;

// The one key table. Digit scancodes run 1..9 then 0, so '0' has its own entry.
constexpr KeyRun keyTable[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, VK::LetterA},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, VK::Digit0 + 1},
    {SDL_SCANCODE_0, SDL_SCANCODE_0, VK::Digit0},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, VK::F1},
    {SDL_SCANCODE_F13, SDL_SCANCODE_F24, VK::F1 + 12},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, VK::Numpad0 + 1},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0, VK::Numpad0},
    {SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN, VK::Enter},
    {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK::Enter},
    {SDL_SCANCODE_RETURN2, SDL_SCANCODE_RETURN2, VK::Enter},
    {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE, VK::Escape},
    {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK::Backspace},
    {SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, VK::Tab},
    {SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, VK::Space},
    {SDL_SCANCODE_MINUS, SDL_SCANCODE_MINUS, VK::Minus},
    {SDL_SCANCODE_EQUALS, SDL_SCANCODE_EQUALS, VK::Equals},
    {SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK::RightBracket},
    {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK::ConsoleKey},
    {SDL_SCANCODE_GRAVE, SDL_SCANCODE_GRAVE, VK::ConsoleKey},
    {SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_NONUSBACKSLASH, VK::ExtraBackslash},
    {SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_APOSTROPHE, VK::Apostrophe},
    {SDL_SCANCODE_COMMA, SDL_SCANCODE_COMMA, VK::Comma},
    {SDL_SCANCODE_PERIOD, SDL_SCANCODE_PERIOD, VK::Period},
    {SDL_SCANCODE_SLASH, SDL_SCANCODE_SLASH, VK::Slash},
    {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK::CapsLock},
    {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, VK::ScrollLock},
    {SDL_SCANCODE_PAUSE, SDL_SCANCODE_PAUSE, VK::Pause},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_INSERT, VK::Insert},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_HOME, VK::Home},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEUP, VK::PageUp},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_DELETE, VK::Delete},
    {SDL_SCANCODE_END, SDL_SCANCODE_END, VK::End},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK::PageDown},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, VK::Right},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, VK::Left},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, VK::Down},
    {SDL_SCANCODE_UP, SDL_SCANCODE_UP, VK::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, VK::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK::Multiply},
    {SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK::Subtract},
    {SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK::Add},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK::Decimal},
    {SDL_SCANCODE_CLEAR, SDL_SCANCODE_CLEAR, VK::Clear},
    {SDL_SCANCODE_APPLICATION, SDL_SCANCODE_APPLICATION, VK::Menu},
    {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LCTRL, VK::LeftControl},
    {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LSHIFT, VK::LeftShift},
    {SDL_SCANCODE_LALT, SDL_SCANCODE_LALT, VK::LeftAlt},
    {SDL_SCANCODE_LGUI, SDL_SCANCODE_LGUI, VK::LeftSystem},
    {SDL_SCANCODE_RCTRL, SDL_SCANCODE_RCTRL, VK::RightControl},
    {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RSHIFT, VK::RightShift},
    {SDL_SCANCODE_RALT, SDL_SCANCODE_RALT, VK::RightAlt},
    {SDL_SCANCODE_RGUI, SDL_SCANCODE_RGUI, VK::RightSystem},
};

// Writes each run out key by key; scancodes in no run keep the 0 they start with. For
// SDL_SCANCODE_7 the run starts at SDL_SCANCODE_1, so the offset is 6 and the result is Digit0 + 1
// + 6, or Digit0 + 7. If two runs covered the same scancode, the later one would win.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> BuildLookup() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> lookup{};
    for (const KeyRun& run : keyTable) {
        // Counts in an int because SDL_Scancode is a plain enum without an increment operator.
        for (int code = run.first; code <= run.last; ++code) {
            lookup[code] = static_cast<std::uint8_t>(run.firstVirtualKey + (code - run.first));
        }
    }
    return lookup;
}

// Evaluated by the compiler, so a run reaching past SDL_NUM_SCANCODES fails the build instead of
// writing out of bounds. Several scancodes may share a key, as Return and keypad Enter do, so the
// table can't be inverted.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> lookup = BuildLookup();

} // namespace

// Returns the sided key, such as LeftShift or RightShift, or 0 for a scancode that is out of range
// or not in the table. Callers must test for 0 before they record a key.
std::uint8_t VirtualKeyFromScancode(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return lookup[scancode];
}

// Gives mouse buttons numbers in the virtual-key range, so that one KeyState can hold buttons and
// keys together. None gives 0.
std::uint8_t VirtualKeyOfButton(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return VirtualKey::LeftButton;
        case MouseButton::Right:
            return VirtualKey::RightButton;
        case MouseButton::Middle:
            return VirtualKey::MiddleButton;
        case MouseButton::Extra1:
            return VirtualKey::ExtraButton1;
        case MouseButton::Extra2:
            return VirtualKey::ExtraButton2;
        default:
            return 0;
    }
}

// Returns the character for the four keys whose virtual-key number is also their control-character
// code, which is why a cast is enough. Another key can join this list only if its two numbers
// agree; 0 means the key has no such character.
char16_t ControlCharacterOfKey(std::uint8_t virtualKey) {
    switch (virtualKey) {
        case VirtualKey::Backspace:
        case VirtualKey::Tab:
        case VirtualKey::Enter:
        case VirtualKey::Escape:
            return static_cast<char16_t>(virtualKey);
        default:
            return 0;
    }
}

// Records the key by side but reports it without one: pressing right Shift marks RightShift in
// keys, while the event carries Shift. The state changes before the event is returned, so whoever
// handles the event sees the table already updated. The window id stays 0 for the caller to fill
// in.
Event TakeKey(KeyState& keys, std::uint8_t sidedKey, bool down, bool repeat) {
    if (down) {
        keys.Press(sidedKey);
    } else {
        keys.Release(sidedKey);
    }
    Event event;
    event.type = down ? EventType::KeyDown : EventType::KeyUp;
    event.virtualKey = SideNeutralVirtualKey(sidedKey);
    event.repeat = repeat;
    return event;
}

// Merges the left and right forms of Shift, Control and Alt. Other keys come back unchanged,
// including LeftSystem and RightSystem, which keep their side in events too.
std::uint8_t SideNeutralVirtualKey(std::uint8_t virtualKey) {
    switch (virtualKey) {
        case VirtualKey::LeftShift:
        case VirtualKey::RightShift:
            return VirtualKey::Shift;
        case VirtualKey::LeftControl:
        case VirtualKey::RightControl:
            return VirtualKey::Control;
        case VirtualKey::LeftAlt:
        case VirtualKey::RightAlt:
            return VirtualKey::Alt;
        default:
            return virtualKey;
    }
}

} // namespace Platform
