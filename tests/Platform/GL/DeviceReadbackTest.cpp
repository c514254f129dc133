// The back buffer read in two steps (queued into a pixel buffer, taken later) gives what the
// direct read gives, and each of the two slots keeps its own frame while the next is drawn.
#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

TEST_F(DeviceTest, QueuedReadsKeepEachFrameWhileTheNextIsDrawn) {
    UseDiffuse();
    DrawScreenRect(0, 0, 16, 16, 0xFFFF0000);
    ASSERT_EQ(device.QueueBackBufferRead(0), S_OK);
    const Image first = ReadBack();

    ASSERT_EQ(device.Clear(0, nullptr, ClearFlag::Target, 0xFF0000FF, 1.0f, 0), S_OK);
    DrawScreenRect(8, 8, 24, 24, 0xFF00FF00);
    ASSERT_EQ(device.QueueBackBufferRead(1), S_OK);
    const Image second = ReadBack();

    Image taken;
    ASSERT_EQ(device.TakeBackBufferRead(0, taken), S_OK);
    EXPECT_EQ(taken.GetWidth(), first.GetWidth());
    EXPECT_EQ(taken.GetHeight(), first.GetHeight());
    EXPECT_EQ(taken.GetPixels(), first.GetPixels());
    EXPECT_TRUE(ColorNear(taken.GetPixel(2, 2), Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(ColorNear(taken.GetPixel(20, 20), Rgba{0, 0, 0, 0}));

    ASSERT_EQ(device.TakeBackBufferRead(1, taken), S_OK);
    EXPECT_EQ(taken.GetPixels(), second.GetPixels());
    EXPECT_TRUE(ColorNear(taken.GetPixel(2, 2), Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(ColorNear(taken.GetPixel(20, 20), Rgba{0, 255, 0, 255}));
}

TEST_F(DeviceTest, ATakeWithNothingQueuedIsAnInvalidCall) {
    Image image;
    EXPECT_NE(device.TakeBackBufferRead(0, image), S_OK);
    ASSERT_EQ(device.QueueBackBufferRead(0), S_OK);
    EXPECT_EQ(device.TakeBackBufferRead(0, image), S_OK);
    // Taken once: the slot is empty again.
    EXPECT_NE(device.TakeBackBufferRead(0, image), S_OK);
    EXPECT_NE(device.QueueBackBufferRead(Device::kReadSlots), S_OK);
}

} // namespace
} // namespace kvt::test
