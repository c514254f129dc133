#pragma once
// A thin line along a smooth random curve, revealed progressively: the curve is a uniform cubic
// B-spline through the control points of a seeded random walk, so each seed gives its own,
// reproducible curve, and the progress value (0 to 1, from the timeline) says how much of it is
// drawn.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class Line;
}

class CKFxLinePainter : public CK3DObject {
public:
    // 16-bit indices reach this many points.
    static constexpr std::int32_t kMaxPoints = 65536;

    struct sIndexPair {
        std::uint16_t first;
        std::uint16_t second;
    };

    CKFxLinePainter();
    ~CKFxLinePainter() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Samples the curve of `count` walk steps at the launcher's detail factor; the owner calls
    // buildGeometry next. -1 when the points cannot be held.
    virtual KResult generatePath(std::int32_t count);
    virtual KResult buildVertices();
    virtual KResult buildIndices();
    // -1 without points.
    virtual KResult buildGeometry(std::int32_t unused = 0);
    virtual KResult setupRenderState(CKD3DWindow* window);

    // The walk step of index k.
    Platform::Vector3 Step(std::int32_t k) const;
    static Platform::Vector3 WalkStep(std::int32_t seed, const Platform::Vector3& amplitude,
                                      std::int32_t k);
    // The points of `count` walk steps at `samples` points a step.
    static std::vector<Platform::Vector3> SamplePath(std::int32_t seed,
                                                     const Platform::Vector3& amplitude,
                                                     std::int32_t count, std::int32_t samples);
    // Lines drawn at the current progress.
    std::int32_t DrawnLines() const;

    std::unique_ptr<CKVertexBuffer<sColoredVertex>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    std::int32_t m_vertexCount = 0;
    std::int32_t m_primitiveCount = 0;
    std::int32_t m_indexCount = 0;
    float m_progress = 1.0f;
    // Above 1: drawn as a wide line of this many pixels instead of thin device lines.
    float m_width = 1.0f;
    std::int32_t m_seed = 0;
    Platform::Vector3 m_amplitude = {0.0f, 0.0f, 0.0f};
    std::vector<sColoredVertex> m_vertices;
    std::vector<sIndexPair> m_indices;
    std::vector<Platform::Vector3> m_points;
    std::int32_t m_pointCount = 0;
    std::unique_ptr<Platform::Line> m_line;

private:
    KResult DrawWide(CKD3DWindow* window, std::int32_t points);
    // The device buffers alone hold the geometry (the arrays are freed).
    bool m_geometryOnDevice = false;
};
