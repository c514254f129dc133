#pragma once
// The box of 24 vertices and 36 indices that the greeble and the debris build their meshes from:
// four vertices a face, each face with its own constant normal, two triangles a face.
#include "Engine/EngineMath.h"
#include "Engine/VertexTypes.h"
#include "Generic/HashRandom.h"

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

} // namespace BoxLayout
