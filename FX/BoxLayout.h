#pragma once
// The box of 24 vertices and 36 indices that the greeble and the debris build their meshes from:
// four vertices a face, each face with its own constant normal, two triangles a face.
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/EngineMath.h"
#include "Engine/VertexTypes.h"
#include "Generic/HashRandom.h"
#include "Generic/ResultCodes.h"

#include <cstdint>

namespace BoxLayout {

constexpr std::int32_t kVerticesPerBox = 24;
constexpr std::int32_t kIndicesPerBox = 36;
constexpr std::int32_t kTrianglesPerBox = 12;

// Writes the box's 24 vertices. The corner with signs (sx, sy, sz) is
// (centre + (sx * hx, sy * hy, sz * hz)) * turn, the whole corner taken as a row vector, so the
// turn also carries the box round the origin. The face normals are not turned: the lighting of
// every box stays that of an unturned one.
void WriteBoxVertices(sColoredVertexNormal* out, const sFloat3& centre, const sFloat3& halfExtent,
                      const sMatrix3& turn, std::uint32_t color);

// Writes the 36 indices of box number `box`, whose vertices start at 24 * box.
void WriteBoxIndices(std::uint16_t* out, std::int32_t box);
// The indices of boxes 0 to boxes - 1, one after the other.
void WriteBoxListIndices(std::uint16_t* out, std::int32_t boxes);

// A mesh of `boxes` boxes in segment 0 of both buffers: writeVertices fills the room reserved
// for their vertices, the indices follow the box pattern, both buffers are marked changed and
// both segments count only the first drawnPrimitives triangles (the vertex segment keeps that
// count as its used value). E_POINTER without both buffers, E_OUTOFMEMORY when a segment cannot
// be grown.
template <typename WriteVertices>
KResult WriteBoxMesh(CKVertexBuffer<sColoredVertexNormal>* vertexBuffer,
                     CKIndexBuffer<std::uint16_t>* indexBuffer, std::int32_t boxes,
                     std::int32_t drawnPrimitives, WriteVertices&& writeVertices) {
    if (!vertexBuffer || !indexBuffer) {
        return E_POINTER;
    }
    sColoredVertexNormal* vertices = vertexBuffer->ReserveSegment(0, kVerticesPerBox * boxes);
    if (!vertices) {
        return E_OUTOFMEMORY;
    }
    writeVertices(vertices);
    vertexBuffer->m_changed = true;
    vertexBuffer->Segment(0).usedValue = drawnPrimitives;

    std::uint16_t* indices = indexBuffer->ReserveSegment(0, kIndicesPerBox * boxes);
    if (!indices) {
        return E_OUTOFMEMORY;
    }
    WriteBoxListIndices(indices, boxes);
    indexBuffer->m_changed = true;
    indexBuffer->Segment(0).primitiveCount = drawnPrimitives;
    return S_OK;
}

} // namespace BoxLayout
