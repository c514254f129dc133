#include "Application/Web/CKCanvasLoopPlatform.h"

#include "Application/CKRenderWindow.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/PresentArea.h"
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

void CKCanvasLoopPlatform::MapPointer(std::int32_t& x, std::int32_t& y) {
    if (!m_window.window || !m_window.windowObject) {
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_window.window->GetClientSize(width, height);
    const std::int32_t bufferWidth = m_window.windowObject->m_width;
    const std::int32_t bufferHeight = m_window.windowObject->m_height;
    Platform::WindowToBackBuffer(Platform::FitBackBuffer(width, height, bufferWidth, bufferHeight),
                                 bufferWidth, bufferHeight, x, y);
}
