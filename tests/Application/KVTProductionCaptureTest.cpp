// The first ten seconds of the production captured at 5 frames a second by the program itself,
// copied into a folder where it finds its shaders but none of its media (no images, tags, beat
// or camera file, soundtrack): the capture still renders every frame.
#include "Platform/GL/StbImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

Platform::DecodedImage ReadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Platform::DecodedImage image;
    std::string reason;
    EXPECT_TRUE(Platform::DecodeImage(bytes.data(), bytes.size(), image, reason))
        << path << ": " << reason;
    return image;
}

bool AllBlack(const Platform::DecodedImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        if (image.pixels[i] | image.pixels[i + 1] | image.pixels[i + 2]) {
            return false;
        }
    }
    return true;
}

TEST(KVTProductionCaptureTest, TenSecondsAtFiveFramesASecondWithoutMedia) {
    namespace fs = std::filesystem;
    const fs::path run = fs::path(KVT_BINARY_DIR) / "tests" / "production_without_media";
    fs::remove_all(run);
    fs::create_directories(run);
    const fs::path output(KVT_OUTPUT_DIR);
    fs::copy_file(output / "kvt", run / "kvt");
    fs::copy(output / "shaders", run / "shaders", fs::copy_options::recursive);
    const fs::path folder = run / "frames";
    const std::string command = std::string("'") + (run / "kvt").string() + "' --capture '" +
                                folder.string() + "' --fps 5 --to 10 --size 96x54 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(fs::exists(folder / "soundtrack.wav"));

    char name[32];
    for (int i = 0; i < 50; ++i) {
        std::snprintf(name, sizeof(name), "frame_%06d.png", i);
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    std::snprintf(name, sizeof(name), "frame_%06d.png", 50);
    EXPECT_FALSE(std::filesystem::exists(folder / name));

    // At 0 s the fade from black covers everything; by 2 s (past beat 6) it has cleared and the
    // first section's objects and overlays show.
    const Platform::DecodedImage first = ReadPng(folder / "frame_000000.png");
    EXPECT_EQ(first.width, 96u);
    EXPECT_EQ(first.height, 54u);
    EXPECT_TRUE(AllBlack(first));
    const Platform::DecodedImage later = ReadPng(folder / "frame_000010.png");
    EXPECT_EQ(later.width, 96u);
    EXPECT_FALSE(AllBlack(later));
}

} // namespace
