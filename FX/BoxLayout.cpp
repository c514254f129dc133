/*
 * Turns a centre, a half extent and a rotation into 24 vertices and 36 16-bit indices per box.
 * Three constant tables carry the shape and depend on one another: corners are stored in groups of
 * four, the group number picks the normal, and each six entries of the index pattern stay within
 * one group. Vertices and indices are written separately and meet only through the rule that box n
 * starts at vertex 24 * n.
 */
#include "FX/BoxLayout.h"

namespace BoxLayout {

namespace {

struct sCorner {
    std::int8_t sx, sy, sz;
};

// Four corners a face, in the order the index pattern below expects.
constexpr sCorner kCorners[kVerticesPerBox] = {
    {-1, +1, -1}, {+1, +1, -1}, {-1, -1, -1}, {+1, -1, -1}, // back
    {-1, +1, +1}, {+1, +1, +1}, {-1, -1, +1}, {+1, -1, +1}, // front
    {-1, +1, -1}, {+1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, // top
    {-1, -1, -1}, {+1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}, // bottom
    {-1, +1, -1}, {-1, -1, -1}, {-1, +1, +1}, {-1, -1, +1}, // left
    {+1, +1, -1}, {+1, -1, -1}, {+1, +1, +1}, {+1, -1, +1}, // right
};

// One a face, in the face order of kCorners: vertex 9 is in group 9 / 4 = 2, the top, and gets (0,
// 1, 0).
constexpr sFloat3 kFaceNormals[6] = {
    {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0},
};

// Offsets from 24 * box, two triangles a face.
constexpr std::uint8_t kIndexPattern[kIndicesPerBox] = {
    0,  3,  2,  0,  1,  3,  6,  7,  4,  7,  5,  4,  10, 11, 8,  11, 9,  8,
    12, 15, 14, 12, 13, 15, 16, 19, 18, 16, 17, 19, 22, 23, 20, 23, 21, 20,
};

} // namespace

void WriteBoxVertices(sColoredVertexNormal* out, const sFloat3& centre, const sFloat3& halfExtent,
                      const sMatrix3& turn, std::uint32_t color) {
    const float(*m)[3] = turn.m;
    for (std::int32_t v = 0; v < kVerticesPerBox; ++v) {
        const sCorner& c = kCorners[v];
        const float px = centre.x + static_cast<float>(c.sx) * halfExtent.x;
        const float py = centre.y + static_cast<float>(c.sy) * halfExtent.y;
        const float pz = centre.z + static_cast<float>(c.sz) * halfExtent.z;
        const sFloat3& normal = kFaceNormals[v / 4];
        sColoredVertexNormal& out_v = out[v];
        out_v.x = px * m[0][0] + py * m[1][0] + pz * m[2][0];
        out_v.y = px * m[0][1] + py * m[1][1] + pz * m[2][1];
        out_v.z = px * m[0][2] + py * m[1][2] + pz * m[2][2];
        out_v.nx = normal.x;
        out_v.ny = normal.y;
        out_v.nz = normal.z;
        out_v.color = color;
    }
}

// The largest index, 24 * box + 23, has to fit 16 bits, so box may be at most 2729 (index 65519);
// box 2730 would wrap in the cast.
void WriteBoxIndices(std::uint16_t* out, std::int32_t box) {
    const std::int32_t o = kVerticesPerBox * box;
    for (std::int32_t i = 0; i < kIndicesPerBox; ++i) {
        out[i] = static_cast<std::uint16_t>(o + kIndexPattern[i]);
    }
}

void WriteBoxListIndices(std::uint16_t* out, std::int32_t boxes) {
    for (std::int32_t box = 0; box < boxes; ++box) {
        WriteBoxIndices(out + kIndicesPerBox * box, box);
    }
}

} // namespace BoxLayout
