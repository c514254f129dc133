/*
 * Checks how the engine's vertex and index buffers keep named segments in one memory copy and
 * mirror that copy into a device buffer. Content enters through SetSegmentData or through the
 * pointer ReserveSegment returns; m_changed marks it as pending until Upload, ReleaseMemoryCopy or
 * a draw sends it to the device. The tests follow segments as they grow and move, content that
 * stays with the device alone, and buffers that have no device. The last one draws real pixels
 * before and after a device reset, where buffers and state block must be released, recreated and
 * refilled in order.
 */
#include "Engine/CKVertexBuffer.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"

#include "TestDevice.h"

#include <cstring>

namespace {

using namespace EngineTest;

// The index goes into both x and the low colour bits, so a byte comparison shows which vertex
// ended up where: Marked(100) has x = 100 and colour 0xFF000064.
sColoredVertex Marked(int i) {
    return {static_cast<float>(i), 0.0f, 0.0f, 0xFF000000u | static_cast<std::uint32_t>(i)};
}

TEST(CKVertexBuffer, GrowingASegmentMovesTheLaterOnesAndKeepsTheirContent) {
    ASSERT_TEST_DEVICE();
    CKVertexBuffer<sColoredVertex> buffer(TestDevice());
    EXPECT_EQ(buffer.m_formatCode, 0x042u);
    // The second argument is the primitive type, as the device reset test below spells out, and
    // not a size; a new segment takes up no bytes.
    ASSERT_EQ(buffer.AddSegment("A", 4), S_OK);
    ASSERT_EQ(buffer.AddSegment("B", 4), S_OK);
    sColoredVertex a[10], b[5];
    for (int i = 0; i < 10; ++i)
        a[i] = Marked(i);
    for (int i = 0; i < 5; ++i)
        b[i] = Marked(100 + i);
    // Filling A with 10 vertices pushes the still empty B to vertex 10, and B's 5 bring the total
    // to 15 vertices of 16 bytes, 240 bytes. The last argument comes back as the segment's
    // usedValue.
    buffer.SetSegmentData("A", a, 10, 3);
    buffer.SetSegmentData("B", b, 5, 7);
    ASSERT_EQ(buffer.Segment(1).firstVertex, 10);
    EXPECT_EQ(buffer.m_size, 15 * 16);
    EXPECT_TRUE(buffer.m_changed);
    EXPECT_EQ(buffer.Segment(1).usedValue, 7);

    // Growing A from 10 to 12 moves B's content two vertices up, from 10 to 12, and makes the
    // total 12 + 5 = 17 vertices. Compare m_data with the result after the call, since growing may
    // replace the allocation.
    sColoredVertex* grown = buffer.ReserveSegment(0, 12);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown, reinterpret_cast<sColoredVertex*>(buffer.m_data));
    EXPECT_EQ(buffer.m_size, 17 * 16);
    EXPECT_EQ(buffer.Segment(0).vertexCount, 12);
    EXPECT_EQ(buffer.Segment(0).capacity, 12);
    EXPECT_EQ(buffer.Segment(1).firstVertex, 12);
    // Just the 10 vertices written before are compared; the two added ones have no content the
    // test relies on.
    EXPECT_EQ(std::memcmp(grown, a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(grown + 12, b, sizeof(b)), 0);
    ASSERT_NE(buffer.m_deviceBuffer, nullptr);
    // The reservation has already resized the device buffer, without a separate CreateDeviceBuffer
    // call.
    EXPECT_EQ(buffer.m_deviceBuffer->GetLength(), 17u * 16u);

    // Reserving no more than the capacity changes nothing.
    void* before = buffer.m_data;
    EXPECT_EQ(buffer.ReserveSegment(1, 5), grown + 12);
    // Asking for 2 of 5 vertices does not shrink the segment: its vertexCount is still 5 below.
    EXPECT_EQ(buffer.ReserveSegment(1, 2), grown + 12);
    EXPECT_EQ(buffer.m_data, before);
    EXPECT_EQ(buffer.m_size, 17 * 16);
    EXPECT_EQ(buffer.Segment(1).vertexCount, 5);
}

TEST(CKVertexBuffer, AReleasedMemoryCopyLeavesTheContentWithTheDeviceAlone) {
    ASSERT_TEST_DEVICE();
    CKVertexBuffer<sColoredVertex> vertices(TestDevice());
    CKIndexBuffer<std::uint16_t> indices(TestDevice(), false, 0);
    vertices.AddSegment("Main", 4);
    indices.AddSegment("Main", 4);
    // Without a device buffer there is nothing to hand the content to.
    EXPECT_EQ(vertices.ReleaseMemoryCopy(), E_FAIL);
    sColoredVertex written[6];
    for (int i = 0; i < 6; ++i)
        written[i] = Marked(i + 1);
    // Descending indices differ from the zero-initialised array they are read into, so a read that
    // copies nothing cannot pass.
    const std::uint16_t triangle[3] = {5, 3, 1};
    vertices.SetSegmentData("Main", written, 6, 2);
    indices.SetSegmentData("Main", triangle, 3, 1);
    ASSERT_TRUE(vertices.m_changed);

    // The pending change goes to the device first, then the memory copy goes.
    ASSERT_EQ(vertices.ReleaseMemoryCopy(), S_OK);
    ASSERT_EQ(indices.ReleaseMemoryCopy(), S_OK);
    EXPECT_EQ(vertices.m_data, nullptr);
    EXPECT_EQ(indices.m_data, nullptr);
    EXPECT_FALSE(vertices.m_changed);
    // The size still counts the 96 bytes held by the device although m_data is null, so m_size
    // says nothing about whether a memory copy exists.
    EXPECT_EQ(vertices.m_size, 6 * 16);
    sColoredVertex read[6] = {};
    std::uint16_t readIndices[3] = {};
    // With m_data null, these reads can get the content from the device buffer alone.
    ASSERT_EQ(vertices.ReadSegment(0, 6, read), S_OK);
    ASSERT_EQ(indices.ReadSegment(0, 3, readIndices), S_OK);
    EXPECT_EQ(std::memcmp(read, written, sizeof(read)), 0);
    EXPECT_EQ(std::memcmp(readIndices, triangle, sizeof(triangle)), 0);
    // Seven vertices exceed the segment's six, and segment 1 does not exist. Both must be refused
    // before anything is copied, because read has room for six.
    EXPECT_EQ(vertices.ReadSegment(0, 7, read), E_INVALIDARG);
    EXPECT_EQ(vertices.ReadSegment(1, 1, read), E_INVALIDARG);

    // Reserving brings the memory copy back, zero-filled, for the owner to write again.
    sColoredVertex* again = vertices.ReserveSegment(0, 6);
    // Six vertices fit the old capacity, yet the call still has to allocate, because the memory
    // copy is gone. The old content does not come back from the device, so an owner who needs it
    // must read it first.
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(vertices.MemoryCopyReleased());
    const sColoredVertex zero[6] = {};
    EXPECT_EQ(std::memcmp(again, zero, sizeof(zero)), 0);
    // Here the segment also grows, from 3 to 4 indices, which gives 4 * 2 = 8 bytes.
    std::uint16_t* indicesAgain = indices.ReserveSegment(0, 4);
    ASSERT_NE(indicesAgain, nullptr);
    EXPECT_EQ(indicesAgain[0], 0);
    EXPECT_EQ(indices.m_size, 4 * 2);
}

TEST(CKVertexBuffer, FindsSegmentsByTheirExactName) {
    // Segment names are kept without a device, so the lookup can be tested with a null one.
    CKVertexBuffer<sColoredVertexNormal> buffer(nullptr);
    buffer.AddSegment("Main", 4);
    buffer.AddSegment("Main2", 4);
    EXPECT_EQ(buffer.FindSegment("Main"), 0);
    EXPECT_EQ(buffer.FindSegment("Main2"), 1);
    EXPECT_EQ(buffer.FindSegment("main"), -1);
    EXPECT_EQ(buffer.FindSegment("Mai"), -1);
    EXPECT_EQ(buffer.FindSegment(""), -1);
    // An unknown name changes nothing; without a device nothing can be reserved.
    const sColoredVertexNormal v{};
    // The name differs from "Main" in case, so the 9 must not reach segment 0's usedValue.
    buffer.SetSegmentData("main", &v, 1, 9);
    EXPECT_EQ(buffer.Segment(0).usedValue, 0);
    EXPECT_EQ(buffer.m_size, 0);
    EXPECT_EQ(buffer.ReserveSegment(0, 1), nullptr);
}

TEST(CKVertexBuffer, InitialSizeCountsTowardTheSizeButHoldsNoSegment) {
    ASSERT_TEST_DEVICE();
    CKVertexBuffer<sPreTransformedTexturedVertex> buffer(TestDevice(), true, 4 * 24);
    // The 96 initial bytes are enough to create a device buffer before there is any segment; no
    // memory copy is allocated for it.
    ASSERT_EQ(buffer.CreateDeviceBuffer(), S_OK);
    EXPECT_EQ(buffer.m_data, nullptr);
    buffer.AddSegment("Main", 5);
    sPreTransformedTexturedVertex* quad = buffer.ReserveSegment(0, 4);
    ASSERT_NE(quad, nullptr);
    // Four initial vertices and four reserved ones make 8 * 24 = 192 bytes. The segment still
    // starts at the beginning of m_data, so the initial size is extra room and not an offset.
    EXPECT_EQ(buffer.m_size, 8 * 24);
    EXPECT_EQ(buffer.m_deviceBuffer->GetLength(), 8u * 24u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(quad), buffer.m_data);
    // Set by hand so that the check after Upload shows that Upload clears it.
    buffer.m_changed = true;
    EXPECT_EQ(buffer.Upload(), S_OK);
    EXPECT_FALSE(buffer.m_changed);

    CKVertexBuffer<sColoredVertex> empty(TestDevice());
    // No initial size and no segment content means zero bytes, for which no device buffer is
    // created.
    EXPECT_EQ(empty.CreateDeviceBuffer(), -1);
}

TEST(CKIndexBuffer, DrawWithoutPrimitivesTouchesNothing) {
    ASSERT_TEST_DEVICE();
    CKVertexBuffer<sColoredVertex> vertices(TestDevice());
    CKIndexBuffer<std::uint16_t> indices(TestDevice(), false, 0);
    vertices.AddSegment("Main", 4);
    indices.AddSegment("Main", 4);
    const std::uint16_t triangle[3] = {0, 1, 2};
    const sColoredVertex corners[3] = {};
    vertices.SetSegmentData("Main", corners, 3, 0);
    // The last argument is the primitive count here. At 0 there is nothing to draw, although three
    // indices are stored.
    indices.SetSegmentData("Main", triangle, 3, 0);
    ASSERT_TRUE(indices.m_changed);

    TestDevice()->ResetStatistics();
    EXPECT_EQ(indices.Draw(0, &vertices, 0, -1), S_OK);
    EXPECT_EQ(TestDevice()->GetStatistics().draws, 0u);
    // Both changes are still pending, so the draw returned before uploading either buffer.
    EXPECT_TRUE(indices.m_changed);
    EXPECT_TRUE(vertices.m_changed);

    CKIndexBuffer<std::uint32_t> deviceless(nullptr, false, 0);
    deviceless.AddSegment("Main", 4);
    // Set directly because nothing can be reserved without a device. A nonzero count takes Draw
    // past its early success, so the missing device gives -1.
    deviceless.Segment(0).primitiveCount = 1;
    EXPECT_EQ(deviceless.Draw(0, &vertices, 0, -1), -1);
}

TEST(CKIndexBuffer, ReservesNothingWithoutADevice) {
    CKIndexBuffer<std::uint32_t> indices(nullptr, false, 0);
    EXPECT_EQ(CKIndexBuffer<std::uint32_t>::kIndexFormat, 102u);
    EXPECT_EQ(CKIndexBuffer<std::uint16_t>::kIndexFormat, 101u);
    indices.AddSegment("Main", 4);
    EXPECT_EQ(indices.ReserveSegment(0, 6), nullptr);
    EXPECT_EQ(indices.m_size, 0);
}

// The owner's side of a device loss: the device buffers go, the memory copies stay, and after the
// reset they are created again from them.
TEST(CKIndexBuffer, DrawsFromTheMemoryCopyAgainAfterADeviceReset) {
    ASSERT_TEST_DEVICE();
    Platform::Device& d = *TestDevice();
    auto window = MakeWindow();
    CKVertexBuffer<sPreTransformedColoredVertex> vertices(&d);
    CKIndexBuffer<std::uint32_t> indices(&d, false, 0);
    vertices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
    indices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
    // The left half of the target, in pixels; the right half keeps the clear colour.
    const float h = kSize - 0.5f, w = kSize / 2 - 0.5f;
    const std::uint32_t green = 0xFF00FF00u, blue = 0xFF0000FFu;
    // Pixel centres lie on whole coordinates, so the edges are moved by half a pixel. The right
    // edge w falls between columns 31 and 32, the two columns checked after the first draw.
    const sPreTransformedColoredVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, green},
                                                  {w, -0.5f, 0.5f, 1, green},
                                                  {-0.5f, h, 0.5f, 1, green},
                                                  {w, h, 0.5f, 1, green}};
    // The triangles share the edge 1-2 and have the same winding, so culling treats both alike.
    const std::uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    vertices.SetSegmentData("Main", quad, 4, 0);
    indices.SetSegmentData("Main", triangles, 6, 2);

    CKRenderStateBlock block;
    block.m_fillMode = Platform::Fill::Solid;
    // Colour and alpha both take the diffuse value unchanged, so the target holds exactly the
    // vertex colour.
    block.AddStage(Platform::TextureOp::SelectArg1, Platform::TextureArg::Diffuse, 0,
                   Platform::TextureOp::SelectArg1, Platform::TextureArg::Diffuse, 0, nullptr, 0);
    block.CompleteStages();
    ASSERT_EQ(block.Record(window.get(), false), S_OK);

    // Clearing to blue makes undrawn pixels recognisable. A failing ASSERT in here leaves the
    // lambda and not the test.
    auto drawFrame = [&](KResult expected) {
        ASSERT_EQ(d.Clear(0, nullptr, Platform::ClearFlag::Target, blue, 1.0f, 0), S_OK);
        ASSERT_EQ(d.BeginScene(), S_OK);
        ASSERT_EQ(block.Apply(window.get()), S_OK);
        EXPECT_EQ(indices.Draw(0, &vertices, 0, -1), expected);
        ASSERT_EQ(d.EndScene(), S_OK);
    };
    drawFrame(S_OK);
    Platform::Image image = ReadBackBuffer(d);
    EXPECT_EQ(image.GetPixel(31, 40), green);
    EXPECT_EQ(image.GetPixel(32, 40), blue);

    d.ForceDeviceLoss(0);
    EXPECT_EQ(d.TestCooperativeLevel(), Platform::DeviceResult::NotReset);
    // Direct3D 9 rules require such device resources and state blocks to be released before Reset.
    // The segments and their counts stay, as the next checks show.
    vertices.ReleaseDeviceBuffer();
    indices.ReleaseDeviceBuffer();
    block.ReleaseStateBlock();
    EXPECT_EQ(vertices.Segment(0).vertexCount, 4);
    EXPECT_EQ(indices.Segment(0).indexCount, 6);
    Platform::PresentParameters parameters = TestPresentParameters();
    ASSERT_EQ(d.Reset(parameters), S_OK);
    ASSERT_EQ(block.Record(window.get(), true), S_OK);

    // Without device buffers the draw ends quietly and nothing is drawn.
    drawFrame(S_OK);
    EXPECT_EQ(ReadBackBuffer(d).GetPixel(10, 10), blue);

    // A new device buffer has no content. Setting m_changed by hand makes Upload copy the whole
    // memory copy again, so the order is create, mark, upload.
    ASSERT_EQ(vertices.CreateDeviceBuffer(), S_OK);
    vertices.m_changed = true;
    ASSERT_EQ(vertices.Upload(), S_OK);
    ASSERT_EQ(indices.CreateDeviceBuffer(), S_OK);
    indices.m_changed = true;
    ASSERT_EQ(indices.Upload(), S_OK);
    drawFrame(S_OK);
    image = ReadBackBuffer(d);
    EXPECT_EQ(image.GetPixel(0, 63), green);
    EXPECT_EQ(image.GetPixel(63, 0), blue);
}

} // namespace
