#include "FX/SceneDrawing.h"

#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"

#if __has_include("Engine/PostProcessing/CKPostProcessing.h")
#include "Engine/PostProcessing/CKPostProcessing.h"
#define KVT_HAS_POST_PROCESSING 1
#endif

namespace SceneDrawing {

namespace {
float g_detailFactor = 1.0f;
}

float DetailFactor() {
    return g_detailFactor;
}

void SetDetailFactor(float detailFactor) {
    g_detailFactor = detailFactor;
}

KResult SetWorldTransform(CKD3DWindow* window, const Platform::Matrix& world) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    window->m_worldMatrix = world;
    return window->m_device->SetTransform(Platform::TransformType::World, world);
}

KResult BindSceneTargets(CKD3DWindow* window) {
    if (!window) {
        return E_POINTER;
    }
#ifdef KVT_HAS_POST_PROCESSING
    if (window->m_postProcessing) {
        return window->m_postProcessing->BindSceneTargets(window);
    }
#endif
    return S_OK;
}

} // namespace SceneDrawing
