/*
 * Checks the box vertex and index writers against tables written out by hand. A box takes 24
 * vertices, four to a face so that the faces can have normals of their own, and 36 indices. The
 * plain box comes first, then one with a turn, then the indices of boxes further along a shared
 * vertex buffer.
 */
#include "FX/BoxLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct sSigns {
    int sx, sy, sz;
};

// Corner signs and normals a face, in vertex order.
const sSigns kExpectedSigns[24] = {
    {-1, 1, -1},  {1, 1, -1},  {-1, -1, -1}, {1, -1, -1}, {-1, 1, 1},  {1, 1, 1},
    {-1, -1, 1},  {1, -1, 1},  {-1, 1, -1},  {1, 1, -1},  {-1, 1, 1},  {1, 1, 1},
    {-1, -1, -1}, {1, -1, -1}, {-1, -1, 1},  {1, -1, 1},  {-1, 1, -1}, {-1, -1, -1},
    {-1, 1, 1},   {-1, -1, 1}, {1, 1, -1},   {1, -1, -1}, {1, 1, 1},   {1, -1, 1},
};
const sFloat3 kExpectedNormals[6] = {{0, 0, -1}, {0, 0, 1},  {0, 1, 0},
                                     {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};

TEST(BoxLayoutTest, UnturnedBoxHasTheCornersOfEachFaceInOrder) {
    std::vector<sColoredVertexNormal> box(BoxLayout::kVerticesPerBox);
    BoxLayout::WriteBoxVertices(box.data(), {1.0f, 2.0f, 3.0f}, {0.5f, 0.25f, 2.0f},
                                sMatrix3::Identity(), 0x12345678);
    for (int v = 0; v < 24; ++v) {
        SCOPED_TRACE(v);
        // Centre and half extents are exact in binary, so no tolerance is needed: vertex 0 gives x
        // = 1 - 0.5 = 0.5.
        EXPECT_EQ(box[v].x, 1.0f + 0.5f * kExpectedSigns[v].sx);
        EXPECT_EQ(box[v].y, 2.0f + 0.25f * kExpectedSigns[v].sy);
        EXPECT_EQ(box[v].z, 3.0f + 2.0f * kExpectedSigns[v].sz);
        EXPECT_EQ(box[v].nx, kExpectedNormals[v / 4].x);
        EXPECT_EQ(box[v].ny, kExpectedNormals[v / 4].y);
        EXPECT_EQ(box[v].nz, kExpectedNormals[v / 4].z);
        EXPECT_EQ(box[v].color, 0x12345678u);
    }
}

TEST(BoxLayoutTest, TurnCarriesTheWholeCornerAndLeavesTheNormals) {
    // A quarter turn about z: (x, y, z) * M = (-y, x, z) for these rows.
    const sMatrix3 quarter = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    std::vector<sColoredVertexNormal> box(BoxLayout::kVerticesPerBox);
    BoxLayout::WriteBoxVertices(box.data(), {2.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, quarter, 0);
    // Corner 0 is (2 - 0.5, 0.5, -0.5) before the turn.
    EXPECT_EQ(box[0].x, -0.5f);
    // The turn is about the origin, not the box's centre, which would have given (1.5, -0.5,
    // -0.5).
    EXPECT_EQ(box[0].y, 1.5f);
    EXPECT_EQ(box[0].z, -0.5f);
    EXPECT_EQ(box[0].nz, -1.0f);
    // Vertex 20 starts the +x face. Had the normal been turned too, it would read (0, 1, 0).
    EXPECT_EQ(box[20].nx, 1.0f);
    EXPECT_EQ(box[20].ny, 0.0f);
}

TEST(BoxLayoutTest, IndexPatternOfABox) {
    const std::uint16_t expected[36] = {0,  3,  2,  0,  1,  3,  6,  7,  4,  7,  5,  4,
                                        10, 11, 8,  11, 9,  8,  12, 15, 14, 12, 13, 15,
                                        16, 19, 18, 16, 17, 19, 22, 23, 20, 23, 21, 20};
    std::uint16_t indices[36];
    // Box 1919 reaches index 24 * 1919 + 23 = 46079, which still fits 16 bits.
    for (int box : {0, 2, 1919}) {
        BoxLayout::WriteBoxIndices(indices, box);
        for (int i = 0; i < 36; ++i) {
            EXPECT_EQ(indices[i], 24 * box + expected[i]) << "box " << box << " index " << i;
        }
    }
}

} // namespace
