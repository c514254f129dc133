/*
 * Rebuilds a mesh of axis-aligned cubes from a scalar field on every update. Update takes the
 * pulse off the clock, places the blobs for that clock, samples the field into m_field, counts the
 * points that reach the threshold, reserves room for that many cubes and then writes them.
 * CountCubes and BuildCubes have to agree on the test, the point order and the limit, because the
 * first sizes the index segment that the second fills. Render only draws what the last update left
 * in segment 0.
 */
#include "FX/CKFxCubeVolume.h"

#include "Engine/EngineMath.h"
#include "FX/SceneDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

struct sFaceCorner {
    std::int8_t sx, sy, sz;
};

// Four corners a face, wound so that (q, q+1, q+2) and (q+2, q+3, q) cover the face.
constexpr sFaceCorner kCorners[CKFxCubeVolume::kVerticesPerCube] = {
    {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}, // x-
    {+1, +1, +1}, {+1, +1, -1}, {+1, -1, -1}, {+1, -1, +1}, // x+
    {-1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}, // y-
    {+1, +1, -1}, {+1, +1, +1}, {-1, +1, +1}, {-1, +1, -1}, // y+
    {-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, // z-
    {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, // z+
};

// In the face order of kCorners: vertex 13 belongs to face 13 / 4 = 3, which is y+.
constexpr float kNormals[6][3] = {
    {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1},
};

void WriteCube(sColoredVertexNormal* out, float cx, float cy, float cz, float h,
               std::uint32_t color) {
    for (std::int32_t v = 0; v < CKFxCubeVolume::kVerticesPerCube; ++v) {
        const sFaceCorner& c = kCorners[v];
        const float* normal = kNormals[v / 4];
        out[v] = {c.sx < 0 ? cx - h : cx + h,
                  c.sy < 0 ? cy - h : cy + h,
                  c.sz < 0 ? cz - h : cz + h,
                  normal[0],
                  normal[1],
                  normal[2],
                  color};
    }
}

// Face 2 of cube 1 starts at q = 24 + 8 = 32 and gives 32, 33, 34, 34, 35, 32. With kMaxCubes =
// 2666 the highest index is 63983, so the 16-bit casts lose nothing.
void WriteCubeIndices(std::uint16_t* out, std::int32_t cube) {
    const std::int32_t o = CKFxCubeVolume::kVerticesPerCube * cube;
    for (std::int32_t f = 0; f < 6; ++f) {
        const auto q = static_cast<std::uint16_t>(o + 4 * f);
        const std::uint16_t face[6] = {q,
                                       static_cast<std::uint16_t>(q + 1),
                                       static_cast<std::uint16_t>(q + 2),
                                       static_cast<std::uint16_t>(q + 2),
                                       static_cast<std::uint16_t>(q + 3),
                                       q};
        std::copy(face, face + 6, out + 6 * f);
    }
}

} // namespace

CKFxCubeVolume::~CKFxCubeVolume() = default;

KResult CKFxCubeVolume::Init(CKD3DWindow* window) {
    return SceneDrawing::InitMeshObject(window, *this, m_vertexBuffer, m_indexBuffer,
                                        [this] { SetupRenderState(); });
}

void CKFxCubeVolume::SetupRenderState() {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {m_color.x, m_color.y, m_color.z, 1.0f};
    block.m_material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    block.m_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    block.m_material.power = kSpecularPower;
    block.m_fillMode = Platform::Fill::Solid;
    block.m_cullMode = Platform::Cull::None;
    block.m_ambientColor = {0.5f, 0.5f, 0.5f, 1.0f};
    block.m_lightingOn = 1;
    block.m_specular = 0.0f;
    block.m_depthTest = 1;
    // The pointer is read only here, so setting or clearing it later has no effect until the block
    // is filled again. With depth writing off, the near and far faces of overlapping cubes all add
    // their light, since nothing is culled either; with it on, a face behind one already drawn
    // fails the depth test.
    block.m_depthWrite = m_depthWriteSwitch ? 0 : 1;
    block.m_alphaBlendingOn = 1;
    block.m_sourceBlend = Platform::Blend::One;
    block.m_destinationBlend = Platform::Blend::One;
    SceneDrawing::SetSingleStage(block);
}

KResult CKFxCubeVolume::Update(CKD3DWindow*, float, const float*, const int*, float pulse, float,
                               float) {
    UpdateWorldMatrix();
    // The clock and the field advance before the buffers are checked, so the animation keeps its
    // place even when E_POINTER is returned.
    m_clock -= pulse;
    SampleField(m_clock, m_blobRadius, m_field);
    if (!m_vertexBuffer || !m_indexBuffer) {
        return E_POINTER;
    }
    sColoredVertexNormal* vertices = m_vertexBuffer->ReserveSegment(0, kVertexCapacity);
    if (!vertices) {
        return E_OUTOFMEMORY;
    }
    // Counting first lets the index segment be reserved at its exact size, while the vertices
    // always get the full capacity. With no cubes a null index pointer is accepted, because
    // BuildCubes then writes nothing through it.
    const std::int32_t cubes = CountCubes(m_field);
    std::uint16_t* indices = m_indexBuffer->ReserveSegment(0, kIndicesPerCube * cubes);
    if (!indices && cubes > 0) {
        return E_OUTOFMEMORY;
    }
    BuildCubes(m_field, m_color, vertices, indices);
    m_vertexBuffer->m_changed = true;
    m_vertexBuffer->Segment(0).usedValue = kVerticesPerCube * cubes;
    m_indexBuffer->m_changed = true;
    m_indexBuffer->Segment(0).primitiveCount = 12 * cubes;
    return S_OK;
}

KResult CKFxCubeVolume::Render(CKD3DWindow* window) {
    // Only -1 is passed on; any other result of the draw is reported as S_OK.
    if (SceneDrawing::DrawObject(window, *this, m_vertexBuffer.get(), m_indexBuffer.get()) == -1) {
        return -1;
    }
    return S_OK;
}

KResult CKFxCubeVolume::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxCubeVolume::OnResetDevice(CKD3DWindow* window) {
    return SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                              m_renderStateBlock);
}

// Centres the grid on the origin: index 0 gives -1.867, index 7 gives 0 and index 14 gives 1.867.
float CKFxCubeVolume::GridCoordinate(std::int32_t a) {
    return kGridStep * 0.5f - 2.0f + static_cast<float>(a) * kGridStep;
}

// Each coordinate is a sine or cosine at its own slow rate, so it stays within -1 to 1. At clock 0
// the blobs collapse onto two points: b[0], b[2], b[4] and b[5] at x = 1, b[1] and b[3] at x = -1.
// The last two blobs share x and z throughout and differ only in height.
void CKFxCubeVolume::BlobCentres(float c, Platform::Vector3 (&b)[kBlobs]) {
    using std::cos;
    using std::sin;
    b[0] = {cos(0.31f * c), sin(0.11f * c), sin(0.31f * c)};
    b[1] = {-cos(0.44f * c), sin(0.21f * c), sin(0.44f * c)};
    b[2] = {cos(0.64f * c), -sin(0.31f * c), sin(0.34f * c)};
    b[3] = {-cos(0.64f * c), -sin(0.41f * c), -sin(0.54f * c)};
    b[4] = {cos(0.64f * c), sin(0.51f * c), -sin(0.34f * c)};
    b[5] = {cos(0.64f * c), sin(0.61f * c), -sin(0.34f * c)};
}

void CKFxCubeVolume::SampleField(float clock, float blobRadius, float* field) {
    Platform::Vector3 blobs[kBlobs];
    BlobCentres(clock, blobs);
    float* out = field;
    for (std::int32_t x = 0; x < kGridSize; ++x) {
        const float px = GridCoordinate(x);
        for (std::int32_t y = 0; y < kGridSize; ++y) {
            const float py = GridCoordinate(y);
            for (std::int32_t z = 0; z < kGridSize; ++z) {
                const float pz = GridCoordinate(z);
                float v = 0.0f;
                for (const Platform::Vector3& b : blobs) {
                    const float dx = px - b.x;
                    const float dy = py - b.y;
                    const float dz = pz - b.z;
                    // A blob adds its radius less the distance, and nothing beyond the radius.
                    // With radius 1, two blobs at distance 0.4 add 0.6 each; the sum 1.2 is then
                    // cut to 1, which bounds the cube size in BuildCubes.
                    v += std::max(0.0f, blobRadius - std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                *out++ = std::min(v, 1.0f);
            }
        }
    }
}

std::int32_t CKFxCubeVolume::CountCubes(const float* field) {
    std::int32_t cubes = 0;
    for (std::int32_t k = 0; k < kGridPoints && cubes < kMaxCubes; ++k) {
        if (field[k] >= kThreshold) {
            ++cubes;
        }
    }
    return cubes;
}

std::int32_t CKFxCubeVolume::BuildCubes(const float* field, const Platform::Vector3& color,
                                        sColoredVertexNormal* vertices, std::uint16_t* indices) {
    std::int32_t cubes = 0;
    for (std::int32_t x = 0; x < kGridSize; ++x) {
        for (std::int32_t y = 0; y < kGridSize; ++y) {
            for (std::int32_t z = 0; z < kGridSize && cubes < kMaxCubes; ++z) {
                // Must match the order in which SampleField writes: point (1, 2, 3) is element (15
                // + 2) * 15 + 3 = 258.
                const float v = field[(x * kGridSize + y) * kGridSize + z];
                // Written as a negation so that a NaN is skipped here just as CountCubes leaves it
                // uncounted.
                if (!(v >= kThreshold)) {
                    continue;
                }
                // Half the edge, not the edge: a field of 0.5 gives cubes that just touch equal
                // neighbours, and the maximum of 1 makes them overlap by half. The same value is
                // passed as the fourth colour channel.
                const float h = v * kGridStep;
                // Each channel clamped to its byte, so that an out-of-range one cannot spill into
                // its neighbours.
                const std::uint32_t color32 = ColorFromFloats(color.x, color.y, color.z, h);
                WriteCube(vertices + kVerticesPerCube * cubes, GridCoordinate(x), GridCoordinate(y),
                          GridCoordinate(z), h, color32);
                WriteCubeIndices(indices + kIndicesPerCube * cubes, cubes);
                ++cubes;
            }
        }
    }
    return cubes;
}
