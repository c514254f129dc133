// Camera splines changed and never saved are kept at the end of a run.
#include "Engine/CKCamera.h"
#include "Generic/FilePath.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

// Gives each test its own folder, named after the process and the test so that parallel runs don't
// share files, and a timeline of length 100 over an empty slice list. Tests edit the list directly
// and then ask the timeline what it would keep.
class CameraAutosave : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvt_autosave_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        // The timeline works on the fixture's own list through this pointer, so slices added to
        // m_list later are the ones it saves.
        m_timeline.SetSliceList(&m_list);
        m_timeline.SetLength(100.0f);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    CKWString File(const char* name) { return CKWString::FromUtf8((m_folder / name).string()); }
    bool Exists(const char* name) { return std::filesystem::exists(m_folder / name); }
    // Runs the autosave with stderr captured, because the message to the user is part of what is
    // tested. Each call replaces m_stderr, so it holds the text of the latest autosave alone.
    KResult Autosave() {
        ::testing::internal::CaptureStderr();
        const KResult result = m_timeline.saveUnsavedCameraSplines(File("keep.dat"));
        m_stderr = ::testing::internal::GetCapturedStderr();
        return result;
    }
    // The cast is unchecked, so the index must be that of a float slice. Callers here make a
    // camera spline set first in the list and stay within its six slices.
    CKTimeLineSlice<float>* Slice(std::int32_t i) {
        return static_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(i));
    }

    std::filesystem::path m_folder;
    sSliceList m_list;
    CKCamera m_camera;
    // Declared after m_list, so it is destroyed before the list it points to.
    CKFxTimeLine m_timeline;
    std::string m_stderr;
};

// A list that holds a slice of another sort counts as having nothing to keep: the result is
// S_FALSE, with no file and no message.
TEST_F(CameraAutosave, NothingToKeepWithoutCameraSplines) {
    addEffectSlice(&m_list, nullptr, 0.0f, 10.0f);
    EXPECT_FALSE(m_timeline.cameraSplinesChanged());
    EXPECT_EQ(Autosave(), S_FALSE);
    EXPECT_FALSE(Exists("keep.dat"));
    EXPECT_EQ(m_stderr, "");
    // A timeline that was never given a list gives the same answer.
    CKFxTimeLine noList;
    EXPECT_EQ(noList.saveUnsavedCameraSplines(File("keep.dat")), S_FALSE);
}

TEST_F(CameraAutosave, SplinesMadeAndNeverSavedAreKept) {
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&m_camera), 100.0f);
    Slice(3)->insertKey(50.0f, 7.0f);
    EXPECT_TRUE(m_timeline.cameraSplinesChanged());
    EXPECT_EQ(Autosave(), S_OK);
    // The message has to give the full path, not just the name, so that the user can find the
    // file.
    EXPECT_NE(m_stderr.find((m_folder / "keep.dat").string()), std::string::npos) << m_stderr;
    // The kept file is a camera spline file that loads back into the same splines.
    sSliceList other;
    CKCamera camera;
    ASSERT_EQ(loadCameraSplineFile(&other, File("keep.dat"), CKFxTimeLine::CameraTargets(&camera)),
              S_OK);
    // Comparing the encoded bytes covers everything the file format stores for all six splines at
    // once.
    EXPECT_EQ(encodeCameraSplines(&other), encodeCameraSplines(&m_list));
    EXPECT_EQ(m_stderr.find("earlier run"), std::string::npos) << m_stderr;
    // The next run's edits take the file's place, and say so.
    Slice(3)->insertKey(60.0f, 8.0f);
    // keep.dat now exists from the autosave above, which is what brings the extra words into the
    // message.
    EXPECT_EQ(Autosave(), S_OK);
    EXPECT_NE(m_stderr.find(", in place of those an earlier run had kept there"), std::string::npos)
        << m_stderr;
}

TEST_F(CameraAutosave, OnlyChangesSinceTheLastSaveOrLoadAreKept) {
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&m_camera), 100.0f);
    ASSERT_EQ(m_timeline.saveCameraSplines(File("camera.dat")), S_OK);
    EXPECT_FALSE(m_timeline.cameraSplinesChanged());
    // Right after a save the list matches the disk, so the autosave returns S_FALSE and writes
    // nothing.
    EXPECT_EQ(Autosave(), S_FALSE);
    EXPECT_FALSE(Exists("keep.dat"));

    // A key dragged or recorded after the save.
    Slice(0)->SegmentAt(0).k1 = 0.25f;
    // The key was written straight into the segment with no call on the timeline, so the change
    // must be noticed without the timeline being told of it.
    EXPECT_TRUE(m_timeline.cameraSplinesChanged());
    // Loading the saved file again puts the list back to what is on disk.
    ASSERT_EQ(m_timeline.loadCameraSplines(File("camera.dat"), &m_camera), S_OK);
    EXPECT_FALSE(m_timeline.cameraSplinesChanged());
    // A failed load changes nothing, and so leaves the state as it was.
    Slice(0)->SegmentAt(0).k1 = 0.5f;
    EXPECT_EQ(m_timeline.loadCameraSplines(File("absent.dat"), &m_camera), E_FAIL);
    EXPECT_TRUE(m_timeline.cameraSplinesChanged());
    EXPECT_EQ(Autosave(), S_OK);
    EXPECT_TRUE(Exists("keep.dat"));
}

TEST_F(CameraAutosave, AFileThatCannotBeWrittenIsReported) {
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&m_camera), 100.0f);
    ::testing::internal::CaptureStderr();
    // The parent folders don't exist and are not created for the caller, so the write fails with
    // E_FAIL.
    EXPECT_EQ(m_timeline.saveUnsavedCameraSplines(File("no/such/folder/keep.dat")), E_FAIL);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("keep.dat"), std::string::npos) << error;
}

TEST_F(CameraAutosave, TheDefaultFileLiesBesideTheExecutable) {
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&m_camera), 100.0f);
    const std::filesystem::path beside =
        std::filesystem::path(ExecutableDirectory()) / "camera.autosave.dat";
    // A file left by an earlier run would let the existence check below pass without anything
    // being written.
    std::filesystem::remove(beside);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m_timeline.saveUnsavedCameraSplines(), S_OK);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists(beside));
    EXPECT_NE(said.find("camera.autosave.dat"), std::string::npos);
    // This file lies outside m_folder, so TearDown would leave it behind.
    std::filesystem::remove(beside);
}

// At start, an autosave newer than the camera path is told of with the line that loads it.
TEST_F(CameraAutosave, ANewerAutosaveIsToldOfAtStart) {
    namespace fs = std::filesystem;
    // The space shows that the path in the suggested console line must be quoted to stay one
    // argument.
    const fs::path folder = m_folder / "with space";
    fs::create_directories(folder);
    const std::string kept = (folder / "camera.autosave.dat").string();
    const std::string camera = (m_folder / "camera.dat").string();
    const std::string told = "-- An earlier run kept camera edits it did not save in " + kept +
                             ", newer than " + camera + "; the console line timeline load '" +
                             kept + "' brings them back.";
    // One clock reading serves all the cases, so equal ages give exactly equal file times.
    const auto now = fs::file_time_type::clock::now();
    // The autosave must be strictly newer: ages 10 and 20 give a notice, 10 and 10 do not. A
    // missing camera file counts as older, and without an autosave there is nothing to tell.
    const struct {
        int keptAge;   // seconds ago; -1: no autosave
        int cameraAge; // -1: no camera file
        bool tells;
    } cases[] = {{-1, 10, false}, {20, 10, false}, {10, 10, false}, {10, 20, true}, {10, -1, true}};
    for (const auto& c : cases) {
        // Both files go before each case, so that an age of -1 really means no file rather than
        // one left from the case before.
        fs::remove(kept);
        fs::remove(camera);
        for (const auto& [path, age] :
             {std::pair{kept, c.keptAge}, std::pair{camera, c.cameraAge}}) {
            if (age >= 0) {
                std::ofstream(path) << "x";
                // Writing sets the time to the present, so the age has to be applied after the
                // file is written.
                fs::last_write_time(path, now - std::chrono::seconds(age));
            }
        }
        EXPECT_EQ(CKFxTimeLine::AutosaveNotice(kept, camera).ToUtf8(), c.tells ? told : "")
            << c.keptAge << " " << c.cameraAge;
    }
}

} // namespace
