// What a buffer keeps in memory: between locks a buffer written once lives on the GL side only,
// and what was written is still there for a later lock, a partial write and a device reset.
#include <cstring>
#include <numeric>
#include <vector>

#include "DeviceFixture.h"

#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/VertexBuffer.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Writes known bytes into vertex and index buffers through locks, reads them back and checks along
// the way whether the buffer holds a copy in memory. An expected vector is changed alongside the
// buffer, so a read compares whole contents rather than the bytes last touched. Whether a copy is
// expected depends on the device's profile, on how soon a dynamic buffer is written again, counted
// in Present calls, and on how long it is then left alone. The last test checks through drawn
// pixels instead of a lock.
template <typename T>
std::vector<std::uint8_t> ReadAll(const std::shared_ptr<T>& buffer) {
    void* data = nullptr;
    // Offset and size 0 ask for the whole buffer, as GetLength() bytes are read below. EXPECT is
    // used because gtest's ASSERT returns without a value, which this function can't do; the null
    // check stops the copy instead.
    EXPECT_EQ(buffer->Lock(0, 0, &data, LockFlag::ReadOnly), S_OK);
    if (data == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> out(bytes, bytes + buffer->GetLength());
    EXPECT_EQ(buffer->Unlock(), S_OK);
    return out;
}

template <typename T>
void WriteBytes(const std::shared_ptr<T>& buffer, std::uint32_t offset,
                const std::vector<std::uint8_t>& bytes, std::uint32_t flags) {
    void* data = nullptr;
    // A failed ASSERT leaves this helper before the copy, but the calling test runs on, so one
    // failed write can show up as later mismatches too.
    ASSERT_EQ(buffer->Lock(offset, static_cast<std::uint32_t>(bytes.size()), &data, flags), S_OK);
    std::memcpy(data, bytes.data(), bytes.size());
    ASSERT_EQ(buffer->Unlock(), S_OK);
}

// Writes the whole buffer, then a few bytes in the middle, and checks what every later lock sees.
template <typename T>
void CheckContentsSurvive(Device& device, const std::shared_ptr<T>& buffer) {
    const std::uint32_t length = buffer->GetLength();
    std::vector<std::uint8_t> expected(length);
    // Bytes count up from 3, so a shifted or lost range shows. The write at offset 8 then replaces
    // 11, 12, 13 and 14 and must leave the neighbours 10 and 15 alone.
    std::iota(expected.begin(), expected.end(), std::uint8_t{3});
    WriteBytes(buffer, 0, expected, 0);
    EXPECT_EQ(buffer->HoldsMemoryCopy(), device.GetImpl().Profile().IsWebGl2());
    const std::vector<std::uint8_t> middle = {0xAA, 0xBB, 0xCC, 0xDD};
    WriteBytes(buffer, 8, middle, 0);
    std::copy(middle.begin(), middle.end(), expected.begin() + 8);
    EXPECT_EQ(ReadAll(buffer), expected);
    // Reading must not leave a copy behind either: outside WebGL 2 the answer is still false after
    // the lock.
    EXPECT_EQ(buffer->HoldsMemoryCopy(), device.GetImpl().Profile().IsWebGl2());

    PresentParameters parameters = TestParameters();
    ASSERT_EQ(device.Reset(parameters), S_OK);
    ASSERT_TRUE(buffer->IsValid());
    EXPECT_EQ(ReadAll(buffer), expected);
    // A discarding lock needs nothing of the old contents.
    std::vector<std::uint8_t> fresh(length, 0x5A);
    WriteBytes(buffer, 0, fresh, LockFlag::Discard);
    EXPECT_EQ(ReadAll(buffer), fresh);
}

TEST_F(DeviceTest, StaticManagedBuffersKeepNoMemoryCopyAndLoseNothing) {
    std::shared_ptr<VertexBuffer> vertices;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::WriteOnly, ColoredFvf, Pool::Managed, vertices),
              S_OK);
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    CheckContentsSurvive(device, vertices);

    std::shared_ptr<IndexBuffer> indices;
    ASSERT_EQ(
        device.CreateIndexBuffer(48, Usage::WriteOnly, Format::Index16, Pool::Managed, indices),
        S_OK);
    EXPECT_EQ(indices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    CheckContentsSurvive(device, indices);
}

TEST_F(DeviceTest, ADynamicBufferKeepsItsMemoryCopyOnlyOnceRewritten) {
    std::shared_ptr<VertexBuffer> vertices;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic | Usage::WriteOnly, ColoredFvf,
                                        Pool::Default, vertices),
              S_OK);
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    const std::vector<std::uint8_t> first(64, 0x11);
    WriteBytes(vertices, 0, first, LockFlag::Discard);
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    EXPECT_EQ(ReadAll(vertices), first);
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());

    std::vector<std::uint8_t> expected(64);
    std::iota(expected.begin(), expected.end(), std::uint8_t{40});
    WriteBytes(vertices, 0, expected, LockFlag::Discard);
    // No Present has come since the first write, so this one falls in the same frame and the copy
    // is held under any profile.
    EXPECT_TRUE(vertices->HoldsMemoryCopy());
    const std::vector<std::uint8_t> tail = {1, 2, 3};
    // Bytes 61 to 63 hold 101, 102 and 103 until this write, which ends exactly at the buffer's 64
    // bytes. Without the discard flag the first 61 must stay.
    WriteBytes(vertices, 61, tail, 0);
    std::copy(tail.begin(), tail.end(), expected.begin() + 61);
    EXPECT_EQ(ReadAll(vertices), expected);
}

// Written again only frames later (geometry built again when the demo loops), a dynamic buffer
// keeps no copy; written again in the same frame or the next, it does.
TEST_F(DeviceTest, ADynamicBufferRewrittenOnlyFramesLaterKeepsNoMemoryCopy) {
    std::shared_ptr<VertexBuffer> vertices;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic | Usage::WriteOnly, ColoredFvf,
                                        Pool::Default, vertices),
              S_OK);
    const std::vector<std::uint8_t> first(64, 0x11), second(64, 0x22), third(64, 0x33);
    WriteBytes(vertices, 0, first, LockFlag::Discard);
    // Three Presents put the second write later than the frame after the first, so it doesn't
    // count as a rewrite.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device.Present(), S_OK);
    }
    WriteBytes(vertices, 0, second, LockFlag::Discard);
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    EXPECT_EQ(ReadAll(vertices), second);
    ASSERT_EQ(device.Present(), S_OK);
    // With one Present since the second write, this one falls in the very next frame, which is
    // soon enough for the copy to be kept.
    WriteBytes(vertices, 0, third, LockFlag::Discard);
    EXPECT_TRUE(vertices->HoldsMemoryCopy());
    EXPECT_EQ(ReadAll(vertices), third);
    // Left alone for a while (its effect has ended), it gives the copy up and keeps its bytes.
    for (int frame = 0; frame < 130; ++frame) {
        ASSERT_EQ(device.Present(), S_OK);
    }
    EXPECT_EQ(vertices->HoldsMemoryCopy(), KeepsEveryMemoryCopy());
    EXPECT_EQ(ReadAll(vertices), third);
}

TEST_F(DeviceTest, AStaticManagedBufferStillDrawsWhatWasWrittenAfterAReset) {
    UseDiffuse();
    const PreColored quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFF0000FFu},
                                {9.5f, -0.5f, 0, 1, 0xFF0000FFu},
                                {-0.5f, 9.5f, 0, 1, 0xFF0000FFu},
                                {9.5f, 9.5f, 0, 1, 0xFF0000FFu}};
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(
        device.CreateVertexBuffer(sizeof(quad), Usage::WriteOnly, PreColoredFvf, Pool::Managed, vb),
        S_OK);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(quad);
    WriteBytes(vb, 0, std::vector<std::uint8_t>(bytes, bytes + sizeof(quad)), 0);
    PresentParameters parameters = TestParameters();
    ASSERT_EQ(device.Reset(parameters), S_OK);
    // Diffuse states, vertex format and stream are set after the reset, but the vertices are not
    // written again, so the blue pixel has to come from the bytes written before it.
    UseDiffuse();
    device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    device.SetFVF(PreColoredFvf);
    ASSERT_EQ(device.SetStreamSource(0, vb, 0, sizeof(PreColored)), S_OK);
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), S_OK);
    EXPECT_EQ(ReadBack().GetPixel(5, 5), 0xFF0000FFu);
}

} // namespace
} // namespace kvt::test
