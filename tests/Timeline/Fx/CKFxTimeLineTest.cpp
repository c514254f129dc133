/*
 * Exercises the timeline view without a graphics device: its state when new, its cursor, and the
 * way camera splines and key points pass through files. The fixture ties one view to a slice list
 * 100 seconds long and gives each test its own temporary folder. Splines are made in the list
 * first and then shown by index, so the tests check the list and the view's copy of the keys
 * separately.
 */
#include "Timeline/CKFxTimeLine.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class CKFxTimeLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests running in parallel out of each other's
        // files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvt_fxtl_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_timeline.SetSliceList(&m_list);
        m_timeline.SetLength(100.0f);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    CKWString File(const char* name) { return CKWString::FromUtf8((m_folder / name).string()); }

    std::filesystem::path m_folder;
    // Declared before the view, so the list outlives the view that points to it.
    sSliceList m_list;
    CKCamera m_camera;
    CKFxTimeLine m_timeline;
};

TEST_F(CKFxTimeLineTest, ConstructedHiddenWithTheViewDefaults) {
    CKFxTimeLine timeline;
    EXPECT_FALSE(timeline.IsVisible());
    EXPECT_EQ(timeline.GetSliceList(), nullptr);
    EXPECT_EQ(timeline.GetSplines().GetCount(), 0);
    EXPECT_EQ(timeline.GetCursorTime(), 0.0f);
    EXPECT_EQ(timeline.GetLength(), 0.0f);
    EXPECT_EQ(timeline.m_bandHeight, 200.0f);
    EXPECT_EQ(timeline.m_bandWidth, 1.0f);
    EXPECT_EQ(timeline.m_verticalScale, 1.0f);
    EXPECT_EQ(timeline.m_selectedPoint, -1);
    // A hidden view accepts a null window and still reports success.
    EXPECT_EQ(timeline.Render(nullptr), S_OK);
}

TEST_F(CKFxTimeLineTest, CursorFollowsTheFrameWhileVisible) {
    CKD3DWindow window(nullptr);
    window.m_width = 640;
    window.m_height = 480;
    // The last argument is the frame's time; while hidden, the view ignores it.
    m_timeline.Update(&window, 0, nullptr, nullptr, 0, 0, 12.0f);
    EXPECT_EQ(m_timeline.GetCursorTime(), 0.0f);
    m_timeline.SetVisible(true);
    m_timeline.Update(&window, 0, nullptr, nullptr, 0, 0, 12.0f);
    EXPECT_EQ(m_timeline.GetCursorTime(), 12.0f);
}

TEST_F(CKFxTimeLineTest, LoadingReplacesSplinesAndRebuildsTheShownOnes) {
    const sCameraTargets targets = CKFxTimeLine::CameraTargets(&m_camera);
    EXPECT_EQ(targets.positionX, &m_camera.m_position.x);
    EXPECT_EQ(targets.rotationZ, &m_camera.m_rotation.z);
    createCameraSplineSet(&m_list, targets, 100.0f);
    auto* z = dynamic_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(5));
    // Splits the single segment from 0 to 100, giving z three keys where the others have two.
    z->insertKey(50.0f, 7.0f);
    ASSERT_EQ(m_timeline.saveCameraSplines(File("cam.dat")), S_OK);
    // Loading removes the six old splines and appends six new ones, so this slice drops from index
    // 6 to 0 and the reloaded set takes 1 to 6.
    addEffectSlice(&m_list, nullptr, 0.0f, 1.0f); // lands before the reloaded splines
    ASSERT_EQ(m_timeline.addSplineSet(0), S_OK);
    ASSERT_EQ(m_timeline.GetSplines()[5].keyPoints.GetCount(), 3);

    CKCamera other;
    ASSERT_EQ(m_timeline.loadCameraSplines(File("cam.dat"), &other), S_OK);
    ASSERT_EQ(m_list.SliceCount(), 7);
    // Shown splines keep their indices, which now name the slices one further up the list:
    // the z spline with its three keys has moved to index 6, which is not shown.
    EXPECT_EQ(m_timeline.GetSplines()[5].sliceIndex, 5);
    EXPECT_EQ(m_timeline.GetSplines()[5].keyPoints.GetCount(), 2);
    EXPECT_EQ(m_timeline.GetSplines()[0].keyPoints.GetCount(), 0); // the effect slice
    EXPECT_EQ(m_list.SliceAt(6)->m_kindFlags, 0x90);
    // The reloaded splines drive the camera passed to the load, not the one they were saved from.
    applySlices(&m_list, 50.0f);
    EXPECT_FLOAT_EQ(other.m_position.z, 7.0f);

    // A failed load must leave the existing slices in place.
    EXPECT_EQ(m_timeline.loadCameraSplines(File("absent.dat"), &other), E_FAIL);
    EXPECT_EQ(m_list.SliceCount(), 7);
    CKFxTimeLine noList;
    EXPECT_EQ(noList.loadCameraSplines(File("cam.dat"), &other), E_FAIL);
}

TEST_F(CKFxTimeLineTest, KeyPointsGoToCameraDatInTheWorkingFolder) {
    createCameraSplineSet(&m_list, CKFxTimeLine::CameraTargets(&m_camera), 100.0f);
    m_timeline.addSplineSet(0);
    const auto previous = std::filesystem::current_path();
    // saveKeyPoints takes no path, so the working folder decides where the file lands.
    std::filesystem::current_path(m_folder);
    EXPECT_EQ(m_timeline.saveKeyPoints(), S_OK);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "camera.dat"));
    // Six splines of 24 bytes, 16 of them for two keys, after 4 leading bytes: 148 in all.
    EXPECT_EQ(std::filesystem::file_size(m_folder / "camera.dat"), 4u + 6u * (8u + 16u));
    EXPECT_EQ(m_timeline.loadKeyPoints(), S_OK);
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    std::filesystem::remove(m_folder / "camera.dat");
    EXPECT_EQ(m_timeline.loadKeyPoints(), E_FAIL);
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    // The working folder is shared by the whole process and must be restored before TearDown
    // deletes this one.
    std::filesystem::current_path(previous);
}

} // namespace
