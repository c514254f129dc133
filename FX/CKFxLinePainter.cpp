/*
 * Turns a seeded random walk into a smooth curve and draws a leading part of it, either as device
 * lines or as one wide line. SamplePath evaluates the spline into m_points, buildGeometry turns
 * those points into vertices and index pairs for the "Main" segments, and Render picks the count
 * from m_progress. generatePath must run before buildGeometry, which fails without points.
 * m_points outlives the upload because both the wide line and the rebuild after a device reset
 * read it.
 */
#include "FX/CKFxLinePainter.h"

#include "Engine/EngineMath.h"
#include "FX/SceneDrawing.h"
#include "Generic/CKLogFile.h"
#include "Generic/HashRandom.h"
#include "Platform/GL/MatrixMath.h"
#include "Platform/Text/Line.h"

#include <cstring>

namespace {

// A hash value centred on 0, in [-0.5, 0.5].
float CentredHash(std::uint32_t seed) {
    return hashFloat(seed) - 0.5f;
}

} // namespace

CKFxLinePainter::CKFxLinePainter() = default;

// Defined here, where Platform::Line is complete: the header only forward declares it, and the
// unique_ptr needs the full type to delete it.
CKFxLinePainter::~CKFxLinePainter() = default;

KResult CKFxLinePainter::Init(CKD3DWindow* window) {
    const KResult created = SceneDrawing::CreateMainBuffers(window, m_vertexBuffer, m_indexBuffer,
                                                            Platform::PrimitiveType::LineList);
    if (Failed(created)) {
        return created;
    }
    m_position = {0.0f, 0.0f, -2.0f};
    m_rotation = {0.0f, 0.0f, 0.0f};
    m_scale = {1.0f, 1.0f, 1.0f};
    // A path generated before Init is uploaded now that the buffers exist; otherwise the owner's
    // later buildGeometry call does it.
    if (m_pointCount > 0) {
        buildGeometry();
    }
    setupRenderState(window);
    // A missing line object does not fail Init. Only Render reports it, and only when m_width is
    // above 1.
    if (window && window->m_device && !m_line) {
        Platform::Line::Create(*window->m_device, m_line);
    }
    return S_OK;
}

KResult CKFxLinePainter::Update(CKD3DWindow*, float, const float*, const int*, float, float,
                                float) {
    UpdateWorldMatrix();
    return S_OK;
}

std::int32_t CKFxLinePainter::DrawnLines() const {
    // The fraction is cut off, so a line appears only once progress has fully reached it: with 40
    // primitives, 0.5 gives 20 and 0.51 (20.4) still gives 20.
    const float drawn = m_progress * static_cast<float>(m_primitiveCount);
    // Also keeps a progress that is not a number from reaching the conversion.
    if (!(drawn > 0.0f)) {
        return 0;
    }
    // Progress above 1 stops at the full curve, so the draw never runs past the index data.
    if (drawn >= static_cast<float>(m_primitiveCount)) {
        return m_primitiveCount;
    }
    return static_cast<std::int32_t>(drawn);
}

KResult CKFxLinePainter::Render(CKD3DWindow* window) {
    m_renderStateBlock.Apply(window);
    SceneDrawing::BindSceneTargets(window);
    // The count serves both paths. Since pair 0 is degenerate, n pairs reach exactly points 0 to n
    // - 1, so DrawWide can take the same n as a number of points: 20 means 19 visible segments
    // either way.
    const std::int32_t lines = DrawnLines();
    if (m_width > 1.0f) {
        if (!m_line) {
            return E_NOINTERFACE;
        }
        return DrawWide(window, lines);
    }
    SceneDrawing::SetWorldTransform(window, m_worldMatrix);
    if (lines > 0) {
        SceneDrawing::DrawMain(m_vertexBuffer.get(), m_indexBuffer.get(), lines);
    }
    return S_OK;
}

// The wide line takes its points straight to clip space, so the world matrix is combined with
// the view and projection the device currently holds: the wide curve lands where the thin one
// would.
KResult CKFxLinePainter::DrawWide(CKD3DWindow* window, std::int32_t points) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    Platform::Matrix view = Platform::Matrix::Identity();
    Platform::Matrix projection = Platform::Matrix::Identity();
    window->m_device->GetTransform(Platform::TransformType::View, view);
    window->m_device->GetTransform(Platform::TransformType::Projection, projection);
    const Platform::Matrix transform =
        Platform::MatrixMultiply(Platform::MatrixMultiply(m_worldMatrix, view), projection);
    m_line->Begin();
    m_line->SetGLLines(false);
    m_line->SetWidth(m_width);
    // A single point spans no segment, so nothing is drawn until two are revealed.
    if (points > 1) {
        m_line->DrawTransform(m_points.data(), static_cast<std::uint32_t>(points), transform,
                              0xFF000000);
    }
    m_line->End();
    return S_OK;
}

KResult CKFxLinePainter::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    if (m_line) {
        m_line->OnLostDevice();
    }
    return S_OK;
}

KResult CKFxLinePainter::OnResetDevice(CKD3DWindow* window) {
    KResult result = SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(),
                                                        m_indexBuffer.get(), m_renderStateBlock);
    // With the arrays freed, the device copy was the only geometry, so it is built again from
    // m_points.
    if (m_geometryOnDevice && m_pointCount > 0) {
        buildGeometry();
    }
    if (m_line) {
        const KResult line = m_line->OnResetDevice();
        // The line is reset even if the buffers failed, but the first failure is the one returned.
        if (Succeeded(result)) {
            result = line;
        }
    }
    return result;
}

Platform::Vector3 CKFxLinePainter::Step(std::int32_t k) const {
    return WalkStep(m_seed, m_amplitude, k);
}

Platform::Vector3 CKFxLinePainter::WalkStep(std::int32_t seed, const Platform::Vector3& amplitude,
                                            std::int32_t k) {
    // Seed products wrap at 32 bits.
    const auto s = static_cast<std::uint32_t>(seed);
    const auto u = static_cast<std::uint32_t>(k);
    // Each axis hashes a different mix of seed and index, so the axes do not simply repeat one
    // another. Seed 7 and k = 3 give 21 for x, 21 ^ 3 = 22 for y and 63 for z. Each component
    // stays within half the amplitude on either side of 0.
    const std::uint32_t sk = s * u;
    return {amplitude.x * CentredHash(sk), amplitude.y * CentredHash(sk ^ u),
            amplitude.z * CentredHash(sk * u)};
}

std::vector<Platform::Vector3> CKFxLinePainter::SamplePath(std::int32_t seed,
                                                           const Platform::Vector3& amplitude,
                                                           std::int32_t count,
                                                           std::int32_t samples) {
    std::vector<Platform::Vector3> points;
    if (count < 1 || samples < 1) {
        return points;
    }
    points.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(samples));
    // A cubic segment needs four control points, so two are made up ahead of the walk's origin q2,
    // from step indices set apart from the low ones the loop starts with.
    Platform::Vector3 q0 = Add(WalkStep(seed, amplitude, 4441), WalkStep(seed, amplitude, 4442));
    Platform::Vector3 q1 = Add(q0, WalkStep(seed, amplitude, 4443));
    Platform::Vector3 q2 = {0.0f, 0.0f, 0.0f};
    const float n = static_cast<float>(samples);
    for (std::int32_t k = 1; k <= count; ++k) {
        const Platform::Vector3 q3 = Add(q2, WalkStep(seed, amplitude, k));
        // u stops short of 1 because the end of this segment is the start of the next; sampling
        // both would double the point.
        for (std::int32_t j = 0; j < samples; ++j) {
            const float u = static_cast<float>(j) / n;
            const float v = 1.0f - u;
            const float u2 = u * u;
            const float u3 = u2 * u;
            // The four weights sum to 1 for every u: at u = 0 they are 1/6, 4/6, 1/6 and 0. The
            // curve therefore passes near its control points, not through them.
            const float b0 = v * v * v / 6.0f;
            const float b1 = (3.0f * u3 - 6.0f * u2 + 4.0f) / 6.0f;
            const float b2 = (-3.0f * u3 + 3.0f * u2 + 3.0f * u + 1.0f) / 6.0f;
            const float b3 = u3 / 6.0f;
            points.push_back({b0 * q0.x + b1 * q1.x + b2 * q2.x + b3 * q3.x,
                              b0 * q0.y + b1 * q1.y + b2 * q2.y + b3 * q3.y,
                              b0 * q0.z + b1 * q1.z + b2 * q2.z + b3 * q3.z});
        }
        // Neighbouring segments share three control points, which is what makes the joins smooth.
        q0 = q1;
        q1 = q2;
        q2 = q3;
    }
    return points;
}

KResult CKFxLinePainter::generatePath(std::int32_t count) {
    m_points.clear();
    m_points.shrink_to_fit();
    m_pointCount = 0;
    const float perStep = 10.0f * SceneDrawing::DetailFactor();
    // A detail factor of 1 gives 10 samples a step. Below 0.1, or when the factor is not a number,
    // the result is 0 and the path stays empty without an error; the cap of 1000 keeps the
    // conversion in range.
    const std::int32_t samples =
        perStep >= 1.0f ? static_cast<std::int32_t>(perStep < 1000.0f ? perStep : 1000.0f) : 0;
    if (count < 1 || samples < 1) {
        return S_OK;
    }
    // Multiplied in 64 bits so that a huge count cannot wrap past the check. At 10 samples, 6553
    // steps (65530 points) pass and 6554 are refused.
    const std::int64_t points = static_cast<std::int64_t>(count) * samples;
    if (points > kMaxPoints) {
        KVT_LOG_ERROR(u"CKFxLinePainter::generatePath",
                      u"Too many points for one line (at most 65536)");
        return -1;
    }
    m_points = SamplePath(m_seed, m_amplitude, count, samples);
    m_pointCount = static_cast<std::int32_t>(m_points.size());
    return S_OK;
}

KResult CKFxLinePainter::buildVertices() {
    m_vertices.resize(static_cast<std::size_t>(m_pointCount));
    for (std::int32_t i = 0; i < m_pointCount; ++i) {
        m_vertices[i] = {m_points[i].x, m_points[i].y, m_points[i].z, 0xFFFFFFFF};
    }
    m_vertexCount = m_pointCount;
    return S_OK;
}

KResult CKFxLinePainter::buildIndices() {
    // Pair 0 joins the first point to itself: the line starts with one degenerate segment.
    m_indices.assign(static_cast<std::size_t>(m_pointCount), sIndexPair{0, 0});
    for (std::int32_t i = 1; i < m_pointCount; ++i) {
        // kMaxPoints keeps the highest index at 65535, so the casts lose nothing. Four points give
        // the pairs (0,0), (0,1), (1,2), (2,3).
        m_indices[i] = {static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i)};
    }
    m_indexCount = 2 * m_pointCount;
    return S_OK;
}

KResult CKFxLinePainter::buildGeometry(std::int32_t) {
    if (m_pointCount < 1) {
        return -1;
    }
    buildVertices();
    buildIndices();
    // One primitive per pair, hence as many primitives as points.
    m_primitiveCount = m_indexCount / 2;
    if (m_vertexBuffer) {
        m_vertexBuffer->SetSegmentData("Main", m_vertices.data(), m_vertexCount, m_primitiveCount);
    }
    if (m_indexBuffer) {
        // The pairs are copied bytewise into a flat index list, which is right only if the struct
        // has no padding.
        static_assert(sizeof(sIndexPair) == 2 * sizeof(std::uint16_t));
        std::vector<std::uint16_t> flat(static_cast<std::size_t>(m_indexCount));
        std::memcpy(flat.data(), m_indices.data(), flat.size() * sizeof(std::uint16_t));
        m_indexBuffer->SetSegmentData("Main", flat.data(), m_indexCount, m_primitiveCount);
    }
    // The points stay (the wide line draws from them, and the geometry is built from them
    // again after a device loss); the arrays would only be a further copy of the device's.
    m_geometryOnDevice = SceneDrawing::KeepOnDeviceOnly(m_vertexBuffer.get(), m_indexBuffer.get());
    if (m_geometryOnDevice) {
        // Swapping with an empty vector releases the memory, whereas clear() would keep the
        // capacity.
        std::vector<sColoredVertex>().swap(m_vertices);
        std::vector<sIndexPair>().swap(m_indices);
    }
    return S_OK;
}

KResult CKFxLinePainter::setupRenderState(CKD3DWindow* window) {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {0.1f, 0.1f, 0.1f, 1.0f};
    block.m_material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    block.m_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.emissive = {0.1f, 0.1f, 0.1f, 1.0f};
    block.m_material.power = 0.0f;
    block.m_fillMode = Platform::Fill::Solid;
    block.m_cullMode = Platform::Cull::None;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    // With lighting off, the white vertex colours decide the thin line's look and the material
    // above has no effect.
    block.m_lightingOn = 0;
    block.m_ambientColor = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_specular = 0.0f;
    block.m_alphaBlendingOn = 0;
    block.m_sourceBlend = Platform::Blend::SrcAlpha;
    block.m_destinationBlend = Platform::Blend::InvSrcAlpha;
    SceneDrawing::SetSingleStage(block);
    return block.Record(window, false);
}
