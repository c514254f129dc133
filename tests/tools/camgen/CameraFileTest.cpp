// The shipped camera spline file: made again from its source it is the same to the byte, it
// holds the spline sets the demo shows, one per part, and reading it back into source loses
// nothing.
#include "Timeline/CameraSplines.h"
#include "Timeline/TimeLineSplines.h"
#include "tools/camgen/CameraScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kCameraFile = std::string(KVT_OUTPUT_DIR) + "/data/camera.dat";

std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int RunCamgen(const std::string& arguments) {
    return std::system((std::string(KVT_CAMGEN) + " " + arguments + " 2>/dev/null").c_str());
}

fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::path(KVT_BINARY_DIR) / "tests" / "camgen-scratch";
    fs::create_directories(dir);
    fs::remove(dir / name);
    return dir / name;
}

float Beat(double b) {
    return CameraScript::BeatToSeconds(b, 183.0);
}

TEST(CameraFileTest, IsRebuiltIdenticallyFromItsSource) {
    const std::vector<std::uint8_t> shipped = Bytes(kCameraFile);
    ASSERT_GT(shipped.size(), 4u);
    for (const char* name : {"first.dat", "second.dat"}) {
        const fs::path out = Scratch(name);
        ASSERT_EQ(RunCamgen(std::string(KVT_CAMERA_SOURCE) + " --out " + out.string()), 0);
        EXPECT_EQ(Bytes(out), shipped) << name;
    }
}

TEST(CameraFileTest, HoldsTheFourShownSetsOnePerPart) {
    sSliceList list;
    ASSERT_EQ(loadCameraSplineFile(&list, CKWString::FromUtf8(kCameraFile), sCameraTargets{}),
              S_OK);
    CKArray<sSplineSetGroup> groups;
    ASSERT_GE(groupSplineSets(&list, &groups), 4);
    // The parts the sets cover, from their first key to their last.
    const float parts[4][2] = {{Beat(0), Beat(160)},
                               {Beat(160), Beat(222)},
                               {Beat(222), Beat(340)},
                               {Beat(340), Beat(431)}};
    for (std::int32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE("set " + std::to_string(n));
        const sSplineSetGroup& group = groups[n];
        EXPECT_EQ(group.splineSet, n);
        ASSERT_EQ(group.sliceIndices.GetCount(), 6);
        for (std::int32_t k = 0; k < 6; ++k) {
            const auto* slice =
                dynamic_cast<const CKTimeLineSlice<float>*>(list.SliceAt(group.sliceIndices[k]));
            ASSERT_NE(slice, nullptr);
            EXPECT_EQ(slice->m_kindFlags, kCameraSplineKinds[k].kindFlags);
            EXPECT_EQ(slice->m_mode, kSliceModeCatmullRom);
            EXPECT_TRUE(slice->m_enabled);
            EXPECT_LE(slice->m_startTime, parts[n][0]);
            EXPECT_GE(slice->m_endTime, parts[n][1]);
            EXPECT_GE(slice->SegmentCount(), 2);
        }
    }
    // The last set runs on to the end of the music (246 s).
    const sSplineSetGroup& last = groups[groups.GetCount() - 1];
    EXPECT_GE(list.SliceAt(last.sliceIndices[0])->m_endTime, 246.0f);
}

TEST(CameraFileTest, ReadsBackIntoSourceThatMakesTheSameFile) {
    const fs::path text = Scratch("back.txt");
    const fs::path again = Scratch("again.dat");
    ASSERT_EQ(RunCamgen("--from " + kCameraFile + " --out " + text.string()), 0);
    ASSERT_EQ(RunCamgen(text.string() + " --out " + again.string()), 0);
    EXPECT_EQ(Bytes(again), Bytes(kCameraFile));
    // An existing source is not replaced unless asked, for its comments would be lost.
    EXPECT_NE(RunCamgen("--from " + kCameraFile + " --out " + text.string()), 0);
    EXPECT_EQ(RunCamgen("--from " + kCameraFile + " --out " + text.string() + " --force"), 0);
}

TEST(CameraFileTest, BadInputIsRefusedWithoutWritingAFile) {
    const fs::path source = Scratch("bad.txt");
    const fs::path out = Scratch("bad.dat");
    std::ofstream(source) << "set 0\n0 0 0 0 0 0 0\n";
    EXPECT_NE(RunCamgen(source.string() + " --out " + out.string()), 0);
    EXPECT_FALSE(fs::exists(out));
    // A truncated spline file is not read back into source.
    const std::vector<std::uint8_t> shipped = Bytes(kCameraFile);
    const fs::path truncated = Scratch("truncated.dat");
    std::ofstream(truncated, std::ios::binary)
        .write(reinterpret_cast<const char*>(shipped.data()),
               static_cast<std::streamsize>(shipped.size() - 7));
    const fs::path text = Scratch("truncated.txt");
    EXPECT_NE(RunCamgen("--from " + truncated.string() + " --out " + text.string()), 0);
    EXPECT_FALSE(fs::exists(text));
    EXPECT_NE(RunCamgen("--from " + Scratch("missing.dat").string() + " --out " + text.string()),
              0);
    EXPECT_NE(RunCamgen("just-one-argument"), 0);
}

// What the tool says on standard error, with its status.
std::pair<int, std::string> RunCamgenSaying(const std::string& arguments) {
    const fs::path said = Scratch("said.txt");
    const int status =
        std::system((std::string(KVT_CAMGEN) + " " + arguments + " 2>" + said.string()).c_str());
    std::ifstream in(said);
    return {status, std::string(std::istreambuf_iterator<char>(in), {})};
}

// The editor's F6 file shares the name camera.dat: the tool says what it is instead of only
// that it cannot read it.
TEST(CameraFileTest, AKeyPointFileIsNamedForWhatItIs) {
    // One entry: the x position spline, keys (0, 1) and (10, 2).
    const std::uint8_t keyPoints[] = {1, 0, 0, 0, 0x30, 0,    0, 0, 2,    0,    0, 0, 0, 0,
                                      0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x20, 0x41, 0, 0, 0, 0x40};
    const fs::path file = Scratch("camera.dat");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(keyPoints), sizeof(keyPoints));
    const fs::path text = Scratch("keypoints.txt");
    const auto [status, said] =
        RunCamgenSaying("--from " + file.string() + " --out " + text.string());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(fs::exists(text));
    EXPECT_EQ(said,
              "kvt_camgen: " + file.string() +
                  " is a key point file (F6); save with `timeline save` for camera splines\n");
    // Cut by a byte it is neither.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(keyPoints), sizeof(keyPoints) - 1);
    EXPECT_NE(RunCamgenSaying("--from " + file.string() + " --out " + text.string())
                  .second.find("is not a readable camera spline file"),
              std::string::npos);
}

} // namespace
