#pragma once
// A path that grows itself: a smooth random walk in 3D, swept with a square tube, carrying an
// emitter whose birth points lie along the walk so that particles sprout from the tube.
#include "FX/CKFxPathPainter.h"
#include "FX/CKParticleEmitterComplex.h"

#include <cstdint>

class CKFxPathFlower : public CKFxPathPainter {
public:
    CKFxPathFlower();
    ~CKFxPathFlower() override;

    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // count control points, each sampled 6 x detail times along a uniform cubic B-spline; every
    // tenth control point also gives the emitter a birth point.
    KResult generatePath(std::int32_t controlPoints) override;
    KResult buildVertices() override;
    KResult buildIndices() override;
    KResult setupRenderState(CKD3DWindow* window) override;

    // The random-walk step for index k, per axis.
    Platform::Vector3 Step(std::uint32_t k) const;

    std::int32_t m_seed = 0;
    float m_amplitudeX = 0.0f;
    float m_amplitudeY = 0.0f;
    float m_amplitudeZ = 0.0f;
    CKParticleEmitterComplex m_emitter;
    std::uint32_t m_color = 0;
};
