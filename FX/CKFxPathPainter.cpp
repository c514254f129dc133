/*
 * Turns a list of path points, read from a file or made by a derived class, into a four-sided tube
 * and draws a chosen share of it. The points are the source: buildGeometry sizes the arrays, runs
 * the virtual buildVertices and buildIndices, and moves the result into the buffers. After a
 * successful move the arrays are freed, so a device reset builds everything again from the points,
 * which must therefore be kept. Loading a path does not build it; Init does so when points are
 * already there, otherwise buildGeometry has to be called. Render draws the leading triangles that
 * m_progress allows.
 */
#include "FX/CKFxPathPainter.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "FX/SceneDrawing.h"
#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Platform/GL/DeviceConstants.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {
// The place load failures are reported from, as the log readers know it.
constexpr const char16_t* kLogFunction = u"CKFxPathPainter::loadPathDataFromFile";
constexpr const char* kLogSource = ".\\FX\\CKFxPathPainter";
constexpr int kLogLineOpen = 48;
constexpr int kLogLineShort = 58;
constexpr int kLogLineTooLong = 66;
// The file: a 16-bit point count, then x and y of each point as signed 16-bit numbers.
constexpr std::size_t kHeaderBytes = 2;
constexpr std::size_t kPointBytes = 4;

// Path units: x 500 is the centre, y 150 the height of 0, 500 units make one object unit.
constexpr float kPathCentreX = 500.0f;
constexpr float kPathBaseY = 150.0f;
constexpr float kPathUnitsPerObjectUnit = 500.0f;
constexpr std::uint32_t kStrokeColor = 0xFF000000;
// The last point whose eight vertices 16-bit indices can still address.
constexpr std::int32_t kLastIndexablePoint = 0xFFFF / CKFxPathPainter::kVerticesPerPoint;

// A null file name is allowed and leaves the message without a name.
void LogPathProblem(const char16_t* text, const char16_t* fileName, int line) {
    CKWString message;
    message.Assign(text);
    if (fileName) {
        message.Append(fileName);
    }
    LogError(kLogFunction, message, kLogSource, line);
}

// Puts the low byte first whatever the machine's byte order. The caller's cast to a signed type
// makes FF FF into -1, so a record of four FF bytes becomes a pen-up marker.
std::uint16_t Read16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
} // namespace

CKFxPathPainter::CKFxPathPainter() = default;

CKFxPathPainter::~CKFxPathPainter() = default;

// The exact comparison works because 16-bit integers convert to float without loss. z plays no
// part, and k has to be a valid index, as nothing checks it here.
bool CKFxPathPainter::IsPenUp(std::int32_t k) const {
    return m_points[k].x == -1.0f && m_points[k].y == -1.0f;
}

// Drops the old points and sets the count to 0 before trying for new ones, so a failure leaves an
// empty path. The caller sets m_pointCount once the points are filled. Zero or fewer points count
// as success with no array; new points start zeroed, which gives file paths their z of 0.
bool CKFxPathPainter::AllocatePoints(std::int32_t count) {
    m_points.reset();
    m_pointCount = 0;
    if (count <= 0) {
        return true;
    }
    m_points.reset(new (std::nothrow) sPathPoint[static_cast<std::size_t>(count)]());
    return m_points != nullptr;
}

KResult CKFxPathPainter::loadPathDataFromFile(const char16_t* fileName) {
    // The earlier path goes first, so that a file that cannot be opened does not leave it in
    // place.
    AllocatePoints(0);
    std::FILE* file = fileName ? std::fopen(ResolveMediaPath(fileName).c_str(), "rb") : nullptr;
    if (!file) {
        LogPathProblem(u"Couldn't load path info file: ", fileName, kLogLineOpen);
        return -1;
    }
    // The count is 16 bits: nothing past its last point is read.
    std::vector<unsigned char> bytes(kHeaderBytes + kPointBytes * 0xFFFF);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return loadPathData(bytes.data(), size, fileName);
}

// Clears the path itself as well, since it can be called without the file step. A count of 0 is a
// valid empty path, and bytes after the last announced point are ignored.
KResult CKFxPathPainter::loadPathData(const unsigned char* bytes, std::size_t size,
                                      const char16_t* fileName) {
    AllocatePoints(0);
    // Also keeps the subtraction below from wrapping around. With 10 bytes and an announced count
    // of 3, (10 - 2) / 4 = 2 points are there and the data is refused.
    if (size < kHeaderBytes) {
        LogPathProblem(u"Path info file ends before its point count: ", fileName, kLogLineShort);
        return kPathFileShort;
    }
    const std::int32_t announced = Read16(bytes);
    // A file cut short is damaged as a whole: none of its points are drawn.
    if ((size - kHeaderBytes) / kPointBytes < static_cast<std::size_t>(announced)) {
        LogPathProblem(u"Path info file holds fewer points than it announces: ", fileName,
                       kLogLineShort);
        return kPathFileShort;
    }
    if (!AllocatePoints(announced)) {
        return -2;
    }
    for (std::int32_t i = 0; i < announced; ++i) {
        const unsigned char* record = bytes + kHeaderBytes + kPointBytes * i;
        m_points[i].x = static_cast<float>(static_cast<std::int16_t>(Read16(record)));
        m_points[i].y = static_cast<float>(static_cast<std::int16_t>(Read16(record + 2)));
    }
    m_pointCount = announced;
    // Only a warning: the points stay loaded and the call succeeds. With eight vertices a point
    // the limit is 8192 points, and SegmentIndexable leaves out the segments beyond it.
    if (announced > kLastIndexablePoint + 1) {
        LogPathProblem(u"Path info file has more points than can be drawn, the rest is left out: ",
                       fileName, kLogLineTooLong);
    }
    return S_OK;
}

// Creates only what is missing, so a second Init keeps the buffers. Both get one segment, which
// CopyGeometry later reads back as number 0.
KResult CKFxPathPainter::CreateBuffers(CKD3DWindow* window) {
    Platform::Device* device = window ? window->m_device : nullptr;
    if (!m_vertexBuffer) {
        m_vertexBuffer.reset(new (std::nothrow)
                                 CKVertexBuffer<sColoredTexturedVertexNormal>(device));
        if (!m_vertexBuffer) {
            return E_OUTOFMEMORY;
        }
        if (device) {
            using namespace Platform;
            // The offsets must follow the vertex struct in the order buildVertices fills it: three
            // floats of position, three of normal, a colour and two of texture coordinates, 36
            // bytes in all.
            const VertexElement elements[] = {
                {0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                {0, 12, DeclType::Float3, DeclMethod::Default, DeclUsage::Normal, 0},
                {0, 24, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
                {0, 28, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                DeclEnd()};
            device->CreateVertexDeclaration(elements, m_vertexBuffer->m_declaration);
        }
        m_vertexBuffer->AddSegment("Main", Platform::PrimitiveType::TriangleList);
    }
    if (!m_indexBuffer) {
        m_indexBuffer.reset(new (std::nothrow) CKIndexBuffer<std::uint16_t>(device, false, 0));
        if (!m_indexBuffer) {
            return E_OUTOFMEMORY;
        }
        m_indexBuffer->AddSegment("Main", Platform::PrimitiveType::TriangleList);
    }
    return S_OK;
}

KResult CKFxPathPainter::Init(CKD3DWindow* window) {
    const KResult created = CreateBuffers(window);
    if (Failed(created)) {
        return created;
    }
    // A placement set before Init is lost here, so owners have to place the object afterwards.
    m_position = {0.0f, 0.0f, 0.0f};
    m_rotation = {0.0f, 0.0f, 0.0f};
    m_scale = {1.0f, 1.0f, 1.0f};
    if (m_pointCount > 0) {
        buildGeometry();
    }
    setupRenderState(window);
    return S_OK;
}

KResult CKFxPathPainter::Update(CKD3DWindow*, float, const float*, const int*, float, float,
                                float) {
    UpdateWorldMatrix();
    return S_OK;
}

std::int32_t CKFxPathPainter::VisiblePrimitiveCount() const {
    const float wanted = m_progress * static_cast<float>(m_primitiveCount);
    // Compared before converting: a huge progress must not overflow the conversion.
    if (!(wanted > 0.0f)) {
        return 0;
    }
    if (wanted >= static_cast<float>(m_primitiveCount)) {
        return m_primitiveCount;
    }
    return static_cast<std::int32_t>(wanted);
}

KResult CKFxPathPainter::Render(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    // The count includes triangles that draw nothing, so progress is a share of all index places
    // and not of the visible length.
    const std::int32_t n = VisiblePrimitiveCount();
    m_renderStateBlock.Apply(window);
    SceneDrawing::SetWorldTransform(window, m_worldMatrix);
    SceneDrawing::BindSceneTargets(window);
    if (n > 0) {
        SceneDrawing::DrawMain(m_vertexBuffer.get(), m_indexBuffer.get(), n);
    }
    return S_OK;
}

KResult CKFxPathPainter::OnLostDevice() {
    // The points stay in memory, which is what lets OnResetDevice build the tube again.
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxPathPainter::OnResetDevice(CKD3DWindow* window) {
    const KResult restored = SceneDrawing::RestoreDeviceObjects(
        window, m_vertexBuffer.get(), m_indexBuffer.get(), m_renderStateBlock);
    // The device held the only copy of the geometry: build it again from the points.
    if (m_geometryOnDevice && m_pointCount > 0) {
        buildGeometry();
    }
    return restored;
}

// Paths here come from a file, so there is nothing to generate; derived classes that make their
// own points override this.
KResult CKFxPathPainter::generatePath(std::int32_t) {
    return S_OK;
}

// Makes sure both arrays hold m_pointCount points, reusing them when they are large enough. On
// failure both are dropped, so there is never one without the other.
bool CKFxPathPainter::ReserveGeometryArrays() {
    if (m_vertices && m_indices && m_pointCount <= m_geometryCapacity) {
        return true;
    }
    // A longer path than the one the arrays were made for gets new, larger arrays: writing it
    // into the old ones would run past their end.
    const std::size_t points = static_cast<std::size_t>(m_pointCount);
    m_vertices.reset(new (std::nothrow) sColoredTexturedVertexNormal[points * kVerticesPerPoint]());
    m_indices.reset(new (std::nothrow) std::uint16_t[points * kIndicesPerPoint]());
    if (!m_vertices || !m_indices) {
        m_vertices.reset();
        m_indices.reset();
        m_geometryCapacity = 0;
        return false;
    }
    m_geometryCapacity = m_pointCount;
    return true;
}

// The order is fixed: a derived buildIndices may read the vertices, and StoreGeometry needs the
// triangle count. An empty path returns -1 and leaves earlier geometry and counts untouched.
KResult CKFxPathPainter::buildGeometry(std::int32_t) {
    if (m_pointCount <= 0) {
        return -1;
    }
    if (!ReserveGeometryArrays()) {
        return E_OUTOFMEMORY;
    }
    buildVertices();
    // Index places a build does not write must hold 0 (triangles that draw nothing), also when
    // the arrays kept an earlier, longer path.
    std::memset(m_indices.get(), 0,
                static_cast<std::size_t>(m_pointCount) * kIndicesPerPoint * sizeof(std::uint16_t));
    buildIndices();
    m_primitiveCount = m_indexCount / 3;
    StoreGeometry();
    return S_OK;
}

void CKFxPathPainter::StoreGeometry() {
    // Cleared first, so that each early return below leaves the arrays marked as the copy to use.
    m_geometryOnDevice = false;
    if (!m_vertexBuffer || !m_indexBuffer) {
        return;
    }
    const KResult vertices = m_vertexBuffer->SetSegmentData(
        "Main", m_vertices.get(), m_pointCount * kVerticesPerPoint, m_primitiveCount);
    const KResult indices =
        m_indexBuffer->SetSegmentData("Main", m_indices.get(), m_indexCount, m_primitiveCount);
    // Without a device the buffers hold nothing, and the arrays stay the only copy.
    if (Failed(vertices) || Failed(indices) ||
        !SceneDrawing::KeepOnDeviceOnly(m_vertexBuffer.get(), m_indexBuffer.get())) {
        return;
    }
    // Freed only once both buffers have taken the data; the next build has to allocate again
    // because the capacity goes back to 0.
    m_vertices.reset();
    m_indices.reset();
    m_geometryCapacity = 0;
    m_geometryOnDevice = true;
}

// Takes the arrays while they exist and otherwise reads the buffers back; false means neither has
// the geometry or a read failed. The sizes come from the current counts, so the path must not have
// changed since the last build.
bool CKFxPathPainter::CopyGeometry(std::vector<sColoredTexturedVertexNormal>& vertices,
                                   std::vector<std::uint16_t>& indices) const {
    const std::size_t vertexCount = static_cast<std::size_t>(m_pointCount) * kVerticesPerPoint;
    const std::size_t indexCount = static_cast<std::size_t>(m_indexCount);
    if (m_vertices && m_indices) {
        vertices.assign(m_vertices.get(), m_vertices.get() + vertexCount);
        indices.assign(m_indices.get(), m_indices.get() + indexCount);
        return true;
    }
    if (!m_geometryOnDevice) {
        return false;
    }
    vertices.resize(vertexCount);
    indices.resize(indexCount);
    return Succeeded(m_vertexBuffer->ReadSegment(0, static_cast<std::int32_t>(vertexCount),
                                                 vertices.data())) &&
           Succeeded(m_indexBuffer->ReadSegment(0, m_indexCount, indices.data()));
}

// Places a flat rectangle at each point, spread along x and z whatever the stroke's direction.
// With a half width of 10, a point at x 500, y 650 gets x from -0.02 to 0.02 and y 1.
KResult CKFxPathPainter::buildVertices() {
    const float w = m_halfWidth;
    const float zb = -m_depth / kPathUnitsPerObjectUnit;
    float t = 0.0f;
    for (std::int32_t k = 0; k < m_pointCount; ++k) {
        if (IsPenUp(k)) {
            // A marker's slots stay as they are; the toggle alternates over written points only.
            continue;
        }
        const float X = m_points[k].x;
        const float xR = (X - kPathCentreX + w) / kPathUnitsPerObjectUnit;
        const float xL = (X - kPathCentreX - w) / kPathUnitsPerObjectUnit;
        const float y = (m_points[k].y - kPathBaseY) / kPathUnitsPerObjectUnit;
        struct Corner {
            float x, z, nx, ny, u;
        };
        // Four positions, each written twice so that the faces keep separate normals and u values.
        // The order has to agree with the pairs in WriteSegmentIndices.
        const Corner corners[kVerticesPerPoint] = {
            {xR, 0.0f, 0, -1, 0}, {xL, 0.0f, 0, -1, 1}, {xR, zb, 0, 1, 0},   {xL, zb, 0, 1, 1},
            {xR, 0.0f, -1, 0, 1}, {xR, zb, -1, 0, 0},   {xL, 0.0f, 1, 0, 0}, {xL, zb, 1, 0, 1}};
        sColoredTexturedVertexNormal* v = &m_vertices[static_cast<std::size_t>(k) * 8];
        for (const Corner& c : corners) {
            *v++ = {c.x, y, c.z, c.nx, c.ny, 0.0f, kStrokeColor, c.u, t};
        }
        // Consecutive points get v of 0, 1, 0, 1, so the texture runs forwards over one segment
        // and back over the next.
        t = t == 0.0f ? 1.0f : 0.0f;
    }
    m_vertexCount = m_pointCount * kVerticesPerPoint;
    return S_OK;
}

// The last point allowed is 65535 / 8 = 8191, whose final vertex is 8191 * 8 + 7 = 65535. Beyond
// it the casts in WriteSegmentIndices would wrap and join the wrong points.
bool CKFxPathPainter::SegmentIndexable(std::int32_t j) {
    return j <= kLastIndexablePoint;
}

// Joins point j to the one before it with eight triangles, two a face, and leaves the ends open. j
// must be at least 1 and pass SegmentIndexable. For j = 2, a is 16 and p is 8, so the first
// triangle is 16, 9, 8.
void CKFxPathPainter::WriteSegmentIndices(std::uint16_t* target, std::int32_t j) {
    const auto a = static_cast<std::uint16_t>(8 * j);
    const auto p = static_cast<std::uint16_t>(8 * (j - 1));
    const std::uint16_t indices[kIndicesPerPoint] = {
        // front (vertices 0 and 1)
        std::uint16_t(a), std::uint16_t(p + 1), std::uint16_t(p), std::uint16_t(a),
        std::uint16_t(a + 1), std::uint16_t(p + 1),
        // back (2 and 3)
        std::uint16_t(a + 2), std::uint16_t(p + 2), std::uint16_t(p + 3), std::uint16_t(a + 2),
        std::uint16_t(p + 3), std::uint16_t(a + 3),
        // one side (4 and 5)
        std::uint16_t(a + 5), std::uint16_t(p + 4), std::uint16_t(p + 5), std::uint16_t(a + 5),
        std::uint16_t(a + 4), std::uint16_t(p + 4),
        // the other side (6 and 7)
        std::uint16_t(a + 6), std::uint16_t(p + 7), std::uint16_t(p + 6), std::uint16_t(a + 6),
        std::uint16_t(a + 7), std::uint16_t(p + 7)};
    std::memcpy(target, indices, sizeof indices);
}

// Packs the segments at the front and leaves the rest at the 0 set by buildGeometry. The pass for
// j = 1 only clears first, so the earliest segment joins points 1 and 2. With six points and a
// marker at 3, segments 1-2 and 4-5 are written.
KResult CKFxPathPainter::buildIndices() {
    std::int32_t written = 0;
    bool first = true;
    for (std::int32_t j = 1; j < m_pointCount; ++j) {
        if (IsPenUp(j)) {
            if (j == m_pointCount - 1) {
                break;
            }
            // The point after a marker starts the next stroke: no segment ends there.
            ++j;
        } else if (!first && !IsPenUp(j - 1) && SegmentIndexable(j)) {
            WriteSegmentIndices(&m_indices[static_cast<std::size_t>(written)], j);
            written += kIndicesPerPoint;
        }
        first = false;
    }
    // Counts all places, not just the written ones. In the six-point case that is 144 indices or
    // 48 triangles, of which the first 16 draw, so the whole path shows from a progress of one
    // third.
    m_indexCount = m_pointCount * kIndicesPerPoint;
    return S_OK;
}

// Appends to the block's stages, so callers empty the list first. With a texture the colour is
// texture times the incoming colour, and alpha still comes from the diffuse colour; without one
// both come from diffuse.
KResult CKFxPathPainter::AddPainterStage() {
    using namespace Platform;
    if (m_texture) {
        return m_renderStateBlock.AddStage(
            TextureOp::Modulate, TextureArg::Texture, TextureArg::Current, TextureOp::SelectArg2,
            TextureArg::Texture, TextureArg::Diffuse, m_texture, sTextureStage::kEnvironmentMap);
    }
    return m_renderStateBlock.AddStage(TextureOp::SelectArg2, TextureArg::Texture,
                                       TextureArg::Diffuse, TextureOp::SelectArg2,
                                       TextureArg::Texture, TextureArg::Diffuse, nullptr, 0);
}

// Black material and ambient light, with culling off so that both sides of each face draw. Derived
// classes replace the look by overriding this, which Init calls after building the geometry.
KResult CKFxPathPainter::setupRenderState(CKD3DWindow* window) {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_fillMode = Platform::Fill::Solid;
    block.m_material = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    block.m_cullMode = Platform::Cull::None;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_lightingOn = 1;
    block.m_ambientColor = {0, 0, 0, 1};
    block.m_specular = 1.0f;
    block.m_alphaBlendingOn = 0;
    block.m_sourceBlend = Platform::Blend::SrcAlpha;
    block.m_destinationBlend = Platform::Blend::InvSrcAlpha;
    // Emptied before adding, so that calling this again does not pile up stages. Recording comes
    // last because it has to see the finished settings.
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
    AddPainterStage();
    block.CompleteStages();
    return block.Record(window, false);
}
