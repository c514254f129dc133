#include "Engine/CKD3DWindow.h"

#include "Platform/GL/Surface.h"

#include <memory>

// The chain is built with the post-processing effects; until that class exists no window can
// own one.
#if __has_include("Engine/PostProcessing/CKPostProcessing.h")
#include "Engine/PostProcessing/CKPostProcessing.h"
#define KVT_HAS_POST_PROCESSING 1
#endif

CKD3DWindow::CKD3DWindow(Platform::Device* device) : m_device(device) {
    if (!m_device) {
        return;
    }
    m_device->GetDeviceCaps(m_caps);
    std::shared_ptr<Platform::Surface> backBuffer;
    Platform::SurfaceDesc desc{};
    if (Succeeded(m_device->GetBackBuffer(0, backBuffer)) && backBuffer &&
        Succeeded(backBuffer->GetDesc(desc))) {
        m_width = static_cast<std::int32_t>(desc.width);
        m_height = static_cast<std::int32_t>(desc.height);
    }
}

CKD3DWindow::~CKD3DWindow() {
#ifdef KVT_HAS_POST_PROCESSING
    delete m_postProcessing;
#endif
    m_postProcessing = nullptr;
}
