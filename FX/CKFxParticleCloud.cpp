/*
 * Appends seeded random points once, then on each update moves them by the world matrix and writes
 * every one as a camera-facing sprite into the inherited buffers. The points need generatePoints,
 * whose live total also lets the inherited Render draw; that Render expects positions already in
 * world space.
 */
#include "FX/CKFxParticleCloud.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/HashRandom.h"
#include "Platform/GL/DeviceConstants.h"

CKFxParticleCloud::~CKFxParticleCloud() {
    m_points.RemoveAll();
}

KResult CKFxParticleCloud::Init(CKD3DWindow* window) {
    return initRendering(window, false);
}

KResult CKFxParticleCloud::initRendering(CKD3DWindow* window, bool alphaBlend) {
    // Dots and circles keep their own brightness: modulate once, not twice.
    return initRenderingWith(window, alphaBlend, Platform::TextureOp::Modulate);
}

KResult CKFxParticleCloud::generatePoints() {
    const std::uint32_t count = m_particleLimit;
    // What is left below the 32-bit signed maximum, so the sum passed to Reserve cannot overflow.
    const std::uint32_t room = static_cast<std::uint32_t>(0x7FFFFFFF - m_points.GetCount());
    if (count > room ||
        m_points.Reserve(m_points.GetCount() + static_cast<std::int32_t>(count)) != 0) {
        return E_OUTOFMEMORY;
    }
    m_liveTotal = count;
    const std::uint32_t seed = static_cast<std::uint32_t>(m_seed);
    for (std::uint32_t i = 0; i < count; ++i) {
        const sFloat3 v = hashSignedVector(seed + i);
        m_points.Append({m_radius * v.x, m_radius * v.y, m_radius * v.z});
    }
    return S_OK;
}

KResult CKFxParticleCloud::Update(CKD3DWindow* window, float, const float*, const int*, float,
                                  float, float) {
    UpdateWorldMatrix();
    const std::uint32_t limit = m_particleLimit;
    // Must come before ReserveQuads: the outlines decide whether a sprite takes four vertices or
    // eight.
    KeepOutlinesCurrent();
    sParticle_t* vertices = nullptr;
    std::uint32_t* indices = nullptr;
    if (!ReserveQuads(limit, vertices, indices)) {
        return S_OK;
    }
    const sSpriteView view = SpriteViewOf(window);
    const Platform::Matrix& w = m_worldMatrix;
    std::uint32_t quads = 0;
    for (const Platform::Vector3& p : m_points) {
        // The buffers hold only limit sprites, and repeated calls to generatePoints can leave more
        // points than that.
        if (quads >= limit) {
            break;
        }
        const Platform::Vector3 centre = {
            p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0],
            p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1],
            p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2]};
        // The matrix moves the centre only; m_quadSize goes in as it is, unturned and in opaque
        // white.
        WriteSprite(vertices, indices, quads, centre, m_quadSize, 0.0f, 0xFFFFFFFFu, view);
        ++quads;
    }
    // Fewer points than the limit draw only the quads that were written.
    FinishQuads(quads);
    const std::int32_t vertexSegment = m_vertexBuffer->FindSegment("Main");
    m_vertexBuffer->Segment(vertexSegment).usedValue =
        static_cast<std::int32_t>(PrimitivesPerSprite() * quads);
    return S_OK;
}
