#include "Application/CKKVTDemo.h"
#include "Application/CKMainLoop.h"
#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/GUIText.h"
#include "Console/sCommandContext.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/CKSyncMaster.h"
#include "Generic/CKTimer.h"
#include "Generic/Utf8.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/PresentArea.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/sSliceList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 360;

// offline owns the demo; the raw pointer borrows it and stays null until Make has got past Create.
struct KVTDemoTest : ::testing::Test {
    sOfflineDemo offline;
    CKKVTDemo* demo = nullptr;

    void Make(bool development) {
        g_displaySettings = sCommandLine::DefaultSettings();
        ASSERT_EQ(offline.Create(kWidth, kHeight, development), S_OK);
        demo = offline.demo.get();
    }
    void TearDown() override { g_displaySettings = sCommandLine::DefaultSettings(); }
    KPostProcessing::sPostProcessInstance* LevelInstance() {
        // Both indices are read from the demo at the call, so the lookup follows a list that was
        // built anew.
        return offline.window.windowObject->m_postProcessing->GetInstance(
            demo->m_effectListIndex, demo->m_levelEffectPosition);
    }
};

TEST_F(KVTDemoTest, InitSwitchesTheToolsOffAndBuildsTheGlowList) {
    Make(false);
    EXPECT_EQ(demo->m_developmentMode, 0);
    EXPECT_FALSE(demo->m_statisticsOverlay);
    EXPECT_EQ(demo->m_levelEffectPosition, 4);
    KPostProcessing::CKPostProcessing* chain = offline.window.windowObject->m_postProcessing;
    ASSERT_NE(chain, nullptr);
    // The level effect sits at position 4, the last of the five and here effect index 0; the null
    // at position 5 below shows that the list ends there.
    const std::int32_t expected[] = {6, 10, 11, 15, 0};
    for (std::int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(chain->GetInstance(demo->m_effectListIndex, i), nullptr);
        EXPECT_EQ(chain->GetInstance(demo->m_effectListIndex, i)->effectIndex, expected[i]);
    }
    EXPECT_EQ(chain->GetInstance(demo->m_effectListIndex, 5), nullptr);
    // The script made the scene camera the free camera and started the music.
    EXPECT_EQ(demo->m_freeCamera, demo->m_sceneCamera);
    EXPECT_FALSE(demo->m_music->IsStopped());
    EXPECT_FLOAT_EQ(demo->m_timeLine->GetLength(), demo->m_music->GetLength());
}

TEST_F(KVTDemoTest, ASecondInitReplacesWhatTheFirstMade) {
    Make(true);
    offline.RenderFrameAt(1.0, 16.0);
    ASSERT_EQ(demo->Init(offline.window.windowObject.get()), S_OK);
    // The context refers to the camera, console and timeline, so a second Init has to point it at
    // the new ones or console commands would work on the old.
    EXPECT_EQ(demo->m_commandContext->camera, demo->m_sceneCamera);
    EXPECT_EQ(demo->m_commandContext->console, demo->m_console);
    EXPECT_EQ(demo->m_commandContext->timeline, demo->m_timeLine);
    EXPECT_EQ(demo->m_levelEffectPosition, 4);
    // The next frame runs on the new objects.
    g_rightButtonDown = true;
    EXPECT_EQ(offline.RenderFrameAt(2.0, 16.0), S_OK);
    // The button state is a global that TearDown leaves alone, so it is released by hand for the
    // tests that follow.
    g_rightButtonDown = false;
    EXPECT_EQ(demo->m_freeCamera, demo->m_sceneCamera);
}

TEST_F(KVTDemoTest, AfterADeviceResetTheFramesDrawAgain) {
    Make(true);
    Platform::Device& device = *offline.window.device;
    Platform::Matrix projection{};
    ASSERT_EQ(device.GetTransform(Platform::TransformType::Projection, projection), S_OK);
    // The loop's answer to a lost device: OnLostDevice while lost, then a reset.
    device.ForceDeviceLoss(2);
    // The loop ends when the device stops reporting Lost; Reset is tried only in the NotReset
    // state that is asserted next.
    while (device.TestCooperativeLevel() == Platform::DeviceResult::Lost) {
        demo->OnLostDevice();
    }
    ASSERT_EQ(device.TestCooperativeLevel(), Platform::DeviceResult::NotReset);
    ASSERT_EQ(device.Reset(offline.window.windowObject->m_presentParameters), S_OK);
    EXPECT_EQ(demo->OnResetDevice(offline.window.windowObject.get()), S_OK);
    Platform::Matrix after{};
    device.GetTransform(Platform::TransformType::Projection, after);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(after.m[r][c], projection.m[r][c]);
        }
    }
    EXPECT_EQ(offline.RenderFrameAt(2.0, 16.0), S_OK);
    Platform::Image image;
    ASSERT_EQ(device.ReadRenderTarget(nullptr, image), S_OK);
    int white = 0;
    // The scan covers columns 560 to 639 and rows 5 to 79, where the statistics text stands. The
    // mask drops the top byte, so a pixel counts when its three colour bytes are 255.
    for (std::uint32_t y = 5; y < 80; ++y) {
        for (std::uint32_t x = kWidth - 80; x < static_cast<std::uint32_t>(kWidth); ++x) {
            white += (image.GetPixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
        }
    }
    EXPECT_GT(white, 20);
}

TEST_F(KVTDemoTest, DevelopmentModeCanBeKeptForTheAuthors) {
    Make(true);
    EXPECT_EQ(demo->m_developmentMode, 1);
    EXPECT_TRUE(demo->m_statisticsOverlay);
    EXPECT_EQ(demo->m_timeLine->m_fontCache, demo->m_fontSet);
}

TEST(KVTDemoValuesTest, TheLevelIsFiftyTimesTheMeanOfTheSpectrum) {
    struct Case {
        float value; // every bin
        float spike; // added to bin 0
        float level;
    };
    // The level is 50 * sum / count. A spike of 1024 in one bin of 1024 gives a mean of 1 and so
    // 50; a spike of 2.048 gives a mean of 0.002 and so 0.1.
    const Case cases[] = {{0.0f, 0.0f, 0.0f},
                          {1.0f, 0.0f, 50.0f},
                          {0.5f, 0.0f, 25.0f},
                          {0.0f, 1024.0f, 50.0f},
                          {0.0f, 2.048f, 0.1f}};
    for (const Case& c : cases) {
        std::vector<float> spectrum(1024, c.value);
        spectrum[0] += c.spike;
        EXPECT_NEAR(CKKVTDemo::LevelOfSpectrum(spectrum.data(), 1024), c.level, 1e-5f);
    }
}

TEST(KVTDemoValuesTest, TheGlowFollowsThreeTimesTheLevelPlusThePulseUpToOne) {
    struct Case {
        float level, pulse, parameter;
    };
    // The parameter is min(1, 3 * level + pulse): 0.3 and 0.5 make 1.4 and are cut to 1, 0.1 and
    // 0.2 make 0.5, and a level of 2 alone makes 6 and is cut too.
    const Case cases[] = {
        {0.3f, 0.5f, 1.0f}, {0.0f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f},
        {0.1f, 0.2f, 0.5f}, {0.0f, 1.0f, 1.0f},   {2.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CKKVTDemo::LevelParameter(c.level, c.pulse), c.parameter, 1e-6f)
            << c.level << " " << c.pulse;
    }
}

TEST_F(KVTDemoTest, AFrameTakesItsLevelFromTheSpectrumAndStartsBlack) {
    Make(false);
    // At 0 s the fade in from black is still opaque over the whole scene.
    ASSERT_EQ(offline.RenderFrameAt(0.0, 100.0), S_OK);
    EXPECT_FLOAT_EQ(demo->m_frameInterval, 100.0f);
    EXPECT_FLOAT_EQ(demo->m_timer->GetCurrentTime(), 0.0f);
    // The expected level is worked out again from the spectrum the demo kept, so the check holds
    // whatever the music sounds like at 0 s.
    EXPECT_FLOAT_EQ(demo->m_level, CKKVTDemo::LevelOfSpectrum(demo->m_spectrum, 1024));
    ASSERT_NE(LevelInstance(), nullptr);
    EXPECT_FLOAT_EQ(LevelInstance()->parameterValues[0][0],
                    CKKVTDemo::LevelParameter(demo->m_level, demo->m_pulse));
    EXPECT_FLOAT_EQ(LevelInstance()->parameterValues[0][1], 0.0f);
    EXPECT_FLOAT_EQ(demo->m_peakLevel, demo->m_level);
    EXPECT_EQ(demo->m_frameCount, 1u);
    Platform::Image image;
    ASSERT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
    ASSERT_EQ(image.GetWidth(), static_cast<std::uint32_t>(kWidth));
    for (std::uint32_t y = 0; y < image.GetHeight(); y += 17) {
        for (std::uint32_t x = 0; x < image.GetWidth(); x += 13) {
            ASSERT_EQ(image.GetPixel(x, y) & 0x00FFFFFFu, 0u) << x << "," << y;
        }
    }
}

TEST_F(KVTDemoTest, TheEndOfTheMusicEndsTheRunAndTheFrameIsStillDrawn) {
    Make(false);
    const double length = demo->m_music->GetLength();
    ASSERT_GT(length, 0.0);
    EXPECT_EQ(offline.RenderFrameAt(length - 1.0, 16.0), S_OK);
    // A time equal to the length already counts as the end. E_ABORT is how the frame tells its
    // caller to stop, and the frame count of 2 shows that this last frame was still counted.
    EXPECT_EQ(offline.RenderFrameAt(length, 16.0), E_ABORT);
    EXPECT_EQ(demo->m_frameCount, 2u);
}

TEST_F(KVTDemoTest, WithLoopDemoTheEndSeeksBackToTheStart) {
    Make(false);
    // Set after Make, which resets the settings. With looping on, the time that ended the run
    // above now returns S_OK and moves the music to 0.
    g_displaySettings.loop = 1;
    const double length = demo->m_music->GetLength();
    EXPECT_EQ(offline.RenderFrameAt(length, 16.0), S_OK);
    EXPECT_FLOAT_EQ(demo->m_music->GetPosition(), 0.0f);
    EXPECT_EQ(demo->Update(), S_OK);
    EXPECT_NEAR(demo->m_timer->GetCurrentTime(), 0.0f, 1e-6f);
}

TEST_F(KVTDemoTest, StatisticsTopics) {
    Make(false);
    // The text is filled beforehand so that an unknown topic has to clear it, not merely leave it
    // alone.
    CKWString out(u"left over");
    EXPECT_EQ(demo->GetStats(&out, CKWString(u"camera")), E_FAIL);
    EXPECT_TRUE(out.IsEmpty());

    // The sequence's 259 effect slices and 381 value slices, and the camera splines loaded from
    // the camera file, when there is one.
    std::int32_t camera = 0;
    for (std::int32_t i = 0; i < demo->m_sliceList->SliceCount(); ++i) {
        camera += demo->m_sliceList->SliceAt(i)->IsCameraSpline() ? 1 : 0;
    }
    EXPECT_EQ(demo->GetStats(&out, CKWString(u"timeline")), S_OK);
    // Camera splines count both as slices and as splines, and the 259 effect slices are the
    // scenes. With 10 camera splines the text would say 650 slices, 391 splines and 259 scenes.
    EXPECT_EQ(out.ToUtf8(), "Timeline stats:\nTotal slices: " + std::to_string(640 + camera) +
                                "\nSplines: " + std::to_string(381 + camera) + "\n - Camera: " +
                                std::to_string(camera) + "\nScenes: 259\nTimeline stats done");

    // Before any frame there is no average yet.
    EXPECT_EQ(demo->GetStats(&out, CKWString(u"volume")), S_OK);
    EXPECT_EQ(out.ToUtf8(), "Volume stats:\nPeak volume: 0.000000\nAverage volume: 0.000000\n");
    offline.RenderFrameAt(1.0, 0.0);
    offline.RenderFrameAt(2.0, 50.0);
    EXPECT_FLOAT_EQ(demo->m_totalTime, 50.0f);
    // The statistics answer through the console's "stat" command too.
    EXPECT_EQ(demo->RunCommand(CKWString(u"stat volume")), S_OK);
}

TEST_F(KVTDemoTest, InTheProductionTheInputIsLeftToTheWindow) {
    Make(false);
    // A return of 0 means the demo did not claim the input. The codes are Windows virtual keys: 27
    // is Escape and 0xDC the backslash key on a US keyboard.
    EXPECT_EQ(demo->OnKeyUp(27), 0);
    EXPECT_EQ(demo->OnKeyUp(0xDC), 0);
    EXPECT_EQ(demo->OnMouseDown(10, 10), 0);
    EXPECT_EQ(demo->m_leftButtonDown, 1);
    EXPECT_EQ(demo->OnMouseUp(10, 10), 0);
    EXPECT_EQ(demo->m_leftButtonDown, 0);
    const float before = demo->m_music->GetPosition();
    EXPECT_EQ(demo->OnMouseWheel(-120, 10, 10, 0), 0);
    EXPECT_FLOAT_EQ(demo->m_music->GetPosition(), before);
}

TEST_F(KVTDemoTest, InDevelopmentModeAWheelNotchSeeksOneSecondOutsideThePanel) {
    Make(true);
    demo->m_music->Seek(10.0f);
    EXPECT_EQ(demo->OnMouseWheel(-120, 10, 10, 0), 1);
    EXPECT_FLOAT_EQ(demo->m_music->GetPosition(), 9.0f);
    // The band lies along the bottom edge, from y = 360 - m_bandHeight down. A height below 350
    // puts y = 10 above it, where a notch seeks, while y = 359 falls inside, where the notch is
    // claimed but does not move the music.
    ASSERT_LT(demo->m_timeLine->m_bandHeight, static_cast<float>(kHeight - 10));
    EXPECT_EQ(demo->OnMouseWheel(-120, 10, kHeight - 1, 0), 1);
    EXPECT_FLOAT_EQ(demo->m_music->GetPosition(), 9.0f);
}

TEST_F(KVTDemoTest, InDevelopmentModeTheKeysDriveTheToolsAndThePlayMode) {
    Make(true);
    const bool console = demo->m_console->IsVisible();
    EXPECT_EQ(demo->OnKeyUp(0xDC), 0);
    EXPECT_NE(demo->m_console->IsVisible(), console);
    if (demo->m_console->IsVisible()) {
        demo->OnKeyUp(0xDC);
    }
    const bool view = demo->m_timeLine->IsVisible();
    EXPECT_EQ(demo->OnKeyUp(9), 0);
    EXPECT_NE(demo->m_timeLine->IsVisible(), view);
    EXPECT_EQ(demo->OnKeyUp('P'), 0);
    EXPECT_EQ(demo->m_playMode, CKDemo::PAUSE);
    EXPECT_TRUE(demo->m_music->IsPaused());
    EXPECT_EQ(demo->OnKeyUp('P'), 0);
    EXPECT_EQ(demo->m_playMode, CKDemo::PLAY);
    EXPECT_FALSE(demo->m_music->IsPaused());
    EXPECT_EQ(demo->OnKeyUp('E'), 0);
    EXPECT_EQ(demo->m_playMode, CKDemo::EDIT);
    // Escape is never claimed, so it always ends the run.
    EXPECT_EQ(demo->OnKeyUp(27), 0);
    // The statistics text is drawn in white in the top right corner, wholly inside the picture.
    // The opening's particles add up to white of their own, so they are left out.
    ASSERT_TRUE(demo->HideSceneObjects("particlesA"));
    EXPECT_EQ(offline.RenderFrameAt(3.0, 16.0), S_OK);
    Platform::Image image;
    ASSERT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
    const std::uint32_t margin = CKKVTDemo::kStatisticsMargin;
    int white = 0, elsewhere = 0;
    for (std::uint32_t y = 0; y < 120; ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            const bool lit = (image.GetPixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
            const bool corner = x >= static_cast<std::uint32_t>(kWidth / 2) &&
                                x < static_cast<std::uint32_t>(kWidth) - margin && y >= margin;
            (corner ? white : elsewhere) += lit;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(KVTDemoTest, TheStatisticsAreATableInsideThePicture) {
    Make(true);
    CKWString values[CKKVTDemo::kStatisticsLines];
    values[0].Format(u"%f", 27.873824);
    values[1].Format(u"%f", 1234.5);
    values[2].Format(u"%u", 4000000000u);
    values[3].Format(u"%f", 100000.25);
    const CKKVTDemo::sStatisticsLayout layout = demo->LayoutStatistics(values);
    const std::int32_t height = demo->StatisticsFontHeight();
    const std::int32_t labelWidth = GUITextWidth(demo->m_fontSet, height, u"avg", -1);
    std::int32_t previousY = 0;
    for (std::int32_t i = 0; i < CKKVTDemo::kStatisticsLines; ++i) {
        SCOPED_TRACE(i);
        const auto& line = layout.lines[i];
        const std::int32_t valueWidth =
            GUITextWidth(demo->m_fontSet, height, values[i].c_str(), values[i].GetLength());
        EXPECT_GE(line.labelX, CKKVTDemo::kStatisticsMargin);
        // The label stands clear of its number, and the number ends inside the picture.
        EXPECT_GE(line.valueX, line.labelX + labelWidth + CKKVTDemo::kStatisticsGap);
        EXPECT_LE(line.valueX + valueWidth, kWidth - CKKVTDemo::kStatisticsMargin);
        // One line under the other, each a whole line apart.
        EXPECT_GE(line.y, i == 0 ? CKKVTDemo::kStatisticsMargin : previousY + height);
        previousY = line.y;
    }
    EXPECT_GE(layout.bottom, previousY + height);
}

// The statistics sit on a dark plate, so that white text reads over a bright scene: under the
// plate, away from the text, the picture keeps 95/255 of itself.
TEST_F(KVTDemoTest, TheStatisticsSitOnADarkPlate) {
    Make(true);
    auto frame = [&](bool statistics) {
        demo->m_statisticsOverlay = statistics;
        EXPECT_EQ(offline.RenderFrameAt(3.0, 16.0), S_OK);
        Platform::Image image;
        EXPECT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
        return image;
    };
    const Platform::Image bare = frame(false);
    const Platform::Image plated = frame(true);
    // The plate's corner beside the window's right edge, above the first line of text.
    const std::uint32_t x = kWidth - 2, y = 1;
    // The picture there is bright enough for the plate to show.
    ASSERT_GT((bare.GetPixel(x, y) >> 8) & 0xFF, 60u);
    for (int shift : {0, 8, 16}) {
        const int under = static_cast<int>((bare.GetPixel(x, y) >> shift) & 0xFF);
        const int over = static_cast<int>((plated.GetPixel(x, y) >> shift) & 0xFF);
        EXPECT_NEAR(over, under * 95 / 255, 2) << shift;
    }
}

// Each number says what it counts.
TEST_F(KVTDemoTest, TheStatisticsCarryTheirUnits) {
    CKWString values[CKKVTDemo::kStatisticsLines];
    CKKVTDemo::FormatStatistics(59.5, 61.25, 1234u, 20.5, values);
    const char* expected[] = {"59.500000 fps", "61.250000 fps", "1234 frames", "20.500000 s"};
    for (std::int32_t i = 0; i < CKKVTDemo::kStatisticsLines; ++i)
        EXPECT_EQ(values[i].ToUtf8(), expected[i]);
}

} // namespace

namespace {

TEST_F(KVTDemoTest, ABeatPulsesFromJustBeforeItsTime) {
    Make(false);
    ASSERT_GT(demo->m_syncMaster->BeatCount(), 1);
    const float beat = demo->m_syncMaster->BeatTime(1);
    // The pulse looks 40 ms ahead over an 80 ms window: it rises just before the beat, falls
    // to half on it and is over 40 ms after it.
    offline.RenderFrameAt(beat - 0.03, 16.0);
    // Within the window the pulse is 1 - (t + 0.04 - beat) / 0.08. At 30 ms before the beat that
    // is 1 - 0.01 / 0.08 = 0.875, on it 1 - 0.04 / 0.08 = 0.5, and at 50 ms after it 0.09 lies
    // past the window, giving 0.
    EXPECT_NEAR(demo->m_pulse, 0.875f, 0.01f);
    offline.RenderFrameAt(beat, 16.0);
    EXPECT_NEAR(demo->m_pulse, 0.5f, 0.01f);
    offline.RenderFrameAt(beat + 0.05, 16.0);
    EXPECT_FLOAT_EQ(demo->m_pulse, 0.0f);
}

} // namespace

TEST_F(KVTDemoTest, TheTimelineViewSeesThePlayModeAndSeeksTheMusic) {
    Make(true);
    for (std::int32_t mode : {CKDemo::PLAY, CKDemo::PAUSE, CKDemo::EDIT}) {
        demo->m_playMode = mode;
        EXPECT_EQ(demo->m_timeLine->PlayMode(), mode);
    }
    // Page Down seeks the music to the next key of the shown camera splines through the demo.
    demo->m_playMode = CKDemo::PAUSE;
    demo->m_music->Seek(1.0f);
    // The key press goes to the view directly. The time of the next spline key is not known here,
    // so the checks ask just that the position left 1.0 and is above 0.
    demo->m_timeLine->OnKeyUp(CKFxTimeLine::kKeyPageDown);
    EXPECT_GT(demo->m_music->GetPosition(), 0.0f);
    EXPECT_NE(demo->m_music->GetPosition(), 1.0f);
}

// The scene objects let go of their device objects while the device is lost and make them again
// after the reset, so the production draws the same frame as before the loss.
TEST_F(KVTDemoTest, TheSceneDrawsTheSameFrameAfterADeviceReset) {
    Make(false);
    Platform::Device& device = *offline.window.device;
    auto frameAt = [&](double t) {
        EXPECT_EQ(offline.RenderFrameAt(t, 16.0), S_OK);
        Platform::Image image;
        EXPECT_EQ(device.ReadRenderTarget(nullptr, image), S_OK);
        return image;
    };
    const double t = 100.0; // the greeble towers under the letterbox
    frameAt(t);
    const Platform::Image before = frameAt(t);

    device.ForceDeviceLoss(1);
    while (device.TestCooperativeLevel() == Platform::DeviceResult::Lost) {
        demo->OnLostDevice();
    }
    ASSERT_EQ(device.Reset(offline.window.windowObject->m_presentParameters), S_OK);
    ASSERT_EQ(demo->OnResetDevice(offline.window.windowObject.get()), S_OK);
    frameAt(t);
    const Platform::Image after = frameAt(t);

    int differing = 0, lit = 0;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(kHeight); ++y) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(kWidth); ++x) {
            differing += before.GetPixel(x, y) != after.GetPixel(x, y);
            lit += (before.GetPixel(x, y) & 0x00FFFFFFu) != 0;
        }
    }
    EXPECT_GT(lit, kWidth * kHeight / 4);
    EXPECT_EQ(differing, 0);
}

// An author's round trip with the tools: a new spline set, keyed in EDIT from the camera at two
// times, saved, then loaded by a new run whose camera follows it.
TEST_F(KVTDemoTest, AnAuthorKeysACameraPathThatANewRunFollows) {
    Make(true);
    const std::string path = testing::TempDir() + "authored-path-test.dat";
    const CKWString file = CKWString::FromUtf8(path);
    for (const char16_t* line : {u"spline create set", u"timeline clear", u"timeline add set 5"}) {
        ASSERT_EQ(demo->RunCommand(CKWString(line)), S_OK) << Utf16ToUtf8(line);
    }
    demo->OnKeyUp(0x09); // Tab: the timeline view
    demo->OnKeyUp(0x45); // E: EDIT
    ASSERT_EQ(demo->m_playMode, CKDemo::EDIT);
    struct Key {
        double t;
        float x, y, z;
    };
    for (const Key& key : {Key{10.0, 1, 2, 3}, Key{20.0, 4, 5, 6}}) {
        offline.RenderFrameAt(key.t, 16.0); // the cursor arrives at the time
        demo->OnKeyUp(0x2D);                // Insert: keys at the cursor
        demo->m_sceneCamera->m_position = {key.x, key.y, key.z};
        offline.RenderFrameAt(key.t, 16.0); // the keys under the cursor follow the camera
    }
    ASSERT_EQ(demo->RunCommand(u"timeline save " + file), S_OK);

    sOfflineDemo next;
    ASSERT_EQ(next.Create(kWidth, kHeight, true), S_OK);
    ASSERT_EQ(next.demo->RunCommand(u"timeline load " + file), S_OK);
    auto positionAt = [&](double t) {
        for (int i = 0; i < 12; ++i) { // the splines' search catches up after a jump
            next.RenderFrameAt(t, 16.0);
        }
        return next.demo->m_sceneCamera->m_position;
    };
    for (const Key& key : {Key{10.0, 1, 2, 3}, Key{20.0, 4, 5, 6}}) {
        const auto p = positionAt(key.t);
        EXPECT_NEAR(p.x, key.x, 1e-3f) << key.t;
        EXPECT_NEAR(p.y, key.y, 1e-3f) << key.t;
        EXPECT_NEAR(p.z, key.z, 1e-3f) << key.t;
    }
    // Between its keys the camera runs along the spline from one pose to the other.
    const auto between = positionAt(15.0);
    EXPECT_GT(between.x, 1.0f);
    EXPECT_LT(between.x, 4.0f);
    EXPECT_GT(between.z, 3.0f);
    EXPECT_LT(between.z, 6.0f);
    std::remove(path.c_str());
}

namespace {

// A key as the window delivers it: its press, the characters it types, its release.
void Press(CKDemo* demo, int virtualKey, const std::u16string& typed = u"") {
    demo->OnKeyDown(virtualKey);
    for (char16_t c : typed)
        demo->OnChar(c);
    demo->OnKeyUp(virtualKey);
}

void Type(CKDemo* demo, const std::string& text) {
    for (char c : text)
        Press(demo, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, std::u16string(1, c));
}

TEST_F(KVTDemoTest, TheToggleKeysNeverTypeIntoTheInputLine) {
    Make(true);
    CKConsole* console = demo->m_console;
    // On a US layout the console key types a grave accent; open, close, open again.
    for (int i = 0; i < 3; ++i)
        Press(demo, 0xDC, u"`");
    ASSERT_TRUE(console->IsVisible());
    EXPECT_EQ(console->InputLine().ToUtf8(), "");
    // Tab shows the timeline view and types no tab.
    const bool view = demo->m_timeLine->IsVisible();
    Press(demo, 0x09, u"\t");
    EXPECT_NE(demo->m_timeLine->IsVisible(), view);
    EXPECT_EQ(console->InputLine().ToUtf8(), "");
    // A circumflex typed with another key is the author's.
    Press(demo, 0xA0);
    Press(demo, '6', u"^");
    EXPECT_EQ(console->InputLine().ToUtf8(), "^");
    Press(demo, 0x08, u"\b");
    // "time" and Enter answer with the music time.
    offline.RenderFrameAt(12.5, 16.0);
    Type(demo, "time");
    EXPECT_EQ(console->InputLine().ToUtf8(), "time");
    Press(demo, 0x0D, u"\r");
    ASSERT_GT(console->OutputLines().GetCount(), 0);
    const std::string reply =
        console->OutputLines()[console->OutputLines().GetCount() - 1].ToUtf8();
    EXPECT_EQ(reply, "12.5");
    // Backslash is the console key too on a US keyboard: it closes the console, typing nothing.
    Press(demo, 0xDC, u"\\");
    EXPECT_FALSE(console->IsVisible());
    Press(demo, 0xDC, u"\\");
    EXPECT_EQ(console->InputLine().ToUtf8(), "");
}

TEST_F(KVTDemoTest, OnAKeyInEditOnlyTheAuthorsChangesCountAsUnsaved) {
    Make(true);
    demo->OnKeyUp(0x09); // Tab: the timeline view
    offline.RenderFrameAt(1.0, 16.0);
    ASSERT_FALSE(demo->m_timeLine->cameraSplinesChanged());
    demo->OnKeyUp('E');
    demo->OnKeyUp(0x22); // Page Down: onto the next key, where the music stops on a sample
    const double onKey = demo->m_music->GetPosition();
    ASSERT_NEAR(onKey, demo->m_timeLine->GetCursorTime(), 1e-3);
    for (int frame = 0; frame < 30; ++frame)
        offline.RenderFrameAt(onKey, 16.0);
    EXPECT_FALSE(demo->m_timeLine->cameraSplinesChanged());
    // Flying the camera while on the key does change it.
    demo->m_keyState['W'] = 0x80;
    offline.RenderFrameAt(onKey, 100.0);
    offline.RenderFrameAt(onKey, 16.0);
    demo->m_keyState['W'] = 0;
    EXPECT_TRUE(demo->m_timeLine->cameraSplinesChanged());
}

// The window at the size it had before it took the back buffer's: pointer positions come in its
// pixels and are mapped through the letterboxed picture.
struct LetterboxedWindow : CKLoopPlatform {
    std::int32_t width = 1024, height = 768, bufferWidth = 0, bufferHeight = 0;
    int drags = 0;
    bool PollEvent(Platform::Event&) override { return false; }
    void PostQuit() override {}
    void Sleep(std::uint32_t) override {}
    KResult TestCooperativeLevel() override { return S_OK; }
    KResult ResetDevice() override { return S_OK; }
    void BeginWindowDrag() override { ++drags; }
    Platform::PresentArea Area() const {
        return Platform::FitBackBuffer(width, height, bufferWidth, bufferHeight);
    }
    void MapPointer(std::int32_t& x, std::int32_t& y) override {
        Platform::WindowToBackBuffer(Area(), bufferWidth, bufferHeight, x, y);
    }
    // Where a back-buffer point shows in the window.
    void ToWindow(float bx, float by, std::int32_t& x, std::int32_t& y) const {
        const Platform::PresentArea area = Area();
        x = static_cast<std::int32_t>(std::lround(area.x + bx * area.width / bufferWidth));
        y = static_cast<std::int32_t>(std::lround(area.y + by * area.height / bufferHeight));
    }
};

Platform::Event PointerEvent(Platform::EventType type, std::int32_t x, std::int32_t y) {
    Platform::Event event;
    event.type = type;
    event.button = Platform::MouseButton::Left;
    event.x = x;
    event.y = y;
    return event;
}

TEST(KVTDemoMouseTest, AKeyDrawnAtAnySizeIsPickedAndDraggedFromTheWindow) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(width);
        g_displaySettings = sCommandLine::DefaultSettings();
        sOfflineDemo offline;
        ASSERT_EQ(offline.Create(width, height, true), S_OK);
        CKKVTDemo* demo = offline.demo.get();
        CKFxTimeLine* view = demo->m_timeLine;
        demo->OnKeyUp(0x09); // Tab: the timeline view
        demo->OnKeyUp('E');
        offline.RenderFrameAt(30.0, 16.0);
        // A key well inside the band.
        std::int32_t picked = -1;
        for (std::int32_t p = 0; p < view->m_screenPoints.GetCount() && picked < 0; ++p) {
            const auto& point = view->m_screenPoints[p];
            if (point.x > 20 && point.x < width - 20 && point.y > height - 190 &&
                point.y < height - 30)
                picked = p;
        }
        ASSERT_GE(picked, 0);
        const CKFxTimeLine::sScreenPoint key = view->m_screenPoints[picked];
        LetterboxedWindow window;
        window.bufferWidth = width;
        window.bufferHeight = height;
        std::int32_t x, y;
        window.ToWindow(key.x, key.y, x, y);
        DispatchEvent(demo, PointerEvent(Platform::EventType::MouseDown, x, y), window);
        ASSERT_GE(view->m_selectedPoint, 0);
        const auto& selected = view->m_screenPoints[view->m_selectedPoint];
        EXPECT_LT(std::hypot(selected.x - key.x, selected.y - key.y), CKFxTimeLine::kPickRadius);
        EXPECT_EQ(window.drags, 0);
        // Dragged 30 window pixels up, the key's value follows the pointer in back-buffer pixels.
        const auto spline = static_cast<std::int32_t>(selected.splineIndex);
        const auto index = static_cast<std::int32_t>(selected.keyIndex);
        DispatchEvent(demo, PointerEvent(Platform::EventType::MouseMove, x, y - 30), window);
        std::int32_t bx = x, by = y - 30;
        window.MapPointer(bx, by);
        const float value = view->GetSplines()[spline].keyPoints[index].value;
        EXPECT_FLOAT_EQ(value, (static_cast<float>(by) - view->Mid()) / view->m_verticalScale);
        EXPECT_LT(by, key.y - 30.0f); // a window pixel is more than one of the back buffer's
        DispatchEvent(demo, PointerEvent(Platform::EventType::MouseUp, x, y - 30), window);
        EXPECT_EQ(view->m_selectedPoint, -1);
    }
    g_displaySettings = sCommandLine::DefaultSettings();
}

} // namespace
