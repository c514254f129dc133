// The finished look of the production, frame by frame: the program renders single frames on the
// headless device with all of its media, at times inside every part of the sequence away from
// its fades and black flashes, and none of them may be blank, flat or burnt out to white; and
// the subject of each part must stand out of its frame.
#include "Platform/GL/StbImage.h"
#include "tests/Application/Program/ProgramTestSupport.h"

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

const fs::path& Program() {
    static const fs::path program = fs::path(KVT_OUTPUT_DIR) / "kvt";
    return program;
}

// The look depends on the media beside the program: without them these tests say nothing.
void ExpectMedia() {
    ASSERT_TRUE(fs::exists(Program())) << Program();
    for (const char* media : {"data/camera.dat", "images/alien_wall.png", "images/Poof_alpha.tga",
                              "shaders/postColorBlend.fx", "soundtrack.mp3"}) {
        ASSERT_TRUE(fs::exists(fs::path(KVT_OUTPUT_DIR) / media)) << media;
    }
}

fs::path FreshFolder(const char* name) {
    const fs::path folder = fs::path(KVT_BINARY_DIR) / "tests" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// One frame to render: its time, the file it goes to and the scene objects left out of it.
struct Shot {
    float seconds;
    fs::path file;
    std::vector<std::string> hidden;
};

// Four frames at a time, each by a program of its own, which finds its media beside itself
// wherever it is started from; a program that fails leaves its frame missing. The programs write
// the log beside themselves, so the tests that read that log wait until they are done.
void RenderShots(const std::vector<Shot>& shots) {
    kvt_test::LogLock lock;
    std::string script;
    int running = 0;
    for (const Shot& shot : shots) {
        // Appended piece by piece: GCC 12 at -O3 misreads "text" + std::string as an overlap.
        script += '\'';
        script += Program().string() + "' --screenshot '" + shot.file.string() + "' --at " +
                  std::to_string(shot.seconds) + " --size 320x180";
        for (const std::string& name : shot.hidden) {
            script += " --hide '";
            script += name + "'";
        }
        script += " >/dev/null 2>&1 & ";
        if (++running == 4) {
            script += "wait; ";
            running = 0;
        }
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
}

Platform::DecodedImage ReadShot(const fs::path& shot) {
    EXPECT_TRUE(fs::exists(shot)) << shot;
    Platform::DecodedImage image = ReadPng(shot);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 180u);
    EXPECT_GE(image.channels, 3u);
    return image;
}

TEST(ProductionLookTest, FramesInEveryPartAreNeitherBlankFlatNorBurntOut) {
    ExpectMedia();
    const fs::path folder = FreshFolder("production_look");
    auto shotOf = [&](const Moment& moment) {
        char name[32];
        std::snprintf(name, sizeof(name), "at_%06.1f.png", moment.seconds);
        return folder / name;
    };
    std::vector<Shot> shots;
    for (const Moment& moment : kMoments) {
        shots.push_back({moment.seconds, shotOf(moment), {}});
    }
    RenderShots(shots);
    for (const Moment& moment : kMoments) {
        const Platform::DecodedImage image = ReadShot(shotOf(moment));
        if (image.width != 320u || image.height != 180u || image.channels < 3u) {
            continue;
        }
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

// What a part is about, and whether it can be seen: the frame is rendered with and without the
// subject's objects, and the pixels the subject changes clearly must cover a good share of the
// picture (of the band between the bars where the part is letterboxed). A subject painted among
// other things (the title among the flowers and lines) is also rendered with those left out:
// of the strokes it shows then, most must look the same with them in.
struct Subject {
    float seconds;
    const char* what;
    std::vector<std::string> objects;
    bool letterboxed;
    // The share of the picture (or band) the subject must change clearly.
    double share;
    // What the subject must stand in front of; empty where nothing is checked for that.
    std::vector<std::string> surroundings;
};

// A solid subject (the towers, the cube volume) fills an eighth of the picture. A tag is
// written with a nib a forty-sixth of its width wide, and the camera has to hold it whole while
// it is painted: held close across most of the picture's width, the title's strokes cover about a
// tenth of it once painted, and a greetings tag, one line on a wall of them, about a hundredth.
constexpr double kSolidShare = 0.12;
constexpr double kTitleBeingPaintedShare = 0.04;
constexpr double kTitlePaintedShare = 0.07;
constexpr double kTagShare = 0.01;
constexpr double kUnoccludedShare = 0.60;

const std::vector<std::string> kTitleSurroundings = {"flowersA", "flowersB", "linesA", "particlesA",
                                                     "particleCloudA"};

const Subject kSubjects[] = {
    {40.0f, "title tag being painted", {"titleTag"}, false, kTitleBeingPaintedShare,
     kTitleSurroundings},
    {45.0f, "title tag painted", {"titleTag"}, false, kTitlePaintedShare, kTitleSurroundings},
    {80.0f, "greeble tower", {"greebleA", "greebleB"}, true, kSolidShare, {}},
    {90.0f, "greeble tower turning", {"greebleA", "greebleB"}, true, kSolidShare, {}},
    {100.0f, "both greeble towers", {"greebleA", "greebleB"}, true, kSolidShare, {}},
    {125.0f, "cube volume", {"cubeVolumeA"}, false, kSolidShare, {}},
    // Tag 30 is painted from 178.5 to 180.5 s.
    {180.0f, "greetings tag being painted", {"greetingsTags[30]"}, false, kTagShare, {}},
};

// A change by this much in any channel is one a viewer sees.
constexpr int kClearChange = 32;

// Per pixel, whether the two frames differ clearly there.
std::vector<bool> ClearChanges(const Platform::DecodedImage& a, const Platform::DecodedImage& b) {
    std::vector<bool> changed(static_cast<std::size_t>(a.width) * a.height, false);
    if (a.width != b.width || a.height != b.height || a.channels < 3 || b.channels < 3) {
        return changed;
    }
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const std::uint8_t* p = &a.pixels[i * a.channels];
        const std::uint8_t* q = &b.pixels[i * b.channels];
        for (int c = 0; c < 3; ++c) {
            changed[i] = changed[i] || std::abs(int(p[c]) - int(q[c])) >= kClearChange;
        }
    }
    return changed;
}

TEST(ProductionLookTest, EachPartsSubjectStandsOutOfItsFrame) {
    ExpectMedia();
    const fs::path folder = FreshFolder("production_subjects");
    auto fileOf = [&](const Subject& subject, const char* kind) {
        char name[48];
        std::snprintf(name, sizeof(name), "at_%06.1f_%s.png", subject.seconds, kind);
        return folder / name;
    };
    std::vector<Shot> shots;
    for (const Subject& subject : kSubjects) {
        shots.push_back({subject.seconds, fileOf(subject, "with"), {}});
        shots.push_back({subject.seconds, fileOf(subject, "without"), subject.objects});
        if (!subject.surroundings.empty()) {
            std::vector<std::string> alone = subject.surroundings;
            shots.push_back({subject.seconds, fileOf(subject, "alone"), alone});
            alone.insert(alone.end(), subject.objects.begin(), subject.objects.end());
            shots.push_back({subject.seconds, fileOf(subject, "neither"), alone});
        }
    }
    // Hiding an object the sequence has off at the time changes nothing: a frame without the
    // subject is the frame it stands in. The wireframe tower comes on at 96.4 s.
    const fs::path control = folder / "at_0080.0_without_inactive.png";
    shots.push_back({80.0f, control, {"greebleB"}});
    RenderShots(shots);
    EXPECT_TRUE(ReadShot(control).pixels == ReadShot(fileOf(kSubjects[2], "with")).pixels)
        << "hiding an object that is off changed the frame";
    for (const Subject& subject : kSubjects) {
        const std::string where = std::to_string(subject.seconds) + " s (" + subject.what + ")";
        const Platform::DecodedImage with = ReadShot(fileOf(subject, "with"));
        const Platform::DecodedImage without = ReadShot(fileOf(subject, "without"));
        const std::vector<bool> changed = ClearChanges(with, without);
        // The letterbox bars are a sixth of the height each.
        const std::size_t bar = subject.letterboxed ? with.height / 6 : 0;
        std::size_t inside = 0, count = 0;
        for (std::size_t y = bar; y < with.height - bar; ++y) {
            for (std::size_t x = 0; x < with.width; ++x) {
                inside += changed[y * with.width + x];
                ++count;
            }
        }
        const double share = count ? static_cast<double>(inside) / static_cast<double>(count) : 0;
        EXPECT_GE(share, subject.share) << "the subject is hard to see at " << where;
        std::printf("%6.1f s  changed %5.3f", subject.seconds, share);
        if (!subject.surroundings.empty()) {
            const Platform::DecodedImage alone = ReadShot(fileOf(subject, "alone"));
            const std::vector<bool> strokes =
                ClearChanges(alone, ReadShot(fileOf(subject, "neither")));
            // A stroke is seen where the whole frame shows it as it is on its own: a ribbon or a
            // line drawn over it, even a translucent one, hides it there.
            const std::vector<bool> covered = ClearChanges(with, alone);
            std::size_t shown = 0, seen = 0;
            for (std::size_t i = 0; i < strokes.size(); ++i) {
                shown += strokes[i];
                seen += strokes[i] && !covered[i];
            }
            const double unoccluded =
                shown ? static_cast<double>(seen) / static_cast<double>(shown) : 0.0;
            EXPECT_GT(shown, 0u) << "the subject shows nothing on its own at " << where;
            EXPECT_GE(unoccluded, kUnoccludedShare) << "the subject is hidden at " << where;
            std::printf("  strokes %5.3f  unoccluded %5.3f",
                        static_cast<double>(shown) / static_cast<double>(strokes.size()),
                        unoccluded);
        }
        std::printf("  %s\n", subject.what);
    }
}

// From the towers into the cube volumes nothing but the volume is solid, and it opens from
// nothing: the picture must still move from one moment to the next while it does.
TEST(ProductionLookTest, TheCubeVolumesOpenInAMovingPicture) {
    ExpectMedia();
    const fs::path folder = FreshFolder("production_opening_volume");
    constexpr float kTimes[] = {112.5f, 113.0f, 114.0f, 116.0f, 118.0f};
    constexpr double kMoving = 0.05;
    auto fileOf = [&](float seconds) {
        char name[32];
        std::snprintf(name, sizeof(name), "at_%06.1f.png", seconds);
        return folder / name;
    };
    std::vector<Shot> shots;
    for (float t : kTimes) {
        shots.push_back({t, fileOf(t), {}});
    }
    RenderShots(shots);
    for (std::size_t i = 0; i + 1 < std::size(kTimes); ++i) {
        const std::vector<bool> changed =
            ClearChanges(ReadShot(fileOf(kTimes[i])), ReadShot(fileOf(kTimes[i + 1])));
        const double share = static_cast<double>(std::count(changed.begin(), changed.end(), true)) /
                             static_cast<double>(changed.size());
        EXPECT_GE(share, kMoving) << "still from " << kTimes[i] << " to " << kTimes[i + 1] << " s";
        std::printf("%6.1f - %6.1f s  changed %5.3f\n", kTimes[i], kTimes[i + 1], share);
    }
}

} // namespace
