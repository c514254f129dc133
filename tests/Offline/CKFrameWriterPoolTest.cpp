// Frames encoded on several threads are written in their order, memory stays within the queue's
// bound, and nothing after a frame that failed is written.
#include "Offline/CKFrameWriterPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A tiny frame that carries its number in its first byte, so that encoder and writer can tell
// which frame they were handed.
Platform::Image Numbered(std::uint8_t n) {
    Platform::Image image(2, 1);
    image.GetPixels()[0] = n;
    return image;
}

TEST(CKFrameWriterPoolTest, FramesEncodedInAnyOrderAreWrittenInTheirs) {
    constexpr int kFrames = 60;
    constexpr std::size_t kCapacity = 4;
    std::vector<int> written;
    std::atomic<int> inFlight{0};
    // Highest number of frames that were submitted but not yet written, compared with the capacity
    // at the end.
    std::atomic<int> mostInFlight{0};
    {
        CKFrameWriterPool pool(
            3, kCapacity,
            [](const Platform::Image& frame, std::vector<std::uint8_t>& out) {
                // The wait depends on the number: frame 1 sleeps 1919 microseconds and frame 2
                // only 838, so with three workers a later frame is often ready before an earlier
                // one.
                const std::uint8_t n = frame.GetPixels()[0];
                // Later frames finish first now and then.
                std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 3000));
                out.assign(1, n);
                return true;
            },
            [&](std::int64_t index, const Platform::Image&, const std::vector<std::uint8_t>& out) {
                EXPECT_EQ(out.at(0), static_cast<std::uint8_t>(index));
                // The vector has no lock, so this relies on the pool calling the writer for one
                // frame at a time; the test reads it only after the pool is gone.
                written.push_back(static_cast<int>(index));
                --inFlight;
                return true;
            });
        for (int i = 0; i < kFrames; ++i) {
            Platform::Image frame = Numbered(static_cast<std::uint8_t>(i));
            ASSERT_TRUE(pool.Submit(frame));
            // Counted once Submit has returned. A worker may have written the frame by then, so
            // the count can dip to -1 for a moment, which is why it is signed.
            mostInFlight = std::max(mostInFlight.load(), ++inFlight);
        }
        EXPECT_TRUE(pool.Finish());
        EXPECT_EQ(pool.Written(), kFrames);
    }
    ASSERT_EQ(written.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(written[i], i);
    }
    EXPECT_LE(mostInFlight.load(), static_cast<int>(kCapacity));
}

TEST(CKFrameWriterPoolTest, WithoutAnEncoderTheWriterTakesTheFramesThemselves) {
    std::vector<int> seen;
    // The empty braces stand for no encoder: the writer then gets an empty byte list and has to
    // read the frame itself.
    CKFrameWriterPool pool(
        2, 2, {},
        [&](std::int64_t, const Platform::Image& frame, const std::vector<std::uint8_t>& encoded) {
            EXPECT_TRUE(encoded.empty());
            seen.push_back(frame.GetPixels()[0]);
            return true;
        });
    for (int i = 0; i < 10; ++i) {
        Platform::Image frame = Numbered(static_cast<std::uint8_t>(i));
        ASSERT_TRUE(pool.Submit(frame));
    }
    // Finish has to come before the list is compared, as frames may still be waiting to be written
    // when the last Submit returns.
    EXPECT_TRUE(pool.Finish());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(CKFrameWriterPoolTest, NothingAfterAFailedFrameIsWritten) {
    std::vector<int> written;
    CKFrameWriterPool pool(
        2, 3,
        [](const Platform::Image& frame, std::vector<std::uint8_t>& out) {
            out.assign(1, frame.GetPixels()[0]);
            // Frame 5 is the only one whose encoding fails, although it has filled its output by
            // then; the return value decides, not the bytes.
            return frame.GetPixels()[0] != 5;
        },
        [&](std::int64_t index, const Platform::Image&, const std::vector<std::uint8_t>&) {
            written.push_back(static_cast<int>(index));
            return true;
        });
    // How many frames get in depends on when the failure is noticed, so only an upper limit is
    // checked: the 5 written, the failed one, the queue of 3 and 3 to spare, 12 of the 40.
    int accepted = 0;
    for (int i = 0; i < 40; ++i) {
        Platform::Image frame = Numbered(static_cast<std::uint8_t>(i));
        if (!pool.Submit(frame)) {
            break;
        }
        ++accepted;
    }
    EXPECT_FALSE(pool.Finish());
    // Frames 0 to 4 were written. Later ones may well have been encoded by the other worker, but
    // must not reach the writer.
    EXPECT_EQ(pool.Written(), 5);
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4}));
    // Refused soon after the failure: at most the queue's worth beyond it was taken.
    EXPECT_LE(accepted, 5 + 1 + 3 + 3);
}

} // namespace
