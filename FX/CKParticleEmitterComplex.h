#pragma once
// An emitter with a list of birth points: each new particle is born at the next point (in turn,
// wrapping), offset by the emission position.
#include "FX/CKParticleEmitter.h"

class CKParticleEmitterComplex : public CKParticleEmitter {
public:
    CKParticleEmitterComplex() = default;
    ~CKParticleEmitterComplex() override;

    // Advances the cursor first, so the first position handed out is the second point.
    Platform::Vector3 getEmissionPosition() override;
    // Also the cursor, so that the first particle is born at the second point again.
    void rewind() override;

    CKArray<Platform::Vector3> m_points;
    std::int32_t m_cursor = 0;
};
