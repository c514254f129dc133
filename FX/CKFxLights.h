#pragma once
// A list of fixed-function lights, set and switched on in list order when drawn. What draws after
// it in the frame is lit by them wherever its block turns lighting on.
#include "Engine/CKFx.h"
#include "Generic/CKArray.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>

class CKFxLights : public CKFx {
public:
    CKFxLights() = default;
    ~CKFxLights() override = default;

    // Appends a copy; returns the number of lights afterwards (unchanged when the list cannot
    // grow).
    std::int32_t AddLight(const Platform::Light& light);

    KResult Init(CKD3DWindow* window) override { return CKFx::Init(window); }
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    // Light i of the device = light i of the list, then enabled. Nothing is disabled: indices
    // beyond the list keep what they had. The first failure is returned.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override { return CKFx::OnLostDevice(); }
    KResult OnResetDevice(CKD3DWindow* window) override { return CKFx::OnResetDevice(window); }

    CKArray<Platform::Light> m_lights;
};
