#pragma once
// The base of everything the demo updates and draws each frame: effects, the camera, the
// post-processing chain, render targets and the on-screen tools.
#include "Engine/EngineMath.h"
#include "Generic/ResultCodes.h"

class CKD3DWindow;
class CKDemo;
class CKEffectFile;

class CKFx {
public:
    CKFx() = default;
    CKFx(const CKFx&) = delete;
    CKFx& operator=(const CKFx&) = delete;

    // Releases the effect file: its effect, then the holder.
    virtual ~CKFx();
    // Creates buffers, textures and the render-state block; a second call must not duplicate.
    virtual KResult Init(CKD3DWindow* window) = 0;
    // Advances the animation by one frame. spectrum holds 1024 values; channelVolumes may be
    // null; frameTime is in milliseconds, time in seconds of music.
    virtual KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                           const int* channelVolumes, float pulse, float frameTime, float time) = 0;
    virtual KResult Render(CKD3DWindow* window) = 0;
    // Releases device objects that do not survive a device reset.
    virtual KResult OnLostDevice() = 0;
    // Creates them again and uploads the kept memory copies.
    virtual KResult OnResetDevice(CKD3DWindow* window) = 0;
    virtual void SetDemo(CKDemo* demo);

    // An effect whose picture depends on the frames before this one (a simulation) says so, and
    // is told before each Update how many seconds its slices have kept it on since the
    // production began. It then shows at any moment what playing from the start shows there,
    // however the run reached that moment (a jump, a loop, a run that starts late). Effects drawn
    // from the moment alone keep the defaults and are never told.
    virtual bool KeepsState() const { return false; }
    virtual void SetActiveTime(double seconds) { static_cast<void>(seconds); }
    // Told once when the slices switch the effect off: what it keeps only to draw faster while
    // it is on may go, and be made again when it is next drawn.
    virtual void OnSwitchedOff() {}

    // Owning demo, not owned.
    CKDemo* m_demo = nullptr;
    Platform::Matrix m_worldMatrix = Platform::Matrix::Identity();
    sMatrix3 m_rotationMatrix = sMatrix3::Identity();
    Platform::Vector3 m_worldPosition = {0.0f, 0.0f, 0.0f};
    Platform::Vector3 m_worldScale = {1.0f, 1.0f, 1.0f};
    // Owned; only the post-processing chain has one.
    CKEffectFile* m_effectFile = nullptr;
    // The technique selected in the effect file; opaque to everyone but the effect file.
    const void* m_technique = nullptr;
};
