#pragma once
// What every drawing operation receives: the device with its capabilities and presentation
// parameters, the back-buffer size, the post-processing chain and its pass layout, and the world
// and view transforms most recently set on the device.
#include "Platform/GL/Device.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>

namespace KPostProcessing {
class CKPostProcessing;
}

class CKD3DWindow {
public:
    // Queries the capabilities and the back-buffer size from the device.
    explicit CKD3DWindow(Platform::Device* device);
    ~CKD3DWindow();
    CKD3DWindow(const CKD3DWindow&) = delete;
    CKD3DWindow& operator=(const CKD3DWindow&) = delete;

    // Chooses the pass layout from the device's simultaneous render targets and creates the
    // post-processing chain (replacing one it had). 0, or E_OUTOFMEMORY.
    KResult CreatePostProcessing();

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    // Passes the post-processing needs for its three scene targets, and targets bound per pass.
    std::int32_t m_renderPasses = 0;
    std::int32_t m_targetsPerPass = 0;
    // Owned.
    KPostProcessing::CKPostProcessing* m_postProcessing = nullptr;
    // Not owned: the device belongs to whoever created it.
    Platform::Device* m_device = nullptr;
    Platform::Caps m_caps{};
    // Kept to reset the device after a loss.
    Platform::PresentParameters m_presentParameters{};
    Platform::Matrix m_firstMatrix = Platform::Matrix::Identity();
    // Objects that set the world or view transform copy it here first, so that others (camera-
    // facing quads) can read the current one.
    Platform::Matrix m_worldMatrix = Platform::Matrix::Identity();
    Platform::Matrix m_viewMatrix = Platform::Matrix::Identity();
    // The launcher's anisotropic filtering level (0: off), read when samplers are recorded.
    std::int32_t m_maxAnisotropy = 0;
};
