/*
 * Keeps lights in a growing list and, when rendered, sets each one in the device slot that has its
 * list index. An empty list succeeds without looking at the window, so a null window is an error
 * only once a light exists.
 */
#include "FX/CKFxLights.h"

#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"

std::int32_t CKFxLights::AddLight(const Platform::Light& light) {
    m_lights.Append(light);
    return m_lights.GetCount();
}

KResult CKFxLights::Render(CKD3DWindow* window) {
    if (m_lights.GetCount() == 0) {
        return S_OK;
    }
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    for (std::int32_t i = 0; i < m_lights.GetCount(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        KResult result = window->m_device->SetLight(index, m_lights[i]);
        if (Failed(result)) {
            return result;
        }
        result = window->m_device->LightEnable(index, true);
        if (Failed(result)) {
            return result;
        }
    }
    return S_OK;
}
