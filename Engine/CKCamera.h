#pragma once
// The viewpoint of the demo. Its position and angles are written by camera splines, mouse look
// and keys; the demo turns them into the direction vectors below and the view matrix once per
// frame. It draws nothing and reacts to none of the frame operations.
#include "Engine/CK3DObject.h"

class CKCamera : public CK3DObject {
public:
    CKCamera();
    ~CKCamera() override = default;

    KResult Init(CKD3DWindow* window) override { return CKFx::Init(window); }
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    KResult Render(CKD3DWindow* window) override { return CKFx::Render(window); }
    KResult OnLostDevice() override { return CKFx::OnLostDevice(); }
    KResult OnResetDevice(CKD3DWindow* window) override { return CKFx::OnResetDevice(window); }

    // Unit viewing direction.
    Platform::Vector3 m_forward = {0.0f, 0.0f, 1.0f};
    Platform::Vector3 m_up = {0.0f, 1.0f, 0.0f};
    // To the viewer's right (up x forward) once the view has been updated.
    Platform::Vector3 m_side = {1.0f, 0.0f, 0.0f};
};
