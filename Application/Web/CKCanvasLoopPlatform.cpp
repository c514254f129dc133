/*
 * Answers the main loop's calls by passing them on to the page's event pump and the render
 * window's device. Both are held by reference, so they must outlive this object.
 */
#include "Application/Web/CKCanvasLoopPlatform.h"

#include "Application/CKRenderWindow.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/Web/EventPump.h"
#include "Platform/Web/Window.h"

CKCanvasLoopPlatform::CKCanvasLoopPlatform(sRenderWindow& window, Platform::EventPump& pump)
    : m_window(window), m_pump(pump) {}

bool CKCanvasLoopPlatform::PollEvent(Platform::Event& event) {
    return m_pump.Poll(event);
}

void CKCanvasLoopPlatform::PostQuit() {
    m_pump.PostQuit();
}

void CKCanvasLoopPlatform::Sleep(std::uint32_t) {}

KResult CKCanvasLoopPlatform::TestCooperativeLevel() {
    return m_window.device->TestCooperativeLevel();
}

KResult CKCanvasLoopPlatform::ResetDevice() {
    return m_window.device->Reset(m_window.windowObject->m_presentParameters);
}

void CKCanvasLoopPlatform::BeginWindowDrag() {}

// Leaves the point as it came while the window or its object is missing. The client size is read
// on each call, so no stored size can go stale.
void CKCanvasLoopPlatform::MapPointer(std::int32_t& x, std::int32_t& y) {
    if (!m_window.window || !m_window.windowObject) {
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_window.window->GetClientSize(width, height);
    ClientPointToBackBuffer(*m_window.windowObject, width, height, x, y);
}
