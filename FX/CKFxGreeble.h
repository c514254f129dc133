#pragma once
// A swaying spiral tower of small boxes: 64 rings of 30 boxes scattered round a wobbling circle,
// climbing ring by ring. The whole mesh is generated again every update from the phase, which
// the timeline animates. The demo keeps a solid, lit tower and a wireframe, additive one that
// follows the first one's phase.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "Generic/HashRandom.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;

class CKFxGreeble : public CK3DObject {
public:
    static constexpr std::int32_t kRings = 64;
    static constexpr std::int32_t kBoxesPerRing = 30;
    static constexpr std::int32_t kBoxes = kRings * kBoxesPerRing;
    static constexpr std::int32_t kVertexCount = 46080;
    static constexpr std::int32_t kIndexCount = 69120;
    // Only the lower half of the tower (rings 0 to 31) is drawn.
    static constexpr std::int32_t kDrawnPrimitives = 11520;
    static constexpr std::uint32_t kSolidColor = 0xFF646464;
    static constexpr std::uint32_t kWireframeColor = 0xFF102040;
    // Highlight exponent: a moderate, broad highlight on the grey boxes.
    static constexpr float kSpecularPower = 16.0f;

    CKFxGreeble() = default;
    ~CKFxGreeble() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Builds the mesh into the buffers; E_OUTOFMEMORY when a segment cannot be grown.
    KResult generateGeometry(const Platform::Vector3& size);

    // The ring radius R of ring r.
    static float RingRadius(std::int32_t ring, float phase, float baseRadius, float radiusSwing);
    // The centre of box i (0 to 29) of ring r, before the box's turn.
    static sFloat3 BoxCentre(std::int32_t ring, std::int32_t i, const Platform::Vector3& size,
                             float phase, float baseRadius, float radiusSwing);
    // All 46080 vertices and all 69120 indices, written where the buffers reserve them.
    static void BuildVertices(sColoredVertexNormal* out, const Platform::Vector3& size, float phase,
                              float baseRadius, float radiusSwing, std::uint32_t color);
    static void BuildIndices(std::uint16_t* out);

    float m_baseRadius = 0.6f;
    float m_phase = 0.0f;
    float m_radiusSwing = 1.0f;
    // 1: the wireframe, additive, unlit look in dark blue.
    std::uint8_t m_wireframe = 0;
    std::unique_ptr<CKVertexBuffer<sColoredVertexNormal>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    // Not owned; the drawing does not use it.
    CKD3DTexture* m_texture = nullptr;

private:
    void SetupRenderState();
};
