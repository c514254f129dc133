/*
 * Serves the main loop from the event pump and from the window, device and window object held in
 * one sRenderWindow. Both are kept by reference and must outlive this object. ConsumeEvent offers
 * an event first to the window drag, then to the Alt+Enter toggle, whose flag lasts between calls,
 * so events must arrive in order.
 */
#include "Application/CKWindowLoopPlatform.h"

#include "Application/CKRenderWindow.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/KeyCodes.h"
#include "Platform/SDL/Window.h"

#include <chrono>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

CKWindowLoopPlatform::CKWindowLoopPlatform(sRenderWindow& window, Platform::EventPump& pump)
    : m_window(window), m_pump(pump) {}

bool CKWindowLoopPlatform::PollEvent(Platform::Event& event) {
    return m_pump.Poll(event);
}

void CKWindowLoopPlatform::PostQuit() {
    m_pump.PostQuit();
}

void CKWindowLoopPlatform::Sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KResult CKWindowLoopPlatform::TestCooperativeLevel() {
    return m_window.device->TestCooperativeLevel();
}

KResult CKWindowLoopPlatform::ResetDevice() {
#if defined(__GLIBC__)
    // What the loss released (every device object) goes back to the system before the objects
    // are made again, rather than staying in the heap beside them.
    malloc_trim(0);
#endif
    // Needs the device and the window object to exist. The parameters are the window object's,
    // which may differ from those first asked for in deviceSettings.
    return m_window.device->Reset(m_window.windowObject->m_presentParameters);
}

void CKWindowLoopPlatform::BeginWindowDrag() {
    m_window.window->BeginDrag();
}

bool CKWindowLoopPlatform::ConsumeFullScreenToggle(const Platform::Event& event) {
    using Platform::EventType;
    namespace VK = Platform::VirtualKey;
    const bool enter = event.virtualKey == VK::Enter;
    switch (event.type) {
        case EventType::KeyDown:
            if (enter && m_pump.Keys().IsDown(VK::Alt)) {
                // Auto-repeat is swallowed but does not toggle, so a long press switches once.
                if (!event.repeat) {
                    m_window.window->ToggleFullScreen();
                }
                m_toggleEnterHeld = true;
                return true;
            }
            // Another key press ends the toggle's claim, so a later plain Enter keeps its
            // character and release.
            m_toggleEnterHeld = false;
            return false;
        case EventType::Char:
            return m_toggleEnterHeld && event.character == VK::Enter;
        case EventType::KeyUp:
            // Alt is not checked: it may be let go before Enter.
            if (enter && m_toggleEnterHeld) {
                m_toggleEnterHeld = false;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool CKWindowLoopPlatform::ConsumeEvent(const Platform::Event& event) {
    if (m_window.window && m_window.window->TrackDrag(event)) {
        return true;
    }
    return m_window.window && ConsumeFullScreenToggle(event);
}

void CKWindowLoopPlatform::MapPointer(std::int32_t& x, std::int32_t& y) {
    // Without a window or window object the position stays as given.
    if (!m_window.window || !m_window.windowObject) {
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_window.window->GetClientSize(width, height);
    ClientPointToBackBuffer(*m_window.windowObject, width, height, x, y);
}
