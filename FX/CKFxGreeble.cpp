/*
 * Computes a tower of 1920 boxes anew on every update. Update passes the current phase, base
 * radius and swing through generateGeometry to BuildVertices, which sizes the boxes per ring and
 * asks BoxCentre for each position; BoxLayout then writes the vertices and the fixed index list.
 * The animated members therefore have to be set before Update for the frame to show them. Boxes
 * are written ring by ring from the bottom, and the drawn part of the mesh relies on that order.
 */
#include "FX/CKFxGreeble.h"

#include "FX/BoxLayout.h"
#include "FX/SceneDrawing.h"
#include "Generic/HashRandom.h"

#include <cmath>

// Besides tying the hand-written counts to the layout, 46080 vertices stay below the 65536 that
// 16-bit indices can address.
static_assert(CKFxGreeble::kVertexCount == BoxLayout::kVerticesPerBox * CKFxGreeble::kBoxes);
static_assert(CKFxGreeble::kIndexCount == BoxLayout::kIndicesPerBox * CKFxGreeble::kBoxes);

CKFxGreeble::~CKFxGreeble() = default;

KResult CKFxGreeble::Init(CKD3DWindow* window) {
    return SceneDrawing::InitMeshObject(window, *this, m_vertexBuffer, m_indexBuffer,
                                        [this] { SetupRenderState(); });
}

void CKFxGreeble::SetupRenderState() {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    block.m_material.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    block.m_material.specular = {0.5f, 0.5f, 0.5f, 1.0f};
    block.m_material.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    block.m_material.power = kSpecularPower;
    block.m_cullMode = Platform::Cull::None;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_alphaBlendingOn = 1;
    block.m_ambientColor = {0.5f, 0.5f, 0.5f, 1.0f};
    // The flag is read here for the drawing state and again in generateGeometry for the colour.
    // Changing it later recolours the boxes at the next update, but fill, blending and lighting
    // keep the old look until this runs again.
    if (m_wireframe == 1) {
        block.m_fillMode = Platform::Fill::Wireframe;
        block.m_sourceBlend = Platform::Blend::One;
        block.m_destinationBlend = Platform::Blend::One;
        block.m_lightingOn = 0;
        block.m_specular = 0.0f;
    } else {
        block.m_fillMode = Platform::Fill::Solid;
        // Each channel is weighted by itself, so bright boxes cover and dark ones let the
        // background through: 0.5 over 0.8 gives 0.25 + 0.4 = 0.65.
        block.m_sourceBlend = Platform::Blend::SrcColor;
        block.m_destinationBlend = Platform::Blend::InvSrcColor;
        block.m_lightingOn = 1;
        block.m_specular = 1.0f;
    }
    SceneDrawing::SetSingleStage(block);
}

KResult CKFxGreeble::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    UpdateWorldMatrix();
    generateGeometry({1.0f, 1.0f, 1.0f});
    return S_OK;
}

KResult CKFxGreeble::Render(CKD3DWindow* window) {
    if (SceneDrawing::DrawObject(window, *this, m_vertexBuffer.get(), m_indexBuffer.get()) == -1) {
        return -1;
    }
    return S_OK;
}

KResult CKFxGreeble::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxGreeble::OnResetDevice(CKD3DWindow* window) {
    return SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                              m_renderStateBlock);
}

// The sine term runs from 0.25 to 1.25 times the swing, so with the default members the radius
// stays between 0.85 and 1.85 and never reaches zero.
float CKFxGreeble::RingRadius(std::int32_t ring, float phase, float baseRadius, float radiusSwing) {
    const float r = static_cast<float>(ring);
    return (std::sin(0.5f * (phase + r)) + 1.5f) * 0.5f * radiusSwing + baseRadius;
}

sFloat3 CKFxGreeble::BoxCentre(std::int32_t ring, std::int32_t i, const Platform::Vector3& size,
                               float phase, float baseRadius, float radiusSwing) {
    const float r = static_cast<float>(ring);
    // The step from ring to ring is 64, not 30. The height below uses n / 64, so a ring climbs
    // slightly along its boxes and the next one starts exactly 0.15 * size.y above it.
    const std::int32_t n = kRings * ring + i;
    // Serves as an angle in radians, which scatters the 30 boxes over more than four turns. Thirty
    // successive n give each k once; ring 1 merely starts at 64 % 30 = 4.
    const float k = static_cast<float>(n % kBoxesPerRing);
    // Shifts x and z by the same amount, at most 0.65 before the size is applied, so the tower
    // sways along the diagonal.
    const float e = 0.5f * (std::sin(phase + 0.2f * r) + 0.3f * std::sin(0.15f * phase + r));
    const float radius = RingRadius(ring, phase, baseRadius, radiusSwing);
    return {size.x * (std::sin(std::sin(0.25f * (phase + r)) + k + phase) * radius + e),
            size.y * 0.15f * static_cast<float>(n) / 64.0f,
            size.z * (std::cos(std::sin(0.5f * (phase + r)) + k + phase) * radius + e)};
}

void CKFxGreeble::BuildVertices(sColoredVertexNormal* out, const Platform::Vector3& size,
                                float phase, float baseRadius, float radiusSwing,
                                std::uint32_t color) {
    for (std::int32_t ring = 0; ring < kRings; ++ring) {
        const float r = static_cast<float>(ring);
        const float w = 0.5f * std::sin(phase + r / 10.0f);
        // Every box of a ring has the same proportions.
        const sFloat3 v = hashUnitVector(static_cast<std::uint32_t>(ring + 12345));
        // Moves components from -1 to 1 into half extents from 0 to 0.2. The seed holds only the
        // ring number, so the phase never changes a box's shape.
        const sFloat3 half = {0.1f * (v.x + 1.0f), 0.1f * (v.y + 1.0f), 0.1f * (v.z + 1.0f)};
        for (std::int32_t i = 0; i < kBoxesPerRing; ++i) {
            // Has to stay the same k as in BoxCentre, so that the turn about y matches the box's
            // place in the ring. The turn also swings the centre round the origin.
            const std::int32_t k = (kRings * ring + i) % kBoxesPerRing;
            const sMatrix3 turn = RotationMatrixFromAngles({0.0f, static_cast<float>(k), w}, 0);
            const sFloat3 centre = BoxCentre(ring, i, size, phase, baseRadius, radiusSwing);
            BoxLayout::WriteBoxVertices(out, centre, half, turn, color);
            out += BoxLayout::kVerticesPerBox;
        }
    }
}

void CKFxGreeble::BuildIndices(std::uint16_t* out) {
    BoxLayout::WriteBoxListIndices(out, kBoxes);
}

KResult CKFxGreeble::generateGeometry(const Platform::Vector3& size) {
    const std::uint32_t color = m_wireframe == 1 ? kWireframeColor : kSolidColor;
    // All 64 rings are written, but the segments count 32 * 30 * 12 = 11520 triangles, which are
    // rings 0 to 31 only because BuildVertices goes upwards.
    return BoxLayout::WriteBoxMesh(m_vertexBuffer.get(), m_indexBuffer.get(), kBoxes,
                                   kDrawnPrimitives, [&](sColoredVertexNormal* vertices) {
                                       BuildVertices(vertices, size, m_phase, m_baseRadius,
                                                     m_radiusSwing, color);
                                   });
}
