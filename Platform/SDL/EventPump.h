#pragma once
// Takes the window system's pending events without blocking and hands them out as Event records,
// keeping the key-state table current on the way.
#include "Platform/SDL/Event.h"
#include "Platform/SDL/KeyState.h"

#include <memory>

namespace Platform {

class EventPump {
public:
    EventPump();
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // False when the event system could not be started; Poll then never yields anything.
    bool IsReady() const;

    // The next pending event, or false when the queue is empty.
    bool Poll(Event& event);

    // Queues a Quit event behind whatever is already pending.
    void PostQuit();

    const KeyState& Keys() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
