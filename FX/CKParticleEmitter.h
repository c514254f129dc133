#pragma once
// Where and how particles are born. Emitters are owned by other objects (a path flower embeds
// one) and registered with a particle system, which keeps their particles in the emitter's live
// and free lists and advances the emitter's clock.
#include "Engine/CK3DObject.h"
#include "Generic/CKArray.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>

class CKFxParticleSystem;

// One live (or recycled) particle.
struct sSimParticle {
    Platform::Vector3 position;
    Platform::Vector3 velocity;
    // Emitter time at birth.
    float birthTime;
    float size;
    Platform::ColorValue color;
    float spinAngle;
    // 1 turns forwards, 0 backwards.
    std::uint8_t spinDirection;
    sSimParticle* next;
};

class CKParticleEmitter : public CK3DObject {
public:
    CKParticleEmitter() = default;
    // Frees the colour table. The particles belong to the system the emitter is registered with:
    // an emitter that goes first hands them back to it, so neither side is left pointing at
    // memory the other has freed.
    ~CKParticleEmitter() override;

    KResult Init(CKD3DWindow* window) override { return CKFx::Init(window); }
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    KResult Render(CKD3DWindow* window) override { return CKFx::Render(window); }
    KResult OnLostDevice() override { return CKFx::OnLostDevice(); }
    KResult OnResetDevice(CKD3DWindow* window) override { return CKFx::OnResetDevice(window); }

    virtual Platform::Vector3 getEmissionPosition();
    // Back to the start of the emitter's life: its clock and its last burst at 0. The system that
    // holds its particles takes them back first.
    virtual void rewind();

    // Appends a colour-table entry, opaque black until the caller sets it; null when the table
    // cannot grow.
    Platform::ColorValue* appendColor();

    float m_emitterTime = 0.0f;
    float m_lastEmissionTime = 0.0f;
    std::uint32_t m_burstSize = 0;
    float m_burstInterval = 0.0f;
    Platform::ColorValue m_color = {0.0f, 0.0f, 0.0f, 1.0f};
    CKArray<Platform::ColorValue> m_colorTable;
    Platform::Vector3 m_emissionPosition = {0.0f, 0.0f, 0.0f};
    Platform::Vector3 m_initialVelocity = {0.0f, 0.0f, 0.0f};
    float m_randomSpeed = 0.0f;
    // Newest first.
    sSimParticle* m_liveList = nullptr;
    sSimParticle* m_freeList = nullptr;
    std::uint32_t m_liveCount = 0;
    float m_lifetime = 0.0f;
    float m_size = 0.0f;

private:
    friend class CKFxParticleSystem;
    // The system whose lists these are, while registered; not owned.
    CKFxParticleSystem* m_system = nullptr;
};
