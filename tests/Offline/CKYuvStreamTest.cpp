// The YUV4MPEG2 stream: its header, BT.601 studio-range values of known colours, and the layout
// of a frame record with the colour of each 2 x 2 block averaged.
#include "Offline/CKYuvStream.h"

#include <gtest/gtest.h>

namespace {

TEST(CKYuvStreamTest, TheHeaderNamesSizeRateAndSampling) {
    EXPECT_EQ(CKYuvStream::Header(1280, 720, 30),
              "YUV4MPEG2 W1280 H720 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n");
}

TEST(CKYuvStreamTest, KnownColoursHaveTheirStudioRangeValues) {
    const struct {
        int r, g, b;
        int y, u, v;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},  {255, 255, 255, 235, 128, 128}, {255, 0, 0, 81, 90, 240},
        {0, 255, 0, 145, 54, 34}, {0, 0, 255, 41, 240, 110},      {128, 128, 128, 126, 128, 128},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CKYuvStream::Luma(c.r, c.g, c.b), c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(CKYuvStream::BlueDifference(c.r, c.g, c.b), c.u)
            << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(CKYuvStream::RedDifference(c.r, c.g, c.b), c.v)
            << c.r << "," << c.g << "," << c.b;
    }
}

TEST(CKYuvStreamTest, AFrameIsItsTagThenFullLumaThenQuarterChroma) {
    // 4 x 2: a white 2 x 2 block on the left, a block of red and blue on the right.
    Platform::Image frame(4, 2);
    auto& p = frame.GetPixels();
    const std::uint8_t colours[8][3] = {{255, 255, 255}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255},
                                        {255, 255, 255}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        p[i * 4] = colours[i][0];
        p[i * 4 + 1] = colours[i][1];
        p[i * 4 + 2] = colours[i][2];
        p[i * 4 + 3] = 0;
    }
    std::vector<std::uint8_t> out;
    CKYuvStream::EncodeFrame(frame, out);
    ASSERT_EQ(out.size(), 6u + 8u + 2u + 2u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "FRAME\n");
    const std::uint8_t* y = out.data() + 6;
    EXPECT_EQ(y[0], 235);
    EXPECT_EQ(y[2], 81);
    EXPECT_EQ(y[3], 41);
    EXPECT_EQ(y[6], 41);
    const std::uint8_t* u = y + 8;
    const std::uint8_t* v = u + 2;
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[0], 128);
    // The right block's mean is (128, 0, 128): both colour differences from that mean.
    EXPECT_EQ(u[1], CKYuvStream::BlueDifference(128, 0, 128));
    EXPECT_EQ(v[1], CKYuvStream::RedDifference(128, 0, 128));
}

} // namespace
