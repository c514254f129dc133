#pragma once
// A fixed set of random points in a cube, each drawn as a camera-facing textured quad and moved,
// turned and scaled with the object's transform: a star field.
#include "FX/CKFxParticleSystem.h"

class CKFxParticleCloud : public CKFxParticleSystem {
public:
    CKFxParticleCloud() = default;
    ~CKFxParticleCloud() override;

    KResult Init(CKD3DWindow* window) override;
    KResult initRendering(CKD3DWindow* window, bool alphaBlend) override;
    // Appends particle-limit points, point i at radius x hashSignedVector(seed + i).
    KResult generatePoints();
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // Its points are fixed: every frame is drawn from the transform alone.
    bool KeepsState() const override { return false; }

    float m_radius = 0.0f;
    float m_quadSize = 1.0f;
    CKArray<Platform::Vector3> m_points;
};
