// A capture's frames as RGB PNGs in memory: the alpha byte of every pixel is dropped, the colour
// comes back exactly.
#include "Platform/GL/PngWriter.h"
#include "Platform/GL/StbImage.h"

#include <gtest/gtest.h>

namespace {

TEST(PngWriterTest, OpaqueFramesAreRgbAndDecodeToTheSameColours) {
    constexpr std::uint32_t width = 3;
    constexpr std::uint32_t height = 2;
    // Alpha values that must not matter: the frame is opaque whatever the blending left there.
    const std::vector<std::uint8_t> rgba = {255, 0,   0,  0,   0,   255, 0,   17, 0, 0, 255, 255,
                                            10,  200, 30, 128, 255, 255, 255, 1,  0, 0, 0,   0};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(Platform::EncodeOpaquePng(width, height, rgba.data(), png));
    // IHDR's colour type, byte 25 of the file: 2 is RGB without alpha.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 2);

    Platform::DecodedImage decoded;
    std::string reason;
    ASSERT_TRUE(Platform::DecodeImage(png.data(), png.size(), decoded, reason)) << reason;
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    const std::size_t channels = decoded.channels;
    ASSERT_GE(channels, 3u);
    for (std::size_t i = 0; i < width * height; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(decoded.pixels[i * channels + c], rgba[i * 4 + c]) << "pixel " << i;
        }
        if (channels == 4) {
            EXPECT_EQ(decoded.pixels[i * channels + 3], 255);
        }
    }
}

TEST(PngWriterTest, AnEmptyPictureIsNotEncoded) {
    std::vector<std::uint8_t> png = {1, 2, 3};
    const std::uint8_t pixel[4] = {};
    EXPECT_FALSE(Platform::EncodeOpaquePng(0, 1, pixel, png));
    EXPECT_FALSE(Platform::EncodeOpaquePng(1, 1, nullptr, png));
    EXPECT_TRUE(png.empty());
}

} // namespace
