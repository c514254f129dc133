/*
 * Generates and draws one mesh that follows the clock and the music level. Init creates the
 * buffers and the render state and builds a first mesh; after that each Update computes the world
 * matrix and builds the mesh anew, and Render draws what the buffers then hold. generateGeometry
 * joins the parts: RingCount turns the detail factor into a number of rings, room is reserved for
 * them, BuildMesh fills it, and the counts are set to match. Init has to come first, since without
 * both buffers nothing is generated.
 */
#include "FX/CKFxTorusKnot.h"

#include "Engine/EngineMath.h"
#include "FX/SceneDrawing.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kTwoPi = 6.2831855f;
// 200 pi radians are 100 whole sine periods, so the bulges match up where the last ring meets ring
// 0. With 500 rings each bulge spans 5 rings.
constexpr float kHundredPi = 628.31854f;

using sVec = Platform::Vector3;

} // namespace

CKFxTorusKnot::~CKFxTorusKnot() = default;

KResult CKFxTorusKnot::Init(CKD3DWindow* window) {
    const KResult created = SceneDrawing::InitMeshObject(
        window, *this, m_vertexBuffer, m_indexBuffer, [this] { SetupRenderState(); });
    if (Failed(created)) {
        return created;
    }
    generateGeometry(4.0f, 7.0f, 0.0f, 0.0f);
    return S_OK;
}

void CKFxTorusKnot::SetupRenderState() {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {1.0f, 1.0f, 0.0f, 1.0f};
    block.m_material.ambient = {0.75f, 0.0f, 0.4f, 1.0f};
    block.m_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.power = kSpecularPower;
    block.m_fillMode = Platform::Fill::Solid;
    block.m_cullMode = Platform::Cull::CounterClockwise;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_lightingOn = 1;
    block.m_ambientColor = {1.0f, 0.0f, 1.0f, 1.0f};
    block.m_specular = 1.0f;
    // Blending is on together with depth writes, so a part of the tube already drawn hides what is
    // drawn later behind it instead of letting it show through.
    block.m_alphaBlendingOn = 1;
    block.m_sourceBlend = Platform::Blend::SrcAlpha;
    block.m_destinationBlend = Platform::Blend::InvSrcAlpha;
    SceneDrawing::SetSingleStage(block, m_texture);
}

// The morph value is ten times the time, and BuildMesh takes the sine of a tenth of it, so the
// knot's swelling repeats every 2 pi seconds. A level of 0.2 adds 1.0 to the tube's radius.
KResult CKFxTorusKnot::Update(CKD3DWindow*, float level, const float*, const int*, float, float,
                              float time) {
    UpdateWorldMatrix();
    generateGeometry(4.0f, 7.0f, time / 0.1f, 5.0f * level);
    return S_OK;
}

KResult CKFxTorusKnot::Render(CKD3DWindow* window) {
    return SceneDrawing::DrawObject(window, *this, m_vertexBuffer.get(), m_indexBuffer.get());
}

KResult CKFxTorusKnot::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxTorusKnot::OnResetDevice(CKD3DWindow* window) {
    return SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                              m_renderStateBlock);
}

// A factor of 0.5 gives 250 rings, 0.001 gives none, and 10 would give 5000 but is held to 3276,
// whose highest vertex index is 65519.
std::int32_t CKFxTorusKnot::RingCount(float detailFactor) {
    const float rings = detailFactor * 500.0f;
    // Also keeps a factor that is not a number from reaching the conversion.
    if (!(rings >= 1.0f)) {
        return 0;
    }
    // Compared as floats before the conversion, because casting a float too large for the integer
    // type is undefined.
    if (rings >= static_cast<float>(kMaxRings)) {
        return kMaxRings;
    }
    return static_cast<std::int32_t>(rings);
}

// The arrays must have room for 20 vertices and 120 indices a ring, and rings may not exceed
// kMaxRings, or the 16-bit indices would wrap. p and q need to be whole numbers for the path to
// end where it began.
void CKFxTorusKnot::BuildMesh(sColoredTexturedVertexNormal* vertices, std::uint16_t* indices,
                              std::int32_t rings, float p, float q, float morph, float thickness) {
    if (rings < 1) {
        return;
    }
    const float n = static_cast<float>(rings);
    const float s0 = std::sin(0.1f * morph);
    std::vector<sVec> points(static_cast<std::size_t>(rings));
    for (std::int32_t i = 0; i < rings; ++i) {
        const float t = kTwoPi * static_cast<float>(i) / n;
        // This is 2 + 5 * s0 * sin(q * t): a constant 2 while s0 is 0, and between -3 and 7 when
        // s0 is 1. A negative r puts the point on the opposite side of the axis.
        const float r = 0.5f * (4.0f + 10.0f * s0 * std::sin(q * t));
        points[i] = {r * std::cos(p * t), r * std::cos(q * t), r * std::sin(p * t)};
    }

    float sinTwoTheta[kVerticesPerRing];
    float cosTheta[kVerticesPerRing];
    for (std::int32_t j = 0; j < kVerticesPerRing; ++j) {
        const float theta = kTwoPi * static_cast<float>(j) / 20.0f;
        sinTwoTheta[j] = std::sin(2.0f * theta);
        cosTheta[j] = std::cos(theta);
    }

    for (std::int32_t i = 0; i < rings; ++i) {
        const sVec& pi = points[i];
        const sVec& next = points[i + 1 < rings ? i + 1 : 0];
        const sVec chord = Subtract(next, pi);
        const sVec twiceMid = Add(next, pi);
        // Cross products give two directions at right angles to the chord, which span the ring's
        // plane. The midpoint can stay doubled because normalising removes the scale.
        const sVec side = Cross(twiceMid, chord);
        const sVec b = Normalise(side);
        const sVec m = Normalise(Cross(chord, side));
        // Without thickness the radius runs from 0.3 to 0.7.
        const float radius =
            0.2f * (std::sin(kHundredPi * static_cast<float>(i) / n + 3.0f * morph) + 2.5f) +
            thickness;
        sColoredTexturedVertexNormal* ring = vertices + kVerticesPerRing * i;
        for (std::int32_t j = 0; j < kVerticesPerRing; ++j) {
            const float a = sinTwoTheta[j];
            const float c = cosTheta[j];
            ring[j].x = pi.x + radius * (a * m.x + c * b.x);
            ring[j].y = pi.y + radius * (a * m.y + c * b.y);
            ring[j].z = pi.z + radius * (a * m.z + c * b.z);
            ring[j].color = kVertexColor;
        }
    }

    // Triangles ring by ring, the ring that closes the knot last; each triangle then writes its
    // facet normal to its three corners, so a vertex keeps the normal of the last triangle in
    // list order that uses it.
    std::uint16_t* out = indices;
    // With 500 rings, the first quad has corners 0, 20, 21 and 1 and gives triangles 0, 20, 21 and
    // 0, 21, 1. The very last wraps both ways: 9999, 19, 0 and 9980.
    for (std::int32_t i = 0; i < rings; ++i) {
        const std::int32_t i1 = i + 1 < rings ? i + 1 : 0;
        for (std::int32_t j = 0; j < kVerticesPerRing; ++j) {
            const std::int32_t j1 = j + 1 < kVerticesPerRing ? j + 1 : 0;
            const auto a = static_cast<std::uint16_t>(kVerticesPerRing * i + j);
            const auto b = static_cast<std::uint16_t>(kVerticesPerRing * i1 + j);
            const auto c = static_cast<std::uint16_t>(kVerticesPerRing * i1 + j1);
            const auto e = static_cast<std::uint16_t>(kVerticesPerRing * i + j1);
            const std::uint16_t triangles[6] = {a, b, c, a, c, e};
            for (std::int32_t k = 0; k < 6; ++k) {
                *out++ = triangles[k];
            }
        }
    }
    const std::int32_t triangleCount = kTrianglesPerRing * rings;
    for (std::int32_t k = 0; k < triangleCount; ++k) {
        sColoredTexturedVertexNormal& x = vertices[indices[3 * k]];
        sColoredTexturedVertexNormal& y = vertices[indices[3 * k + 1]];
        sColoredTexturedVertexNormal& z = vertices[indices[3 * k + 2]];
        const sVec px = {x.x, x.y, x.z};
        const sVec n3 =
            Normalise(Cross(Subtract(px, {y.x, y.y, y.z}), Subtract(px, {z.x, z.y, z.z})));
        for (sColoredTexturedVertexNormal* corner : {&x, &y, &z}) {
            corner->nx = -n3.x;
            corner->ny = -n3.y;
            corner->nz = -n3.z;
        }
    }
}

KResult CKFxTorusKnot::generateGeometry(float p, float q, float morph, float thickness) {
    if (!m_vertexBuffer || !m_indexBuffer) {
        return E_POINTER;
    }
    const std::int32_t rings = RingCount(SceneDrawing::DetailFactor());
    // Zeroed counts keep an earlier mesh from being drawn when the detail factor allows no rings.
    if (rings == 0) {
        m_vertexBuffer->Segment(0).usedValue = 0;
        m_indexBuffer->Segment(0).primitiveCount = 0;
        return S_OK;
    }
    sColoredTexturedVertexNormal* vertices =
        m_vertexBuffer->ReserveSegment(0, kVerticesPerRing * rings);
    std::uint16_t* indices = m_indexBuffer->ReserveSegment(0, kIndicesPerRing * rings);
    if (!vertices || !indices) {
        return E_OUTOFMEMORY;
    }
    BuildMesh(vertices, indices, rings, p, q, morph, thickness);
    m_vertexBuffer->Segment(0).usedValue = kVerticesPerRing * rings;
    m_indexBuffer->Segment(0).primitiveCount = kTrianglesPerRing * rings;
    m_vertexBuffer->m_changed = true;
    m_indexBuffer->m_changed = true;
    return S_OK;
}
