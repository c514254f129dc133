/*
 * Checks how a painter turns a file of pen positions into a square-edged stroke, from loading
 * through geometry to device buffers. loadPathDataFromFile fills the points, buildGeometry makes
 * eight vertices per point and packs the index segments that join neighbours, and
 * VisiblePrimitiveCount cuts the drawn triangles by progress. A pen-up marker among the points
 * ends a stroke. The device tests then cover Init, loss and reset of the device, and the render
 * states, for the painter and for the flower that derives from it.
 */
#include "FX/CKFxPathPainter.h"
#include "FxTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <array>

namespace {

using FxTest::kPenUp;
using FxTest::PathPoints;

// The segment joining point j - 1 to point j, as the painter writes it.
std::array<std::uint16_t, 24> SegmentIndices(int j) {
    const int a = 8 * j;
    const int p = 8 * (j - 1);
    return {std::uint16_t(a),     std::uint16_t(p + 1), std::uint16_t(p),     std::uint16_t(a),
            std::uint16_t(a + 1), std::uint16_t(p + 1), std::uint16_t(a + 2), std::uint16_t(p + 2),
            std::uint16_t(p + 3), std::uint16_t(a + 2), std::uint16_t(p + 3), std::uint16_t(a + 3),
            std::uint16_t(a + 5), std::uint16_t(p + 4), std::uint16_t(p + 5), std::uint16_t(a + 5),
            std::uint16_t(a + 4), std::uint16_t(p + 4), std::uint16_t(a + 6), std::uint16_t(p + 7),
            std::uint16_t(p + 6), std::uint16_t(a + 6), std::uint16_t(a + 7), std::uint16_t(p + 7)};
}

// The segments found packed from the start of the index array, as their end points j; stops at
// the first all-zero segment.
std::vector<int> PackedSegments(const CKFxPathPainter& painter) {
    std::vector<int> ends;
    for (int s = 0; s < painter.m_pointCount; ++s) {
        const std::uint16_t* at = &painter.m_indices[static_cast<std::size_t>(s) * 24];
        if (std::all_of(at, at + 24, [](std::uint16_t i) { return i == 0; })) {
            break;
        }
        // The first index of a segment is 8j, so dividing by 8 gives back the point: 16 gives 2.
        // The whole segment is then compared with the pattern for that point.
        const int j = at[0] / 8;
        EXPECT_TRUE(std::equal(at, at + 24, SegmentIndices(j).begin())) << "segment " << s;
        ends.push_back(j);
    }
    return ends;
}

// Checks the unused tail up to m_indexCount, which covers 24 indices for every point, built or
// not. The first index must not lie beyond that count; if it equals the count, the range is empty
// and the result is true.
bool ZeroFrom(const CKFxPathPainter& painter, std::size_t first) {
    const std::size_t count = static_cast<std::size_t>(painter.m_indexCount);
    return std::all_of(&painter.m_indices[first], &painter.m_indices[0] + count,
                       [](std::uint16_t i) { return i == 0; });
}

// The painter must stay declared before the result: members are initialised in the order of
// declaration, and the result comes from a call on the painter.
struct Loaded {
    CKFxPathPainter painter;
    KResult result;
    explicit Loaded(const std::u16string& file)
        : result(painter.loadPathDataFromFile(file.c_str())) {}
};

} // namespace

TEST(CKFxPathPainterTest, ReadsCountAndSignedPointsAndIgnoresTrailingBytes) {
    // 32767 and -32768 are the limits of a signed 16-bit number, so reading the values as unsigned
    // would fail here. The point (-1, -1) is the one IsPenUp must recognise.
    const PathPoints points = {{500, 150}, {-1, -1}, {-300, 32767}, {1000, -32768}};
    // The length is given explicitly, and the three extra bytes lie past the four announced
    // points.
    const auto file = FxTest::WriteFile("signed.bin", FxTest::PathBytes(4, points) +
                                                          std::string("\x07\x07\x07", 3));
    Loaded loaded(file);
    EXPECT_EQ(loaded.result, S_OK);
    ASSERT_EQ(loaded.painter.m_pointCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.painter.m_points[i].x, points[i].first) << i;
        EXPECT_EQ(loaded.painter.m_points[i].y, points[i].second) << i;
    }
    EXPECT_TRUE(loaded.painter.IsPenUp(1));
    EXPECT_FALSE(loaded.painter.IsPenUp(0));
}

TEST(CKFxPathPainterTest, ShortFilesAreRefusedAsAWholeAndSaySo) {
    struct Case {
        const char* name;
        std::string bytes;
        KResult result;
        int points;
        const char* logged;
    };
    // Source of the file bytes and also of the expected values further down.
    const PathPoints five = FxTest::Stroke(5);
    const std::string full = FxTest::PathBytes(5, five);
    // A count of zero is a valid file, while a file with fewer points than announced gives none at
    // all, even if some could be read. In the longer file the count decides, and the bytes after
    // it are ignored.
    const Case cases[] = {
        {"empty.bin", "", CKFxPathPainter::kPathFileShort, 0, "ends before its point count"},
        {"one_byte.bin", "\x05", CKFxPathPainter::kPathFileShort, 0, "ends before its point count"},
        {"count_zero.bin", FxTest::PathBytes(0, {}), S_OK, 0, nullptr},
        {"short_by_points.bin", FxTest::PathBytes(5, FxTest::Stroke(3)),
         CKFxPathPainter::kPathFileShort, 0, "holds fewer points than it announces"},
        {"cut_in_a_point.bin", full.substr(0, full.size() - 2), CKFxPathPainter::kPathFileShort, 0,
         "holds fewer points than it announces"},
        {"count_65535_one_point.bin", FxTest::PathBytes(65535, FxTest::Stroke(1)),
         CKFxPathPainter::kPathFileShort, 0, "holds fewer points than it announces"},
        {"longer_than_its_count.bin", full + "\x01\x02\x03\x04", S_OK, 5, nullptr},
    };
    for (const Case& c : cases) {
        // Created before the load, which happens in the constructor of Loaded, so that messages
        // from loading are caught.
        FxTest::ScopedLog log;
        Loaded loaded(FxTest::WriteFile(c.name, c.bytes));
        EXPECT_EQ(loaded.result, c.result) << c.name;
        ASSERT_EQ(loaded.painter.m_pointCount, c.points) << c.name;
        for (int i = 0; i < c.points; ++i) {
            EXPECT_EQ(loaded.painter.m_points[i].x, five[i].first) << c.name << " point " << i;
        }
        const std::string text = log.Text();
        if (c.logged) {
            EXPECT_NE(text.find(c.logged), std::string::npos) << c.name << ":\n" << text;
            EXPECT_NE(text.find(c.name), std::string::npos) << c.name << ":\n" << text;
        } else {
            // A file that loads well must leave no message from the painter.
            EXPECT_EQ(text.find("CKFxPathPainter"), std::string::npos) << text;
        }
        // No points, no geometry: buildGeometry refuses, nothing is drawn.
        if (c.points == 0) {
            // This also holds for the file with a valid count of zero: loading succeeds, but
            // building is still refused.
            EXPECT_EQ(loaded.painter.buildGeometry(), -1) << c.name;
            EXPECT_EQ(loaded.painter.VisiblePrimitiveCount(), 0) << c.name;
        }
    }
}

TEST(CKFxPathPainterTest, MissingFileIsLoggedAndLeavesNoPoints) {
    FxTest::ScopedLog log;
    CKFxPathPainter painter;
    // Loads a good path first, to show that a later failed load drops the old points instead of
    // keeping them.
    ASSERT_EQ(
        painter.loadPathDataFromFile(FxTest::WritePath("some.bin", FxTest::Stroke(4)).c_str()),
        S_OK);
    EXPECT_EQ(painter.m_pointCount, 4);
    EXPECT_EQ(painter.loadPathDataFromFile(u"tags\\no_such_tag.bin"), -1);
    EXPECT_EQ(painter.m_pointCount, 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Couldn't load path info file: tags\\no_such_tag.bin"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("CKFxPathPainter::loadPathDataFromFile on Line 48 in .\\FX\\CKFxPathPainter"),
        std::string::npos)
        << text;
}

TEST(CKFxPathPainterTest, VerticesFollowTheNibAndToggleOverWrittenPoints) {
    // The marker in the middle takes up a point of its own, which is why the counts below are for
    // three points: 24 vertices, 72 indices and 24 triangles.
    Loaded loaded(FxTest::WritePath("nib.bin", {{600, 400}, kPenUp, {100, 150}}));
    CKFxPathPainter& painter = loaded.painter;
    painter.m_halfWidth = 20.0f;
    painter.m_depth = 50.0f;
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    EXPECT_EQ(painter.m_vertexCount, 24);
    EXPECT_EQ(painter.m_indexCount, 72);
    EXPECT_EQ(painter.m_primitiveCount, 24);

    // The coordinates are shifted by 500 and 150 and divided by 500. Here xR = 0.24, xL = 0.16, y
    // = 0.5 and the back face lies at z = -0.1.
    const float xR = (600 - 500 + 20) / 500.0f, xL = (600 - 500 - 20) / 500.0f;
    const float y = (400 - 150) / 500.0f, zb = -50 / 500.0f;
    struct Expected {
        float x, z, nx, ny, u;
    };
    // Each corner appears twice, once for a face whose normal points along y and once for one
    // along x. Vertices 0 and 4 share a position but differ in normal and u.
    const Expected expected[8] = {{xR, 0, 0, -1, 0}, {xL, 0, 0, -1, 1}, {xR, zb, 0, 1, 0},
                                  {xL, zb, 0, 1, 1}, {xR, 0, -1, 0, 1}, {xR, zb, -1, 0, 0},
                                  {xL, 0, 1, 0, 0},  {xL, zb, 1, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        const sColoredTexturedVertexNormal& v = painter.m_vertices[i];
        EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, y) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i].z) << i;
        EXPECT_EQ(v.nx, expected[i].nx) << i;
        EXPECT_EQ(v.ny, expected[i].ny) << i;
        EXPECT_EQ(v.nz, 0.0f) << i;
        EXPECT_EQ(v.color, 0xFF000000u) << i;
        EXPECT_EQ(v.u, expected[i].u) << i;
        EXPECT_EQ(v.v, 0.0f) << i;
    }
    // The marker's slots stay cleared, and the point after it takes the next toggle value.
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(painter.m_vertices[i].color, 0u) << i;
    }
    for (int i = 16; i < 24; ++i) {
        // The toggle counts written points and not indices: point 2 is the second one written and
        // gets 1, where the parity of its index would give 0.
        EXPECT_EQ(painter.m_vertices[i].v, 1.0f) << i;
        EXPECT_FLOAT_EQ(painter.m_vertices[i].y, 0.0f) << i;
    }
}

TEST(CKFxPathPainterTest, OneStrokeBuildsAllButTheFirstSegment) {
    // Building starts at segment 2, so two points give no segment, three give just {2}, and a
    // hundred give 98.
    for (int n : {2, 3, 10, 100}) {
        Loaded loaded(FxTest::WritePath("stroke.bin", FxTest::Stroke(n)));
        ASSERT_EQ(loaded.painter.buildGeometry(), S_OK);
        std::vector<int> expected;
        for (int j = 2; j < n; ++j) {
            expected.push_back(j);
        }
        EXPECT_EQ(PackedSegments(loaded.painter), expected) << n;
        EXPECT_TRUE(ZeroFrom(loaded.painter, 24u * expected.size())) << n;
        // The count includes the places left at zero: 100 points give 800 triangles, of which 98 *
        // 8 = 784 are real.
        EXPECT_EQ(loaded.painter.m_primitiveCount, 8 * n) << n;
    }
}

TEST(CKFxPathPainterTest, MarkersEndStrokesAndNoSegmentTouchesThem) {
    struct Case {
        PathPoints points;
        std::vector<int> segments;
    };
    const auto p = [](int i) { return std::pair<int, int>{100 + 10 * i, 200}; };
    // Besides the skipped segment 1, each marker removes the two segments that touch it. In the
    // first case point 3 is the marker, so segments 3 and 4 are missing and 2, 5 and 6 remain.
    const Case cases[] = {
        // Two strokes: the second keeps every segment.
        {{p(0), p(1), p(2), kPenUp, p(4), p(5), p(6)}, {2, 5, 6}},
        // A path ending in a marker stops there.
        {{p(0), p(1), p(2), p(3), kPenUp}, {2, 3}},
        // Two markers in a row start nothing from either.
        {{p(0), p(1), p(2), kPenUp, kPenUp, p(5), p(6)}, {2, 6}},
        // A marker straight after the first point.
        {{p(0), kPenUp, p(2), p(3), p(4)}, {3, 4}},
    };
    for (const Case& c : cases) {
        Loaded loaded(FxTest::WritePath("strokes.bin", c.points));
        ASSERT_EQ(loaded.painter.buildGeometry(), S_OK);
        EXPECT_EQ(PackedSegments(loaded.painter), c.segments);
        // Segments are packed without gaps, so nothing may follow the last one.
        EXPECT_TRUE(ZeroFrom(loaded.painter, 24u * c.segments.size()));
    }
}

TEST(CKFxPathPainterTest, ProgressDrawsAFractionOfTheTriangles) {
    Loaded loaded(FxTest::WritePath("hundred.bin", FxTest::Stroke(100)));
    CKFxPathPainter& painter = loaded.painter;
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    // The fraction is held between 0 and 1 and the product cut down to a whole number: 0.001 of
    // 800 is 0.8, which draws nothing. The value 1e30 would not fit an integer if it were
    // converted before being limited.
    const std::pair<float, int> cases[] = {{0.0f, 0},   {0.5f, 400},  {1.0f, 800}, {-0.5f, 0},
                                           {2.0f, 800}, {1e30f, 800}, {0.001f, 0}};
    for (const auto& [progress, drawn] : cases) {
        painter.m_progress = progress;
        EXPECT_EQ(painter.VisiblePrimitiveCount(), drawn) << progress;
    }
    // The first 400 triangles are the first 50 built segments.
    EXPECT_EQ(PackedSegments(painter).size(), 98u);
}

TEST(CKFxPathPainterTest, ALongerPathLoadedLaterGetsRoomAndNoStaleSegments) {
    CKFxPathPainter painter;
    ASSERT_EQ(painter.loadPathDataFromFile(FxTest::WritePath("a.bin", FxTest::Stroke(6)).c_str()),
              S_OK);
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    // 50 points need 400 vertices and 1200 indices, far beyond the 48 and 144 that the first path
    // needed.
    ASSERT_EQ(painter.loadPathDataFromFile(FxTest::WritePath("b.bin", FxTest::Stroke(50)).c_str()),
              S_OK);
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    EXPECT_EQ(PackedSegments(painter).size(), 48u);
    // Point 49 of the stroke has x = 100 + 3 * 49 = 247. The + 1 is the half width, which this
    // test leaves at its default, so the expected value is -0.504.
    EXPECT_FLOAT_EQ(painter.m_vertices[8 * 49].x, (100 + 3 * 49 - 500 + 1) / 500.0f);
    // Back to a shorter path in the same arrays: the old path's segments are gone.
    ASSERT_EQ(painter.loadPathDataFromFile(
                  FxTest::WritePath("c.bin", {{1, 1}, {2, 2}, {3, 3}, kPenUp}).c_str()),
              S_OK);
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    EXPECT_EQ(PackedSegments(painter), std::vector<int>{2});
    // Of the four points only segment 2 is built: segment 1 is skipped and segment 3 ends in the
    // marker. Leftovers of the 50-point path would show up as further segments here.
    EXPECT_TRUE(ZeroFrom(painter, 24));
}

TEST(CKFxPathPainterTest, SegmentsBeyondTheReachOf16BitIndicesAreLeftOut) {
    FxTest::ScopedLog log;
    Loaded loaded(FxTest::WritePath("long.bin", FxTest::Stroke(9000, 0)));
    EXPECT_EQ(loaded.result, S_OK);
    EXPECT_NE(log.Text().find("more points than can be drawn"), std::string::npos);
    ASSERT_EQ(loaded.painter.buildGeometry(), S_OK);
    const std::vector<int> segments = PackedSegments(loaded.painter);
    // The last vertex of point 8191 is 8 * 8191 + 7 = 65535, the largest 16-bit index, and point
    // 8192 would already need 65536. Segments 2 to 8191 make 8190. Loading still succeeds, with a
    // message.
    ASSERT_EQ(segments.size(), 8190u);
    EXPECT_EQ(segments.back(), 8191);
    EXPECT_TRUE(ZeroFrom(loaded.painter, 24u * 8190));
}

// ---- On the headless device ----

#include "Engine/CKD3DTexture.h"
#include "FX/CKFxPathFlower.h"
#include "FxRenderDevice.h"

TEST(CKFxPathPainterTest, InitMakesBuffersOnceAndTheRenderStatesOfAStroke) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    Loaded loaded(FxTest::WritePath("init.bin", FxTest::Stroke(12)));
    CKFxPathPainter& painter = loaded.painter;
    // A scale of zero would shrink the stroke to nothing, and Init is expected to replace it with
    // 1.
    painter.m_scale = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(painter.Init(frame.window.get()), S_OK);
    EXPECT_EQ(painter.m_scale.x, 1.0f);
    ASSERT_NE(painter.m_vertexBuffer, nullptr);
    ASSERT_NE(painter.m_vertexBuffer->m_declaration, nullptr);
    const auto& elements = painter.m_vertexBuffer->m_declaration->GetElements();
    ASSERT_EQ(elements.size(), 4u);
    // The offsets leave 12 bytes for the first element, 12 for the second and 4 for the third.
    // They must match the vertex layout, or the device would read the wrong fields.
    EXPECT_EQ(elements[1].offset, 12);
    EXPECT_EQ(elements[2].offset, 24);
    EXPECT_EQ(elements[3].offset, 28);
    // Twelve points give 96 vertices, 288 indices and 96 triangles.
    EXPECT_EQ(painter.m_vertexBuffer->Segment(0).vertexCount, 96);
    EXPECT_EQ(painter.m_vertexBuffer->Segment(0).usedValue, 96);
    EXPECT_EQ(painter.m_indexBuffer->Segment(0).indexCount, 288);
    EXPECT_EQ(painter.m_indexBuffer->Segment(0).primitiveCount, 96);
    EXPECT_EQ(painter.m_indexBuffer->Segment(0).primitiveType, 4);
    // A second Init keeps the buffers.
    auto* buffer = painter.m_vertexBuffer.get();
    ASSERT_EQ(painter.Init(frame.window.get()), S_OK);
    EXPECT_EQ(painter.m_vertexBuffer.get(), buffer);
    // One segment shows that the second Init did not append the geometry again.
    EXPECT_EQ(painter.m_vertexBuffer->SegmentCount(), 1);

    const CKRenderStateBlock& block = painter.m_renderStateBlock;
    EXPECT_EQ(block.m_fillMode, 3);
    EXPECT_EQ(block.m_cullMode, 1);
    EXPECT_EQ(block.m_lightingOn, 1);
    EXPECT_NE(block.m_specular, 0.0f);
    EXPECT_EQ(block.m_alphaBlendingOn, 0);
    EXPECT_EQ(block.m_material.diffuse.a, 1.0f);
    EXPECT_EQ(block.m_material.diffuse.r, 0.0f);
    EXPECT_EQ(block.m_ambientColor.r, 0.0f);
    ASSERT_EQ(block.m_stages.GetCount(), 8);
    EXPECT_EQ(block.m_stages[0].colorOp, 3);
    EXPECT_EQ(block.m_stages[0].colorArg2, 0);
    EXPECT_EQ(block.m_stages[0].texture, nullptr);
    EXPECT_NE(block.m_stateBlock, nullptr);

    // The device alone holds the geometry, and it is what the same path builds without one.
    EXPECT_EQ(painter.m_vertices, nullptr);
    EXPECT_EQ(painter.m_indices, nullptr);
    EXPECT_TRUE(painter.m_vertexBuffer->MemoryCopyReleased());
    EXPECT_TRUE(painter.m_indexBuffer->MemoryCopyReleased());
    // The same path built without a device still has its arrays and serves as the expected
    // geometry.
    Loaded reference(FxTest::WritePath("init.bin", FxTest::Stroke(12)));
    ASSERT_EQ(reference.painter.buildGeometry(), S_OK);
    // Called once after Init and again after the reset. CopyGeometry has to work for both
    // painters, the one whose arrays are released and the one that still has them. A failed ASSERT
    // in here leaves the lambda and not the test.
    auto expectBuiltGeometry = [&] {
        std::vector<sColoredTexturedVertexNormal> vertices, wantVertices;
        std::vector<std::uint16_t> indices, wantIndices;
        ASSERT_TRUE(painter.CopyGeometry(vertices, indices));
        ASSERT_TRUE(reference.painter.CopyGeometry(wantVertices, wantIndices));
        ASSERT_EQ(vertices.size(), 96u);
        ASSERT_EQ(vertices.size(), wantVertices.size());
        // Compares bytes and not values, so the rebuilt vertices must match exactly, down to the
        // sign of a zero.
        EXPECT_EQ(std::memcmp(vertices.data(), wantVertices.data(),
                              vertices.size() * sizeof(vertices[0])),
                  0);
        EXPECT_EQ(indices, wantIndices);
    };
    expectBuiltGeometry();

    // Through a device loss and back: the geometry is built again from the points.
    EXPECT_EQ(painter.OnLostDevice(), S_OK);
    EXPECT_EQ(painter.m_vertexBuffer->m_deviceBuffer, nullptr);
    EXPECT_EQ(painter.m_renderStateBlock.m_stateBlock, nullptr);
    EXPECT_EQ(painter.OnResetDevice(frame.window.get()), S_OK);
    EXPECT_NE(painter.m_vertexBuffer->m_deviceBuffer, nullptr);
    EXPECT_NE(painter.m_indexBuffer->m_deviceBuffer, nullptr);
    EXPECT_NE(painter.m_renderStateBlock.m_stateBlock, nullptr);
    expectBuiltGeometry();
    // Still held once: the device buffers, written with the rebuilt geometry, keep no memory copy.
    EXPECT_TRUE(painter.m_vertexBuffer->MemoryCopyReleased());
    EXPECT_TRUE(painter.m_indexBuffer->MemoryCopyReleased());
    EXPECT_FALSE(painter.m_vertexBuffer->m_deviceBuffer->HoldsMemoryCopy());
    EXPECT_FALSE(painter.m_indexBuffer->m_deviceBuffer->HoldsMemoryCopy());
}

TEST(CKFxPathPainterTest, TexturedPaintersMapTheirTextureAsAnEnvironment) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    // Declared outside the loop, so it outlives the painters that point to it.
    CKD3DTexture texture;
    ASSERT_EQ(texture.LoadTextureFromFile(frame.window.get(),
                                          FxRender::Media("images/metro_remix.png").c_str()),
              S_OK);
    struct Case {
        bool flower;
        bool textured;
        std::int32_t cull, alphaBlending, colorOp;
        bool specular;
    };
    // The painter without a texture is left to the Init test above. Of these three, only the
    // textured flower blends and has no specular, while both flowers use cull mode 3 whether
    // textured or not.
    const Case cases[] = {
        {false, true, 1, 0, 4, true}, {true, true, 3, 1, 4, false}, {true, false, 3, 0, 3, true}};
    for (const Case& c : cases) {
        // The flower is held through a pointer to its base class, so Init has to reach the
        // flower's own version for the expected states to appear.
        std::unique_ptr<CKFxPathPainter> painter =
            c.flower ? std::make_unique<CKFxPathFlower>() : std::make_unique<CKFxPathPainter>();
        painter->m_texture = c.textured ? &texture : nullptr;
        ASSERT_EQ(painter->Init(frame.window.get()), S_OK);
        const CKRenderStateBlock& block = painter->m_renderStateBlock;
        // Names the kind of painter in failure messages, since the checks are the same for every
        // case.
        SCOPED_TRACE(c.flower ? "flower" : "painter");
        EXPECT_EQ(block.m_cullMode, c.cull);
        EXPECT_EQ(block.m_alphaBlendingOn, c.alphaBlending);
        EXPECT_EQ(block.m_specular != 0.0f, c.specular);
        EXPECT_EQ(block.m_stages[0].colorOp, c.colorOp);
        // The flag depends on the texture alone and must be clear without one, for the painter and
        // the flower alike.
        EXPECT_EQ(block.m_stages[0].flags, c.textured ? 0x10u : 0u);
        EXPECT_EQ(block.m_stages[0].texture, c.textured ? &texture : nullptr);
        if (c.flower) {
            EXPECT_EQ(block.m_material.diffuse.r, 1.0f);
            EXPECT_EQ(block.m_ambientColor.r, 1.0f);
        }
    }
}
