#pragma once
// The canvas's input as Event records, the same records and virtual keys as the desktop's event
// pump (Platform/SDL/EventPump.h): the browser hands its events to callbacks, which queue them
// here until the main loop's next pass takes them. Keeps the key-state table current on the way.
#include "Platform/SDL/Event.h"
#include "Platform/SDL/KeyState.h"

#include <memory>

namespace Platform {

class EventPump {
public:
    // Listens to the page's keys, the canvas's pointer (a button's release anywhere in the page)
    // and the page's focus and visibility until destroyed.
    EventPump();
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    bool IsReady() const;
    // The next pending event, or false when the queue is empty.
    bool Poll(Event& event);
    // Queues a Quit event behind whatever is already pending.
    void PostQuit();
    const KeyState& Keys() const;

    // Where the last pointer event put the pointer, in drawing-buffer pixels, and the buttons
    // held (KeyState's button flags): what the program was told, for the page to show.
    struct PointerState {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint16_t buttons = 0;
    };
    PointerState Pointer() const;

    // The queue and the key table the browser's callbacks fill.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
