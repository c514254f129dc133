// Live reload on the headless device: a copy of the program's media in a folder of the test's own
// is rewritten while the demo runs, and the frames that follow show it.
#include "Application/CKLiveReload.h"
#include "Application/CKKVTDemo.h"
#include "Console/CKConsole.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/CKLogFile.h"
#include "Generic/ProgramFolders.h"
#include "Generic/Utf8.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kWidth = 192;
constexpr std::int32_t kHeight = 108;
constexpr double kTime = 20.0;

// A composite that paints every pixel one colour; `body` is the pixel shader's statement.
std::string Composite(const std::string& body) {
    return "texture g_txScene { MinFilter = Point; MagFilter = Point; };\n"
           "vertexshader QuadVS\n{%\nvoid main() { gl_Position = kvtClipFromPixels(kvtPosition); "
           "}\n"
           "%}\n"
           "pixelshader FlatPS\n{%\nvoid main()\n{\n    " +
           body +
           "\n}\n%}\n"
           "technique RenderNoLight\n{\n    pass P0\n    {\n        VertexShader = QuadVS;\n"
           "        PixelShader = FlatPS;\n        ZEnable = false;\n        ZWriteEnable = "
           "false;\n"
           "        AlphaBlendEnable = false;\n        CullMode = None;\n    }\n}\n";
}

// A blend effect file that paints every pixel with `colour`.
std::string Blend(const std::string& colour) {
    return "texture g_txSceneColor;\ntexture g_txSrcColor;\nfloat4 g_vBlendAmount = { 0, 0, 0, 0 "
           "};\n"
           "vertexshader QuadVS\n{%\nvoid main() { gl_Position = kvtClipFromPixels(kvtPosition); "
           "}\n"
           "%}\npixelshader BlendPS\n{%\nvoid main() { kvtColor = " +
           colour +
           "; }\n%}\n"
           "technique PostProcess\n<\n    int nRenderTarget = 0;\n    string Parameter0 = "
           "\"g_vBlendAmount\";\n    int Parameter0Size = 1;\n>\n{\n    pass P0\n    {\n"
           "        VertexShader = QuadVS;\n        PixelShader = BlendPS;\n    }\n}\n";
}

// How many open descriptors of this process are inotify instances.
int InotifyDescriptors() {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        count += !error && target.string().find("inotify") != std::string::npos;
    }
    return count;
}

struct LiveReloadTest : ::testing::Test {
    std::string media;
    std::string logPath;
    std::unique_ptr<CKLogFile> log;
    sOfflineDemo offline;
    CKKVTDemo* demo = nullptr;

    void SetUp() override {
        char pattern[] = "/tmp/kvt_reload_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        media = std::string(pattern) + "/";
        for (const char* folder : CKLiveReload::kFolders) {
            fs::copy(fs::path(KVT_OUTPUT_DIR) / folder, media + folder,
                     fs::copy_options::recursive);
        }
        UseMediaFolder(media);
        logPath = media + "reload.log";
        log = std::make_unique<CKLogFile>(Utf8ToUtf16(logPath).c_str());
        log->SetTimeStamps(false);
        log->Open();
        CKLogFile::SetProcessLog(log.get());
    }
    void TearDown() override {
        offline.demo.reset();
        CKLogFile::SetProcessLog(nullptr);
        log->Close();
        UseMediaFolder(KVT_OUTPUT_DIR);
        fs::remove_all(media);
    }

    void Make(bool development) {
        ASSERT_EQ(offline.Create(kWidth, kHeight, development), S_OK);
        demo = offline.demo.get();
        demo->m_console->ClearOutputLines();
        // The frames are checked whole: the statistics text stays off them (the console and the
        // timeline view start hidden).
        demo->m_statisticsOverlay = false;
    }
    void Write(const std::string& relative, const std::string& text) {
        // Two writes and a close, as an editor may save.
        std::ofstream out(media + relative, std::ios::binary | std::ios::trunc);
        out << text.substr(0, text.size() / 2);
        out.flush();
        out << text.substr(text.size() / 2);
    }
    void WritePicture(const std::string& relative, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        Platform::Image image(64, 64);
        for (std::size_t i = 0; i < image.GetPixels().size(); i += 4) {
            image.GetPixels()[i] = r;
            image.GetPixels()[i + 1] = g;
            image.GetPixels()[i + 2] = b;
            image.GetPixels()[i + 3] = 255;
        }
        ASSERT_EQ(image.WritePng(media + relative), S_OK);
    }
    Platform::Image Frame() {
        Platform::Image image;
        EXPECT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
        return image;
    }
    // Renders frames at the same music time until the watcher has handed out `files` more files
    // (or five seconds have passed); the frame that follows the last file is the one returned.
    Platform::Image FramesUntilTaken(std::uint32_t files = 1, double seconds = kTime) {
        const std::uint32_t target = demo->m_liveReload->ReloadCount() + files;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            offline.RenderFrameAt(seconds, 16.0);
            if (demo->m_liveReload->ReloadCount() >= target) {
                break;
            }
            ::usleep(5000);
        }
        return Frame();
    }
    std::string ConsoleText() const {
        std::string text;
        for (const CKWString& line : demo->m_console->OutputLines()) {
            text += line.ToUtf8() + "\n";
        }
        return text;
    }
    // The log is written through as it goes, so it can be read while it is open.
    std::string LogText() {
        std::ifstream in(logPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return Utf16ToUtf8(text);
    }
};

bool Flat(const Platform::Image& image, std::uint32_t rgb) {
    if (image.GetWidth() == 0) {
        return false;
    }
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            const std::uint32_t p = image.GetPixel(x, y) & 0xFFFFFFu;
            for (int shift : {0, 8, 16}) {
                const int have = static_cast<int>((p >> shift) & 0xFF);
                const int want = static_cast<int>((rgb >> shift) & 0xFF);
                if (std::abs(have - want) > 1) {
                    return false;
                }
            }
        }
    }
    return true;
}

TEST_F(LiveReloadTest, NothingIsWatchedWithoutDevelopmentMode) {
    const int before = InotifyDescriptors();
    Make(false);
    EXPECT_EQ(demo->m_liveReload, nullptr);
    EXPECT_EQ(InotifyDescriptors(), before);
    // The console's commands say why they do nothing.
    demo->RunCommand(CKWString(u"reload"));
    demo->RunCommand(CKWString(u"watch on"));
    EXPECT_EQ(InotifyDescriptors(), before);
    EXPECT_NE(ConsoleText().find("development mode only"), std::string::npos);
}

TEST_F(LiveReloadTest, DevelopmentModeWatchesOneDescriptorAndWatchOffStops) {
    const int before = InotifyDescriptors();
    Make(true);
    ASSERT_NE(demo->m_liveReload, nullptr);
    EXPECT_TRUE(demo->m_liveReload->IsWatching());
    EXPECT_EQ(InotifyDescriptors(), before + 1);
    demo->RunCommand(CKWString(u"watch off"));
    EXPECT_FALSE(demo->m_liveReload->IsWatching());
    EXPECT_EQ(InotifyDescriptors(), before);
    Write("shaders/fxPostProcessing.fx", Composite("kvtColor = vec4(1.0, 0.0, 0.0, 1.0);"));
    offline.RenderFrameAt(kTime, 16.0);
    ::usleep(100000);
    offline.RenderFrameAt(kTime, 16.0);
    EXPECT_EQ(demo->m_liveReload->ReloadCount(), 0u);
    // Asked for, the reload takes it anyway.
    demo->RunCommand(CKWString(u"reload"));
    offline.RenderFrameAt(kTime, 16.0);
    EXPECT_TRUE(Flat(Frame(), 0xFF0000));
    demo->RunCommand(CKWString(u"watch on"));
    EXPECT_TRUE(demo->m_liveReload->IsWatching());
}

// The composite and an effect of the glow list, each rewritten to paint one colour.
struct EffectCase {
    const char* file;
    const char* source;
};

TEST_F(LiveReloadTest, AnEffectFileRewrittenChangesTheNextFrame) {
    Make(true);
    offline.RenderFrameAt(kTime, 16.0);
    ASSERT_FALSE(Flat(Frame(), 0x4080BF));
    const std::string blend = Blend("vec4(0.0, 1.0, 0.0, 1.0)");
    const EffectCase cases[] = {
        {"shaders/fxPostProcessing.fx",
         "kvtColor = vec4(64.0 / 255.0, 128.0 / 255.0, 191.0 / 255.0, 1.0);"},
        {"shaders/postColorBlend.fx", nullptr},
    };
    const std::uint32_t colours[] = {0x4080BF, 0x00FF00};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].file);
        if (i == 1) {
            // The composite copies the chain's picture again.
            fs::copy_file(fs::path(KVT_OUTPUT_DIR) / "shaders/fxPostProcessing.fx",
                          media + "shaders/fxPostProcessing.fx",
                          fs::copy_options::overwrite_existing);
            FramesUntilTaken();
        }
        const Clock::time_point saved = Clock::now();
        Write(cases[i].file, cases[i].source ? Composite(cases[i].source) : blend);
        const Platform::Image frame = FramesUntilTaken();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - saved).count();
        std::printf("save to first frame showing it: %.1f ms\n", ms);
        EXPECT_TRUE(Flat(frame, colours[i]));
    }
}

TEST_F(LiveReloadTest, AnEffectFileThatFailedAtStartRunsItsListOnceMended) {
    // Broken before the demo starts: the glow's list is skipped and the scene shows without it.
    Write("shaders/postColorBlend.fx", Blend("undefinedThing"));
    Make(true);
    offline.RenderFrameAt(kTime, 16.0);
    ASSERT_FALSE(Flat(Frame(), 0x00FF00));
    Write("shaders/postColorBlend.fx", Blend("vec4(0.0, 1.0, 0.0, 1.0)"));
    EXPECT_TRUE(Flat(FramesUntilTaken(), 0x00FF00));
    EXPECT_NE(ConsoleText().find("Reloaded"), std::string::npos) << ConsoleText();
}

TEST_F(LiveReloadTest, ABrokenRewriteKeepsTheOldPictureAndShowsTheErrorLine) {
    Make(true);
    Write("shaders/fxPostProcessing.fx", Composite("kvtColor = vec4(1.0, 0.0, 1.0, 1.0);"));
    ASSERT_TRUE(Flat(FramesUntilTaken(), 0xFF00FF));
    // Line 10 of the file holds the statement.
    Write("shaders/fxPostProcessing.fx", Composite("kvtColor = undefinedThing;"));
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (ConsoleText().find("error") == std::string::npos && Clock::now() < end) {
        offline.RenderFrameAt(kTime, 16.0);
        ::usleep(5000);
    }
    offline.RenderFrameAt(kTime, 16.0);
    EXPECT_TRUE(Flat(Frame(), 0xFF00FF));
    const std::string console = ConsoleText();
    EXPECT_NE(console.find("the old effect stays"), std::string::npos) << console;
    EXPECT_NE(console.find("fxPostProcessing.fx(10): error:"), std::string::npos) << console;
    const std::string logged = LogText();
    const std::size_t first = logged.find("fxPostProcessing.fx(10): error:");
    ASSERT_NE(first, std::string::npos) << logged;
    EXPECT_EQ(logged.find("fxPostProcessing.fx(10): error:", first + 1), std::string::npos);
}

std::vector<std::string> g_boxes;

// The first-error box of a windowed run is for broken media at start: an author's broken save is
// answered in the console and the log, and the box stays for what the run may still meet.
TEST_F(LiveReloadTest, ABrokenSaveOpensNoBoxAndLeavesTheBoxForLater) {
    Make(true);
    g_boxes.clear();
    log->SetFirstErrorHandler([](const char16_t* text) { g_boxes.push_back(Utf16ToUtf8(text)); });
    Write("shaders/postColorBlend.fx", Blend("undefinedThing"));
    Write("images/city.png", "not a picture at all");
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while ((ConsoleText().find("old effect stays") == std::string::npos ||
            ConsoleText().find("old picture stays") == std::string::npos) &&
           Clock::now() < end) {
        offline.RenderFrameAt(kTime, 16.0);
        ::usleep(5000);
    }
    demo->RunCommand(CKWString(u"reload"));
    EXPECT_NE(ConsoleText().find("old effect stays"), std::string::npos) << ConsoleText();
    EXPECT_NE(LogText().find("postColorBlend.fx("), std::string::npos) << LogText();
    EXPECT_EQ(g_boxes, std::vector<std::string>{});
    KVT_LOG_ERROR(u"LiveReloadTest", u"a failure outside live reload");
    EXPECT_EQ(g_boxes, std::vector<std::string>{"a failure outside live reload"});
}

TEST_F(LiveReloadTest, APictureRewrittenChangesAnOverlaysPixels) {
    Make(true);
    CKFxOverlay& overlay = *demo->m_cityOverlay;
    Platform::Device& device = *offline.window.device;
    CKD3DWindow* window = offline.window.windowObject.get();
    // The overlay alone at full strength over black, read from the scene target it draws into.
    auto drawOverlay = [&] {
        window->m_postProcessing->BindSceneTargets(window);
        device.Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                     0xFF000000u, 1.0f, 0);
        overlay.m_alpha = 255;
        device.BeginScene();
        overlay.Render(window);
        device.EndScene();
        Platform::Image image;
        EXPECT_EQ(device.ReadRenderTarget(
                      window->m_postProcessing->m_renderTargetTable[0].renderSurfaces[0], image),
                  S_OK);
        return image;
    };
    const struct {
        std::uint8_t r, g, b;
        std::uint32_t rgb;
    } pictures[] = {{200, 40, 10, 0xC8280A}, {10, 90, 250, 0x0A5AFA}};
    for (const auto& picture : pictures) {
        WritePicture("images/city.png", picture.r, picture.g, picture.b);
        FramesUntilTaken();
        EXPECT_TRUE(Flat(drawOverlay(), picture.rgb));
    }
    // A file that is no picture keeps the last one, and the console says why.
    Write("images/city.png", "not a picture at all");
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (ConsoleText().find("old picture stays") == std::string::npos && Clock::now() < end) {
        offline.RenderFrameAt(kTime, 16.0);
        ::usleep(5000);
    }
    EXPECT_NE(ConsoleText().find("images/city.png (not a picture"), std::string::npos)
        << ConsoleText();
    EXPECT_TRUE(Flat(drawOverlay(), 0x0A5AFA));
}

void WriteFlatCamera(const std::string& path, const float (&values)[6]);

// "reload" names what it took, and only what changed since it was loaded: a camera path with
// unsaved edits is not said to have changed on disk when it has not.
TEST_F(LiveReloadTest, ReloadReportsOnlyTheFilesThatChanged) {
    Make(true);
    demo->RunCommand(CKWString(u"watch off"));
    auto* spline = static_cast<CKTimeLineSlice<float>*>(
        demo->m_sliceList->SliceAt(demo->m_sliceList->SliceCount() - 1));
    spline->m_segments[0].k0 += 1.0f;
    ASSERT_TRUE(demo->m_timeLine->cameraSplinesChanged());
    demo->m_console->ClearOutputLines();
    demo->RunCommand(CKWString(u"reload"));
    EXPECT_EQ(ConsoleText(), "-- Reload done: no file had changed.\n");
    WritePicture("images/city.png", 10, 90, 250);
    Write("shaders/fxPostProcessing.fx", Composite("kvtColor = vec4(1.0, 0.0, 0.0, 1.0);"));
    demo->m_console->ClearOutputLines();
    demo->RunCommand(CKWString(u"reload"));
    EXPECT_EQ(ConsoleText(), "-- Reloaded shaders/fxPostProcessing.fx.\n"
                             "-- Reloaded images/city.png.\n"
                             "-- Reload done: 2 changed files taken.\n");
    demo->m_console->ClearOutputLines();
    demo->RunCommand(CKWString(u"reload"));
    EXPECT_EQ(ConsoleText(), "-- Reload done: no file had changed.\n");
    // A camera path that changed while the edits stand is still to be taken, reload after reload.
    const float values[6] = {0, 0, 0, 1.0f, 2.0f, 3.0f};
    WriteFlatCamera(media + "data/camera.dat", values);
    for (int reload = 0; reload < 2; ++reload) {
        demo->m_console->ClearOutputLines();
        demo->RunCommand(CKWString(u"reload"));
        EXPECT_NE(ConsoleText().find("data/camera.dat changed on disk"), std::string::npos)
            << ConsoleText();
    }
}

// A path file: the point count, then x and y of each point, 16 bits each, low byte first.
std::string PathFile(const std::vector<std::pair<std::int16_t, std::int16_t>>& points) {
    std::string bytes;
    auto put = [&](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    put(static_cast<std::uint16_t>(points.size()));
    for (const auto& [x, y] : points) {
        put(static_cast<std::uint16_t>(x));
        put(static_cast<std::uint16_t>(y));
    }
    return bytes;
}

TEST_F(LiveReloadTest, ATagRewrittenIsPaintedByTheSamePainterFromWhereItWas) {
    Make(true);
    // The title tag is being painted at 40 s.
    constexpr double kPainting = 40.0;
    offline.RenderFrameAt(kPainting, 16.0);
    CKFxGraffiti* painter = demo->m_titleTag.get();
    const float progress = painter->m_progress;
    ASSERT_GT(progress, 0.0f);
    ASSERT_LT(progress, 1.0f);
    Write("tags/kvt_demo2.bin", PathFile({{400, 100}, {450, 180}, {500, 120}, {560, 200}}));
    FramesUntilTaken(1, kPainting);
    EXPECT_EQ(demo->m_titleTag.get(), painter);
    EXPECT_EQ(painter->m_pointCount, 4);
    EXPECT_FLOAT_EQ(painter->m_progress, progress);
    EXPECT_EQ(painter->VisiblePrimitiveCount(),
              static_cast<std::int32_t>(progress * static_cast<float>(painter->m_primitiveCount)));
    // Cut inside its points: the four points stay and the console says why.
    Write("tags/kvt_demo2.bin", PathFile({{1, 2}, {3, 4}, {5, 6}}).substr(0, 9));
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (ConsoleText().find("old tag stays") == std::string::npos && Clock::now() < end) {
        offline.RenderFrameAt(kPainting, 16.0);
        ::usleep(5000);
    }
    EXPECT_NE(ConsoleText().find("tags/kvt_demo2.bin (not a whole tag"), std::string::npos)
        << ConsoleText();
    EXPECT_EQ(painter->m_pointCount, 4);
}

// An effect whose parameter grows from one vector to an array: the list's instance gets an array
// of the new size, so that nothing reads past what it holds.
TEST_F(LiveReloadTest, AParameterThatChangesSizeGetsInstancesOfItsNewSize) {
    Make(true);
    const std::string grown =
        "texture g_txSceneColor;\ntexture g_txSrcColor;\nfloat g_afBlend[6];\n"
        "vertexshader QuadVS\n{%\nvoid main() { gl_Position = kvtClipFromPixels(kvtPosition); }\n"
        "%}\npixelshader BlendPS\n{%\nvoid main() { kvtColor = vec4(g_afBlend[5] / 5.0, 0.0, "
        "0.0, 1.0); }\n%}\ntechnique PostProcess\n<\n    int nRenderTarget = 0;\n    string "
        "Parameter0 = \"g_afBlend\";\n    int Parameter0Size = 6;\n>\n{\n    pass P0\n    {\n"
        "        VertexShader = QuadVS;\n        PixelShader = BlendPS;\n    }\n}\n";
    Write("shaders/postColorBlend.fx", grown);
    // Instances start an array with 0, 1, 2, ...: the last of six is 5, so the picture is red.
    EXPECT_TRUE(Flat(FramesUntilTaken(), 0xFF0000));
    KPostProcessing::sPostProcessInstance* instance =
        offline.window.windowObject->m_postProcessing->GetInstance(demo->m_effectListIndex,
                                                                   demo->m_levelEffectPosition);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->parameterArrays[0], nullptr);
    EXPECT_EQ(instance->parameterArrays[0][5], 5.0f);
}

// A camera file whose six splines hold one value each from 0 s to the end.
void WriteFlatCamera(const std::string& path, const float (&values)[6]) {
    std::vector<sCameraSplineRecord> records;
    for (int k = 0; k < 6; ++k) {
        sCameraSplineRecord record{};
        record.kindFlags = kCameraSplineKinds[k].kindFlags;
        record.mode = kSliceModeCatmullRom;
        record.endTime = 300.0f;
        record.enabled = true;
        record.splineSet = 0;
        record.segments.push_back({0.0f, 300.0f, values[k], values[k]});
        records.push_back(record);
    }
    sSliceList list;
    replaceCameraSplines(&list, records, {});
    ASSERT_EQ(saveCameraSplines(&list, CKWString::FromUtf8(path)), S_OK);
}

TEST_F(LiveReloadTest, ACameraFileRewrittenMovesTheCameraAtTheCurrentTime) {
    Make(true);
    const float values[6] = {0.1f, 0.2f, 0.3f, 1.5f, -2.5f, 4.0f};
    // rx, ry, rz, x, y, z in the order of the kinds.
    WriteFlatCamera(media + "data/camera.dat", values);
    FramesUntilTaken();
    const CKCamera& camera = *demo->m_sceneCamera;
    EXPECT_FLOAT_EQ(camera.m_rotation.x, 0.1f);
    EXPECT_FLOAT_EQ(camera.m_rotation.y, 0.2f);
    EXPECT_FLOAT_EQ(camera.m_rotation.z, 0.3f);
    EXPECT_FLOAT_EQ(camera.m_position.x, 1.5f);
    EXPECT_FLOAT_EQ(camera.m_position.y, -2.5f);
    EXPECT_FLOAT_EQ(camera.m_position.z, 4.0f);
    EXPECT_FALSE(demo->m_timeLine->cameraSplinesChanged());
}

TEST_F(LiveReloadTest, UnsavedCameraEditsAreNotOverwritten) {
    Make(true);
    CKFxTimeLine& timeline = *demo->m_timeLine;
    ASSERT_FALSE(timeline.cameraSplinesChanged());
    // An edit: the camera's x spline starts elsewhere.
    CKTimeLineSliceBase* edited = nullptr;
    for (std::int32_t i = 0; i < demo->m_sliceList->SliceCount() && !edited; ++i) {
        CKTimeLineSliceBase* slice = demo->m_sliceList->SliceAt(i);
        if (slice->IsCameraSpline() && (slice->m_kindFlags & kSplinePositionX)) {
            edited = slice;
        }
    }
    ASSERT_NE(edited, nullptr);
    auto* spline = static_cast<CKTimeLineSlice<float>*>(edited);
    spline->m_segments[0].k0 += 7.0f;
    const float keptValue = spline->m_segments[0].k0;
    ASSERT_TRUE(timeline.cameraSplinesChanged());
    const std::vector<std::uint8_t> edits = encodeCameraSplines(demo->m_sliceList);

    const float values[6] = {0, 0, 0, 9.0f, 9.0f, 9.0f};
    WriteFlatCamera(media + "data/camera.dat", values);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (ConsoleText().find("not saved") == std::string::npos && Clock::now() < end) {
        offline.RenderFrameAt(kTime, 16.0);
        ::usleep(5000);
    }
    EXPECT_NE(ConsoleText().find("edits are kept"), std::string::npos) << ConsoleText();
    EXPECT_EQ(encodeCameraSplines(demo->m_sliceList), edits);
    EXPECT_FLOAT_EQ(spline->m_segments[0].k0, keptValue);
    // Nor does a reload asked for by hand.
    demo->RunCommand(CKWString(u"reload"));
    EXPECT_EQ(encodeCameraSplines(demo->m_sliceList), edits);
    // Saved, the edits leave nothing for the end of the run to keep.
    ASSERT_EQ(timeline.saveCameraSplines(CKWString::FromUtf8(media + "data/camera.dat")), S_OK);
}

} // namespace
