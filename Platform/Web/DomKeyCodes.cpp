/*
 * Turns a browser key code into an SDL scancode by trying three forms in turn: a letter, a prefix
 * with a number, then an exact name from a table. The helpers return 0 when the code is not of
 * their form, which sends the lookup on to the next one. The only state is constant tables, so
 * calls may come in any order.
 */
#include "Platform/Web/DomKeyCodes.h"

#include <SDL_scancode.h>

#include <charconv>

namespace Platform {
namespace {

struct NamedKey {
    std::string_view code;
    int scancode;
};

// Digit0 and Numpad0 stand here because their scancodes follow those of 9, so counting up from 1
// would not reach them.
constexpr NamedKey kNamedKeys[] = {
    {"Digit0", SDL_SCANCODE_0},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"Enter", SDL_SCANCODE_RETURN},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Home", SDL_SCANCODE_HOME},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"NumpadClear", SDL_SCANCODE_CLEAR},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltRight", SDL_SCANCODE_RALT},
    {"MetaRight", SDL_SCANCODE_RGUI},
};

// "Digit1".."Digit9", "Numpad1".."Numpad9" and "F1".."F24": a prefix and a number in a range.
struct NumberedSeries {
    std::string_view prefix;
    int first;
    // Inclusive, as is first; scancodes must run without a gap from firstScancode across the whole
    // range.
    int last;
    int firstScancode;
};

// F appears twice because the scancodes of F12 and F13 are not adjacent.
constexpr NumberedSeries kNumberedSeries[] = {
    {"Digit", 1, 9, SDL_SCANCODE_1},
    {"Numpad", 1, 9, SDL_SCANCODE_KP_1},
    {"F", 1, 12, SDL_SCANCODE_F1},
    {"F", 13, 24, SDL_SCANCODE_F13},
};

// "KeyA".."KeyZ".
int FromLetter(std::string_view code) {
    constexpr std::string_view prefix = "Key";
    // The exact length leaves one character after the prefix, so back() is the letter itself.
    if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const char letter = code.back();
    // "KeyC" gives SDL_SCANCODE_A + 2; a lower-case letter gives 0.
    return letter >= 'A' && letter <= 'Z' ? SDL_SCANCODE_A + (letter - 'A') : 0;
}

int FromNumbered(std::string_view code) {
    for (const NumberedSeries& series : kNumberedSeries) {
        // A code equal to the bare prefix is skipped too, so digits is never empty and front()
        // below is valid.
        if (code.size() <= series.prefix.size() ||
            code.substr(0, series.prefix.size()) != series.prefix) {
            continue;
        }
        const std::string_view digits = code.substr(series.prefix.size());
        int number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // "Digit01" or "F1x" are no codes of these series.
        if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0') {
            // "NumpadEnter" matches a prefix but fails to parse, ends up with 0 here and is found
            // in kNamedKeys later.
            continue;
        }
        // "F15" parses in the first F series but is out of its range; the loop goes on to the
        // second, which gives SDL_SCANCODE_F13 + 2.
        if (number >= series.first && number <= series.last) {
            return series.firstScancode + (number - series.first);
        }
    }
    return 0;
}

} // namespace

int ScancodeFromDomCode(std::string_view code) {
    if (const int letter = FromLetter(code); letter != 0) {
        return letter;
    }
    if (const int numbered = FromNumbered(code); numbered != 0) {
        return numbered;
    }
    // Names must match whole and in case.
    for (const NamedKey& key : kNamedKeys) {
        if (key.code == code) {
            return key.scancode;
        }
    }
    return 0;
}

} // namespace Platform
