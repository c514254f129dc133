// Any moment of the production is the picture that playing it from the start shows there, however
// a run reaches that moment: a screenshot, a capture that starts late, another frame rate, a jump
// back (the editor's, or a loop's wrap). The opening's particles are what used to differ: they are
// the one effect whose state carries over from frame to frame.
#include "Application/CKCommandLine.h"
#include "Application/CKKVTDemo.h"
#include "Application/sDisplaySettings.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "tests/Application/Program/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 180;
// Inside the opening, with every flower's particles born and turning.
constexpr double kMoment = 1.5;

using Picture = std::vector<std::uint32_t>;

// The production on the offscreen device with its media, as a run without a window makes it.
struct sProductionRun {
    sOfflineDemo offline;
    sProductionRun() {
        g_displaySettings = sCommandLine::DefaultSettings();
        EXPECT_EQ(offline.Create(kWidth, kHeight, false), S_OK);
    }
    ~sProductionRun() { g_displaySettings = sCommandLine::DefaultSettings(); }
    // A frame at `seconds`, `intervalMs` after the one before; its colours without alpha.
    Picture FrameAt(double seconds, double intervalMs) {
        offline.RenderFrameAt(seconds, intervalMs);
        Platform::Image image;
        EXPECT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
        Picture picture;
        for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
            for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
                picture.push_back(image.GetPixel(x, y) & 0x00FFFFFFu);
            }
        }
        return picture;
    }
    // Frames at i / rate from `from` up to and including `to`; the last one.
    Picture Play(double from, double to, int rate) {
        Picture last;
        const int first = static_cast<int>(std::lround(from * rate));
        const int frames = static_cast<int>(std::lround(to * rate));
        for (int i = first; i <= frames; ++i) {
            last = FrameAt(static_cast<double>(i) / rate, i == first ? 0.0 : 1000.0 / rate);
        }
        return last;
    }
    Picture PlayTo(double seconds, int rate) { return Play(0.0, seconds, rate); }
};

int PixelsThatDiffer(const Picture& a, const Picture& b) {
    EXPECT_EQ(a.size(), b.size());
    int differ = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        differ += a[i] != b[i];
    }
    return differ;
}

} // namespace

TEST(ProductionMomentTest, EveryWayToAMomentShowsThePicturePlayedUpToIt) {
    Picture played;
    {
        sProductionRun run;
        played = run.PlayTo(kMoment, 60);
        // Every flower of the opening has its nine particles by then.
        EXPECT_EQ(run.offline.demo->m_particlesA->m_liveTotal, 225u);
        // They are in the picture: without them it is another one.
        ASSERT_TRUE(run.offline.demo->HideSceneObjects("particlesA"));
        EXPECT_GT(PixelsThatDiffer(run.FrameAt(kMoment, 0.0), played), kWidth * kHeight / 20);
    }
    struct Way {
        const char* name;
        std::function<Picture(sProductionRun&)> reach;
    };
    const Way ways[] = {
        {"a screenshot", [](sProductionRun& r) { return r.FrameAt(kMoment, 0.0); }},
        {"30 frames/s", [](sProductionRun& r) { return r.PlayTo(kMoment, 30); }},
        {"144 Hz", [](sProductionRun& r) { return r.PlayTo(kMoment, 144); }},
        {"a jump back from 3 s",
         [](sProductionRun& r) {
             r.PlayTo(3.0, 30);
             return r.FrameAt(kMoment, 1000.0 / 30);
         }},
    };
    for (const Way& way : ways) {
        sProductionRun run;
        EXPECT_EQ(PixelsThatDiffer(way.reach(run), played), 0) << way.name;
    }
}

// The alien wall fades in over blended and additive layers (from 143.6 s). The scene targets are
// cleared every frame, so the fade is the one its slice gives, whatever the frame rate or the
// moment a run started; frames from before the fade carry nothing into it, so playing from 143 s
// stands for playing from the start.
TEST(ProductionMomentTest, TheFadeOverTheLayersIsTheSameWhereverARunStarts) {
    constexpr double kInTheFade = 145.0;
    Picture played;
    {
        sProductionRun run;
        played = run.Play(143.0, kInTheFade, 60);
    }
    struct Way {
        const char* name;
        std::function<Picture(sProductionRun&)> reach;
    };
    const Way ways[] = {
        {"a screenshot", [](sProductionRun& r) { return r.FrameAt(kInTheFade, 0.0); }},
        {"30 frames/s from 143 s", [](sProductionRun& r) { return r.Play(143.0, kInTheFade, 30); }},
        {"from 144.5 s", [](sProductionRun& r) { return r.Play(144.5, kInTheFade, 60); }},
    };
    for (const Way& way : ways) {
        sProductionRun run;
        EXPECT_EQ(PixelsThatDiffer(way.reach(run), played), 0) << way.name;
    }
}

namespace {

struct CaptureMomentTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::path(KVT_BINARY_DIR) / "tests" / "capture" / "moments";
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // A folder capture at 30 frames/s from `from` to 2 s, into a folder of that name.
    fs::path Capture(const std::string& name, const std::string& from) {
        const fs::path target = folder / name;
        const kvt_test::sRun run =
            kvt_test::RunProgram({"--capture", target.string(), "--fps", "30", "--from", from,
                                  "--to", "2", "--size", "320x180"},
                                 folder.string());
        EXPECT_EQ(run.status, 0) << run.err;
        return target;
    }
};

std::vector<std::uint8_t> Pixels(const fs::path& png) {
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
    EXPECT_NE(pixels, nullptr) << png;
    if (!pixels) {
        return {};
    }
    std::vector<std::uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return rgb;
}

fs::path FrameFile(const fs::path& capture, int index) {
    return capture / CaptureFrameName(index);
}

int FrameCount(const fs::path& capture) {
    int frames = 0;
    while (fs::exists(FrameFile(capture, frames))) {
        ++frames;
    }
    return frames;
}

std::string Sound(const fs::path& capture) {
    std::string data;
    EXPECT_TRUE(kvt_test::WavData(kvt_test::ReadFile((capture / "soundtrack.wav").string()), data));
    return data;
}

} // namespace

TEST_F(CaptureMomentTest, ACaptureFromAMomentIsTheCaptureFromTheStartFromThere) {
    const fs::path whole = Capture("whole", "0");
    ASSERT_EQ(FrameCount(whole), 60);
    // Frames at whole multiples of 1/30 s: from 1 s, the whole capture's frame 30 on; from a
    // time between two frames, the next one's.
    struct Piece {
        const char* from;
        int first;
    };
    const std::string wholeSound = Sound(whole);
    for (const Piece piece : {Piece{"1", 30}, Piece{"1.01", 31}}) {
        const fs::path part = Capture(std::string("from_") + piece.from, piece.from);
        ASSERT_EQ(FrameCount(part), 60 - piece.first) << piece.from;
        for (int i = 0; i < 60 - piece.first; ++i) {
            ASSERT_EQ(Pixels(FrameFile(part, i)), Pixels(FrameFile(whole, piece.first + i)))
                << "from " << piece.from << ", frame " << i;
        }
        // Its sound is the whole capture's from the same frame on: 1470 sound frames a frame,
        // four bytes each.
        EXPECT_EQ(Sound(part), wholeSound.substr(static_cast<std::size_t>(piece.first) * 1470 * 4))
            << piece.from;
    }
    // A screenshot at a frame's moment is that frame.
    const fs::path shot = folder / "shot.png";
    const kvt_test::sRun run = kvt_test::RunProgram(
        {"--screenshot", shot.string(), "--at", "1.5", "--size", "320x180"}, folder.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Pixels(shot), Pixels(FrameFile(whole, 45)));
}
