#pragma once
// A closed tube with a figure-eight cross-section wound along a knot of p turns round the
// vertical axis and q vertical oscillations. The whole mesh is generated again every update: the
// knot's radius swells with time, bulges travel along the tube and its thickness follows the
// music level. Environment-mapped when a texture is given.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;

class CKFxTorusKnot : public CK3DObject {
public:
    static constexpr std::int32_t kVerticesPerRing = 20;
    static constexpr std::int32_t kTrianglesPerRing = 2 * kVerticesPerRing;
    static constexpr std::int32_t kIndicesPerRing = 3 * kTrianglesPerRing;
    // 16-bit indices address at most this many rings.
    static constexpr std::int32_t kMaxRings = 65536 / kVerticesPerRing;
    static constexpr std::uint32_t kVertexColor = 0xB4FFFFFF;
    // Highlight exponent: a moderate, broad highlight on the yellow tube.
    static constexpr float kSpecularPower = 16.0f;

    CKFxTorusKnot() = default;
    ~CKFxTorusKnot() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Rebuilds the mesh into the buffers for the launcher's detail factor.
    KResult generateGeometry(float p, float q, float morph, float thickness);

    // Rings for a detail factor: 500 per unit, at most what 16-bit indices can address.
    static std::int32_t RingCount(float detailFactor);
    // The whole mesh of `rings` rings: 20 vertices and 120 indices a ring. Texture coordinates
    // are left as they are: the textured look generates its own from the reflection vector.
    static void BuildMesh(sColoredTexturedVertexNormal* vertices, std::uint16_t* indices,
                          std::int32_t rings, float p, float q, float morph, float thickness);

    std::unique_ptr<CKVertexBuffer<sColoredTexturedVertexNormal>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    // Not owned; set before Init.
    CKD3DTexture* m_texture = nullptr;

private:
    void SetupRenderState();
};
