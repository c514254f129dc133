/*
 * Grows a seeded random walk, smooths it into sample points and turns those into a lit tube.
 * generatePath fills the points and the emitter's birth points in one pass, and has to run before
 * the inherited Init or buildGeometry can build anything. buildGeometry then calls buildVertices
 * and buildIndices in that order, which matters because the index pass reads the finished
 * positions to work out the normals. The same seed, amplitudes, point count and detail factor give
 * the same path.
 */
#include "FX/CKFxPathFlower.h"

#include "Engine/EngineMath.h"
#include "FX/SceneDrawing.h"
#include "Generic/HashRandom.h"
#include "Platform/GL/DeviceConstants.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The random walk's unit: steps are up to 500 of them either way, and 1000 make one object unit.
constexpr float kPathScale = 0.001f;
// Has to match kPathScale (dividing by 1000 here, multiplying by 0.001 there), or the birth points
// would leave the tube.
constexpr float kEmitterScale = 1000.0f;
constexpr std::int32_t kControlPointsPerBirthPoint = 10;

float Centred(std::uint32_t s) {
    return (hashFloat(s) - 0.5f) * 1000.0f;
}

} // namespace

CKFxPathFlower::CKFxPathFlower() {
    m_halfWidth = 10.0f;
    m_depth = 10.0f;
}

CKFxPathFlower::~CKFxPathFlower() = default;

KResult CKFxPathFlower::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    UpdateWorldMatrix();
    // Birth points are stored relative to the path, so the emitter is given the object's position
    // again on each update.
    m_emitter.m_emissionPosition = m_position;
    return S_OK;
}

// Hashes three different mixes of seed and index, so a step depends on nothing drawn before it.
// The products are unsigned and may wrap, which is well defined.
Platform::Vector3 CKFxPathFlower::Step(std::uint32_t k) const {
    const std::uint32_t sk = static_cast<std::uint32_t>(m_seed) * k;
    return {m_amplitudeX * Centred(sk), m_amplitudeY * Centred(sk ^ k),
            m_amplitudeZ * Centred(sk * k)};
}

KResult CKFxPathFlower::generatePath(std::int32_t controlPoints) {
    AllocatePoints(0);
    const float samples = std::floor(6.0f * SceneDrawing::DetailFactor());
    // The range test also turns a NaN into 0 samples, which gives an empty path instead of an
    // undefined conversion.
    const std::int32_t n =
        samples > 0.0f && samples < 65536.0f ? static_cast<std::int32_t>(samples) : 0;
    // 64 bits keep the product from overflowing before it is tested. At 6 samples each, 10922
    // control points give 65532 and pass; 10923 give 65538 and are refused, with the path left
    // empty.
    const std::int64_t total = controlPoints > 0 ? static_cast<std::int64_t>(controlPoints) * n : 0;
    // Path point counts are 16-bit values.
    if (total > std::numeric_limits<std::uint16_t>::max()) {
        return -1;
    }
    if (!AllocatePoints(static_cast<std::int32_t>(total))) {
        return -1;
    }
    m_emitter.m_points.RemoveAll();
    m_emitter.m_cursor = 0;

    // Each spline segment needs four control points, so two random ones precede the origin in p2.
    // The first sample is (p0 + 4 * p1 + p2) / 6.
    Platform::Vector3 p0 = Add(Step(4441), Step(4442));
    Platform::Vector3 p1 = Add(p0, Step(4443));
    Platform::Vector3 p2 = {0.0f, 0.0f, 0.0f};
    std::int32_t written = 0;
    for (std::int32_t i = 1; i <= controlPoints; ++i) {
        const Platform::Vector3 p3 = Add(p2, Step(static_cast<std::uint32_t>(i)));
        for (std::int32_t j = 0; j < n; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(n);
            const float u2 = u * u;
            const float u3 = u2 * u;
            // The weights sum to 1, for example 1/6, 4/6, 1/6 and 0 at u = 0. u stops short of 1
            // because that point is the next segment's first sample.
            const float b0 = (1.0f - u) * (1.0f - u) * (1.0f - u) / 6.0f;
            const float b1 = (3.0f * u3 - 6.0f * u2 + 4.0f) / 6.0f;
            const float b2 = (-3.0f * u3 + 3.0f * u2 + 3.0f * u + 1.0f) / 6.0f;
            const float b3 = u3 / 6.0f;
            m_points[written++] = {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                   b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y,
                                   b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z};
        }
        // 35 control points give birth points at 10, 20 and 30, each on the last sample of its
        // segment. Without samples, written - 1 would be -1, hence the test of n.
        if (i >= 2 && n > 0 && i % kControlPointsPerBirthPoint == 0) {
            const sPathPoint& last = m_points[written - 1];
            m_emitter.m_points.Append(
                {last.x / kEmitterScale, last.y / kEmitterScale, last.z / kEmitterScale});
        }
        p0 = p1;
        p1 = p2;
        p2 = p3;
    }
    m_pointCount = written;
    return S_OK;
}

KResult CKFxPathFlower::buildVertices() {
    const float d = m_halfWidth / 500.0f;
    const float c = m_depth / 500.0f;
    for (std::int32_t i = 0; i < m_pointCount; ++i) {
        const float x = kPathScale * m_points[i].x;
        const float y = kPathScale * m_points[i].y;
        const float z = kPathScale * m_points[i].z;
        const float t = (i & 1) ? 1.0f : 0.0f;
        struct Corner {
            float x, y, u;
        };
        // Each of the four positions appears twice, so that neighbouring faces can have their own
        // normal and u. The pairs 0-1, 2-3, 4-5 and 6-7 are the faces WriteSegmentIndices joins.
        const Corner corners[kVerticesPerPoint] = {
            {x - d, y + c, 0}, {x + d, y + c, 1}, {x - d, y - c, 0}, {x + d, y - c, 1},
            {x - d, y + c, 1}, {x - d, y - c, 0}, {x + d, y + c, 0}, {x + d, y - c, 1}};
        sColoredTexturedVertexNormal* v = &m_vertices[static_cast<std::size_t>(i) * 8];
        for (const Corner& corner : corners) {
            // Normals are written by buildIndices from the triangles that use the vertex.
            v->x = corner.x;
            v->y = corner.y;
            v->z = z;
            v->color = m_color;
            v->u = corner.u;
            v->v = t;
            ++v;
        }
    }
    m_vertexCount = m_pointCount * kVerticesPerPoint;
    return S_OK;
}

// Unlike the base version, writes segment j at its own place, j * kIndicesPerPoint, and leaves
// skipped places at the 0 buildGeometry put there. Progress therefore follows the point number
// along the path.
KResult CKFxPathFlower::buildIndices() {
    bool first = true;
    for (std::int32_t j = 1; j < m_pointCount; ++j) {
        if (IsPenUp(j)) {
            if (j == m_pointCount - 1) {
                break;
            }
            ++j;
        } else if (!first && !IsPenUp(j - 1) && SegmentIndexable(j)) {
            std::uint16_t* segment = &m_indices[static_cast<std::size_t>(j) * kIndicesPerPoint];
            WriteSegmentIndices(segment, j);
            // Each vertex keeps the face normal of the last triangle that uses it.
            for (std::int32_t t = 0; t < kIndicesPerPoint; t += 3) {
                sColoredTexturedVertexNormal& a = m_vertices[segment[t]];
                sColoredTexturedVertexNormal& b = m_vertices[segment[t + 1]];
                sColoredTexturedVertexNormal& c = m_vertices[segment[t + 2]];
                const Platform::Vector3 pa = {a.x, a.y, a.z};
                const Platform::Vector3 n =
                    Cross(Subtract(pa, {b.x, b.y, b.z}), Subtract(pa, {c.x, c.y, c.z}));
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // A triangle without area has a zero cross product; it is kept as it is to avoid
                // dividing by 0.
                const Platform::Vector3 normal =
                    length > 0.0f ? Platform::Vector3{-n.x / length, -n.y / length, -n.z / length}
                                  : n;
                for (sColoredTexturedVertexNormal* v : {&a, &b, &c}) {
                    v->nx = normal.x;
                    v->ny = normal.y;
                    v->nz = normal.z;
                }
            }
        }
        first = false;
    }
    m_indexCount = m_pointCount * kIndicesPerPoint;
    return S_OK;
}

KResult CKFxPathFlower::setupRenderState(CKD3DWindow* window) {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    block.m_fillMode = Platform::Fill::Solid;
    block.m_cullMode = Platform::Cull::CounterClockwise;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_lightingOn = 1;
    block.m_ambientColor = {1, 1, 1, 1};
    // The texture is looked at only here and in AddPainterStage, so it has to be set before Init
    // or this has to be called again.
    block.m_specular = m_texture ? 0.0f : 1.0f;
    block.m_alphaBlendingOn = m_texture ? 1 : 0;
    block.m_sourceBlend = Platform::Blend::SrcAlpha;
    block.m_destinationBlend = Platform::Blend::InvSrcAlpha;
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
    AddPainterStage();
    block.CompleteStages();
    return block.Record(window, false);
}
