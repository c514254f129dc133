/*
 * Turns SDL's events into Event records and updates the key-state table with the keys and mouse
 * buttons that go by. Poll takes one SDL event at a time and passes it to Translate, which hands
 * keys and window changes to their own helpers. One SDL event can give no record, one or several,
 * so results wait in a queue and Poll empties that before it asks SDL for more. The table is
 * therefore never ahead of the SDL event whose records are being handed out.
 */
#include "Platform/SDL/EventPump.h"

#include "Platform/SDL/KeyCodes.h"
#include "Platform/SDL/SdlSubsystem.h"

#include "Generic/Utf8.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <string_view>

namespace Platform {
namespace {

MouseButton ButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::Extra1;
        case SDL_BUTTON_X2:
            return MouseButton::Extra2;
        default:
            return MouseButton::None;
    }
}

} // namespace

struct EventPump::Impl {
    // Starts SDL's event system for as long as the pump lives; IsReady reports whether that
    // worked.
    SdlSubsystem events{SDL_INIT_EVENTS};
    KeyState keys;
    std::deque<Event> pending;

    void Translate(const SDL_Event& sdl);
    void TranslateKey(const SDL_KeyboardEvent& key);
    void TranslateWindow(const SDL_WindowEvent& window);
    void Push(Event event) { pending.push_back(event); }
};

// Queues a KeyDown or KeyUp and, for a pressed key that stands for a control character, a Char
// right after it. Enter going down gives KeyDown then Char, and coming up only KeyUp. Auto-repeats
// pass through here too, so a held Backspace keeps producing Char events.
void EventPump::Impl::TranslateKey(const SDL_KeyboardEvent& key) {
    const std::uint8_t sided = VirtualKeyFromScancode(key.keysym.scancode);
    if (sided == 0) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    Event event = TakeKey(keys, sided, down, key.repeat != 0);
    event.windowId = key.windowID;
    Push(event);
    // SDL's text input leaves out control characters, so they are made here. Push stored a copy of
    // the event, so it can be changed and queued again.
    if (const char16_t character = ControlCharacterOfKey(sided); down && character != 0) {
        event.type = EventType::Char;
        event.character = character;
        Push(event);
    }
}

void EventPump::Impl::TranslateWindow(const SDL_WindowEvent& window) {
    Event event;
    event.windowId = window.windowID;
    switch (window.event) {
        case SDL_WINDOWEVENT_MOVED:
            event.type = EventType::WindowMoved;
            event.x = window.data1;
            event.y = window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            event.type = EventType::Minimised;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            event.type = EventType::Restored;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.type = EventType::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Whatever is released elsewhere is never reported to us.
            keys.ReleaseAll();
            // No KeyUp is queued for the keys just released, so a receiver that tracks keys from
            // events must clear its own state on FocusLost.
            event.type = EventType::FocusLost;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // SDL by default also sends SDL_QUIT when the last window closes, so one close can
            // yield two Quit events.
            event.type = EventType::Quit;
            break;
        default:
            return;
    }
    Push(event);
}

void EventPump::Impl::Translate(const SDL_Event& sdl) {
    Event event;
    switch (sdl.type) {
        case SDL_QUIT:
            event.type = EventType::Quit;
            Push(event);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindow(sdl.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(sdl.key);
            break;
        case SDL_TEXTINPUT: {
            event.type = EventType::Char;
            event.windowId = sdl.text.windowID;
            const std::string_view text(sdl.text.text,
                                        strnlen(sdl.text.text, sizeof sdl.text.text));
            // Malformed text gives U+FFFD and decoding goes on, so nothing typed can make us
            // read past the text.
            for (std::size_t index = 0; index < text.size();) {
                char16_t units[2];
                // DecodeUtf8 moves index forward, which is what ends this loop. A character above
                // U+FFFF needs two code units: U+1F600 becomes D83D then DE00, queued as two Char
                // events in that order.
                const int count = EncodeUtf16(DecodeUtf8(text, index), units);
                for (int unit = 0; unit < count; ++unit) {
                    event.character = units[unit];
                    Push(event);
                }
            }
            break;
        }
        case SDL_MOUSEMOTION:
            event.type = EventType::MouseMove;
            event.windowId = sdl.motion.windowID;
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            Push(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            event.button = ButtonFromSdl(sdl.button.button);
            // Leaves before the key table is touched, since an unknown button has no virtual key
            // to record.
            if (event.button == MouseButton::None) {
                return;
            }
            const bool down = sdl.type == SDL_MOUSEBUTTONDOWN;
            if (down) {
                keys.Press(VirtualKeyOfButton(event.button));
            } else {
                keys.Release(VirtualKeyOfButton(event.button));
            }
            event.type = down ? EventType::MouseDown : EventType::MouseUp;
            event.windowId = sdl.button.windowID;
            event.x = sdl.button.x;
            event.y = sdl.button.y;
            Push(event);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Touchpads scroll in fractions of a notch; the engine takes those as smaller deltas.
            const float notches =
                sdl.wheel.preciseY != 0.0f ? sdl.wheel.preciseY : static_cast<float>(sdl.wheel.y);
            // Half a notch gives 60 and two notches towards the user give -240.
            event.wheelDelta = static_cast<std::int32_t>(std::lround(notches * 120.0f));
            // Purely horizontal scrolling, or a movement that rounds to nothing such as 0.004 of a
            // notch, gives no event.
            if (event.wheelDelta == 0) {
                return;
            }
            event.type = EventType::MouseWheel;
            event.windowId = sdl.wheel.windowID;
            event.x = sdl.wheel.mouseX;
            event.y = sdl.wheel.mouseY;
            // Read from the same table that the key and button cases update, so the flags match
            // the moment of this wheel event.
            event.keyFlags = keys.ButtonAndModifierFlags();
            Push(event);
            break;
        }
        default:
            break;
    }
}

EventPump::EventPump() : m_impl(std::make_unique<Impl>()) {}

EventPump::~EventPump() = default;

bool EventPump::IsReady() const {
    return m_impl->events.IsStarted();
}

bool EventPump::Poll(Event& event) {
    SDL_Event sdl;
    // Loops because many SDL events translate to nothing; one such event must not look like an
    // empty queue.
    while (m_impl->pending.empty() && IsReady() && SDL_PollEvent(&sdl) != 0) {
        m_impl->Translate(sdl);
    }
    if (m_impl->pending.empty()) {
        // The caller's event is left untouched here.
        return false;
    }
    event = m_impl->pending.front();
    m_impl->pending.pop_front();
    return true;
}

void EventPump::PostQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out and a
    // negative value is an error. A default Event already has type Quit.
    if (!IsReady() || SDL_PushEvent(&quit) != 1) {
        // Without SDL's queue the request must still end the loop that asked for it.
        m_impl->Push(Event{});
    }
}

const KeyState& EventPump::Keys() const {
    return m_impl->keys;
}

} // namespace Platform
