#pragma once
// A cloud of small, randomly turned cubes on an ellipsoid shell, environment-mapped. The mesh is
// generated once; the cloud moves only by its transform, which the timeline drives.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "Generic/HashRandom.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;

class CKFxDebris : public CK3DObject {
public:
    static constexpr std::int32_t kCubes = 1000;
    static constexpr std::int32_t kVertexCount = 24000;
    static constexpr std::int32_t kIndexCount = 36000;
    // Only the first 500 cubes are drawn.
    static constexpr std::int32_t kDrawnPrimitives = 6000;
    static constexpr float kHalfEdge = 0.1f;
    // Highlight exponent, the same as the other scene effects'; highlights are off here.
    static constexpr float kSpecularPower = 16.0f;

    CKFxDebris() = default;
    ~CKFxDebris() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Builds the cloud into the buffers; E_OUTOFMEMORY when a segment cannot be grown.
    KResult generateGeometry(const Platform::Vector3& size);

    // Cube i's centre: a point of the unit sphere scaled by the size per axis.
    static sFloat3 CubeCentre(std::int32_t cube, const Platform::Vector3& size);
    static void BuildVertices(sColoredVertexNormal* out, const Platform::Vector3& size);
    static void BuildIndices(std::uint16_t* out);

    std::unique_ptr<CKVertexBuffer<sColoredVertexNormal>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    // Not owned; selects environment mapping.
    CKD3DTexture* m_texture = nullptr;

private:
    void SetupRenderState();
};
