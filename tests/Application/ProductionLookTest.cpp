// The finished look of the production, frame by frame: the program renders single frames on the
// headless device with all of its media, at times inside every part of the sequence away from
// its fades and black flashes, and none of them may be blank, flat or burnt out to white.
#include "Platform/GL/StbImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Moment {
    float seconds;
    const char* what;
};

// Beats at 183 to the minute: the opening runs to 52.5 s, the clouds and the city to 72.8 s, the
// towers to 111.5 s, the cube volumes to 143.6 s, then the greetings to the end.
constexpr Moment kMoments[] = {
    {4.0f, "particles round the first sprouts"},
    {24.0f, "flowers and lines grown"},
    {40.0f, "title tag being painted"},
    {48.0f, "title tag over the flowers"},
    {57.0f, "clouds over the city"},
    {68.0f, "rows of flowers in the city"},
    {78.0f, "greeble tower"},
    {86.0f, "greeble tower turning"},
    {100.0f, "both greeble towers"},
    {114.0f, "cube volume appearing"},
    {134.0f, "cube volume pulsing"},
    {140.0f, "cube volume at its largest"},
    {150.0f, "first greetings"},
    {180.0f, "greetings"},
    {210.0f, "greetings"},
    {238.0f, "last greetings"},
};

struct Look {
    double nearWhite = 0;   // share of pixels with every channel at 240 or more
    double whiteBlocks = 0; // share of 8 x 8 blocks nearly all of whose pixels are near white
    double nearBlack = 0;   // share of pixels with every channel at 12 or less
    double mean = 0;        // luma, 0 .. 255
    double deviation = 0;   // standard deviation of the luma
};

bool NearWhite(const Platform::DecodedImage& image, std::size_t x, std::size_t y) {
    const std::uint8_t* p = &image.pixels[(y * image.width + x) * image.channels];
    return p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
}

// Thin white strokes (the line painters, the flowers' highlights) are part of the picture;
// burning out is white that fills whole areas, so white is also counted by blocks.
Look Measure(const Platform::DecodedImage& image) {
    Look look;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    double sum = 0, squares = 0;
    std::size_t white = 0, black = 0;
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(y * image.width + x) * image.channels];
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += luma;
            squares += luma * luma;
            white += NearWhite(image, x, y);
            black += p[0] <= 12 && p[1] <= 12 && p[2] <= 12;
        }
    }
    std::size_t blocks = 0, whiteBlocks = 0;
    for (std::size_t by = 0; by + 8 <= image.height; by += 8) {
        for (std::size_t bx = 0; bx + 8 <= image.width; bx += 8) {
            int inBlock = 0;
            for (std::size_t y = by; y < by + 8; ++y) {
                for (std::size_t x = bx; x < bx + 8; ++x) {
                    inBlock += NearWhite(image, x, y);
                }
            }
            ++blocks;
            whiteBlocks += inBlock >= 58;
        }
    }
    const double n = static_cast<double>(count);
    look.mean = sum / n;
    look.deviation = std::sqrt(std::max(0.0, squares / n - look.mean * look.mean));
    look.nearWhite = static_cast<double>(white) / n;
    look.nearBlack = static_cast<double>(black) / n;
    look.whiteBlocks = static_cast<double>(whiteBlocks) / static_cast<double>(blocks);
    return look;
}

Platform::DecodedImage ReadPng(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Platform::DecodedImage image;
    std::string reason;
    EXPECT_TRUE(Platform::DecodeImage(bytes.data(), bytes.size(), image, reason))
        << path << ": " << reason;
    return image;
}

TEST(ProductionLookTest, FramesInEveryPartAreNeitherBlankFlatNorBurntOut) {
    const fs::path program = fs::path(KVT_OUTPUT_DIR) / "kvt";
    ASSERT_TRUE(fs::exists(program)) << program;
    // The look depends on the media beside the program: without them this test says nothing.
    for (const char* media : {"data/camera.dat", "images/alien_wall.png", "images/Poof_alpha.tga",
                              "shaders/postColorBlend.fx", "soundtrack.mp3"}) {
        ASSERT_TRUE(fs::exists(fs::path(KVT_OUTPUT_DIR) / media)) << media;
    }
    const fs::path folder = fs::path(KVT_BINARY_DIR) / "tests" / "production_look";
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto shotOf = [&](const Moment& moment) {
        char name[32];
        std::snprintf(name, sizeof(name), "at_%06.1f.png", moment.seconds);
        return folder / name;
    };
    // Four frames at a time, each by a program of its own, which finds its media beside itself
    // wherever it is started from; a program that fails leaves its frame missing.
    std::string script;
    int running = 0;
    for (const Moment& moment : kMoments) {
        // Appended piece by piece: GCC 12 at -O3 misreads "text" + std::string as an overlap.
        script += '\'';
        script += program.string() + "' --screenshot '" + shotOf(moment).string() + "' --at " +
                  std::to_string(moment.seconds) + " --size 320x180 >/dev/null 2>&1 & ";
        if (++running == 4) {
            script += "wait; ";
            running = 0;
        }
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
    for (const Moment& moment : kMoments) {
        const fs::path shot = shotOf(moment);
        ASSERT_TRUE(fs::exists(shot)) << shot;
        const Platform::DecodedImage image = ReadPng(shot);
        ASSERT_EQ(image.width, 320u);
        ASSERT_EQ(image.height, 180u);
        ASSERT_GE(image.channels, 3u);
        const Look look = Measure(image);
        const std::string where = std::to_string(moment.seconds) + " s (" + moment.what + ")";
        EXPECT_LT(look.whiteBlocks, 0.06) << "white areas at " << where;
        EXPECT_LT(look.nearWhite, 0.25) << "burnt out to white at " << where;
        EXPECT_LT(look.nearBlack, 0.60) << "mostly black at " << where;
        EXPECT_GT(look.mean, 20.0) << "dark at " << where;
        EXPECT_LT(look.mean, 200.0) << "washed out at " << where;
        EXPECT_GT(look.deviation, 8.0) << "flat at " << where;
        RecordProperty("at_" + std::to_string(static_cast<int>(moment.seconds)),
                       std::to_string(look.whiteBlocks) + " white blocks, mean " +
                           std::to_string(look.mean) + ", deviation " +
                           std::to_string(look.deviation));
        std::printf("%6.1f s  white %5.3f  blocks %5.3f  black %5.3f  mean %6.1f  deviation %5.1f"
                    "  %s\n",
                    moment.seconds, look.nearWhite, look.whiteBlocks, look.nearBlack, look.mean,
                    look.deviation, moment.what);
    }
}

} // namespace
