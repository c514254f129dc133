#include "Offline/CKOfflineRun.h"

#include "Application/CKMainLoop.h"
#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKTemporaryFile.h"
#include "Generic/CKTimer.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKVideoStream.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/PngWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

constexpr std::int32_t kDefaultWidth = 1024;
constexpr std::int32_t kDefaultHeight = 768;

// The frame clock of an offline run: the run sets it before every frame, in nanoseconds. It
// starts above 0 because the timer takes a reading of 0 as "no frame yet".
std::int64_t g_offlineTicks = 1;
std::int64_t OfflineCounter() {
    return g_offlineTicks;
}

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"OfflineRun", CKWString::FromUtf8(text));
}

void PrintConsoleOutput(CKConsole* console) {
    if (!console) {
        return;
    }
    for (const CKWString& printed : console->OutputLines()) {
        const std::string text = printed.ToUtf8() + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    console->ClearOutputLines();
}

// The back buffer's alpha is whatever the blending left there; the screen never shows it, so the
// picture written is the opaque one the window presents.
KResult ReadFrame(Platform::Device& device, Platform::Image& image) {
    const KResult read = device.ReadRenderTarget(nullptr, image);
    if (Succeeded(read)) {
        std::vector<std::uint8_t>& pixels = image.GetPixels();
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = 0xFF;
        }
    }
    return read;
}

} // namespace

sOfflineDemo::sOfflineDemo() = default;

sOfflineDemo::~sOfflineDemo() {
    demo.reset();
    g_demo = nullptr;
    g_renderWindowHandle = nullptr;
}

KResult sOfflineDemo::Create(std::int32_t width, std::int32_t height, bool development) {
    const KResult made = CreateOfflineWindow(width, height, false, window);
    if (Failed(made)) {
        return made;
    }
    return CreateOnWindow(development);
}

KResult sOfflineDemo::CreateOnWindow(bool development) {
    demo = std::make_unique<CKKVTDemo>();
    g_demo = demo.get();
    demo->KeepDevelopmentMode(development);
    // Nobody edits by hand here; what console lines change is theirs to save.
    demo->SetAutosave(false);
    KResult result = demo->CreateServices();
    if (Failed(result)) {
        Fail("The demo's services could not be made.");
        return result;
    }
    // Frame intervals and music follow the run's steps instead of the wall clock.
    delete demo->m_timer;
    demo->m_timer = new CKTimer(&OfflineCounter, 1000000000);
    demo->m_music->SetClock(Platform::AudioClock::Deterministic);
    result = demo->Init(window.windowObject.get());
    if (Failed(result)) {
        Fail("The demo could not be set up.");
        return result;
    }
    demo->CreateTimeline();
    return S_OK;
}

KResult sOfflineDemo::RenderFrameAt(double seconds, double frameIntervalMs) {
    const KResult updated = UpdateAt(seconds, frameIntervalMs);
    demo->Render();
    return updated;
}

bool sOfflineDemo::HideSceneObjects(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!demo->HideSceneObjects(name)) {
            Fail("--hide: no scene object is called " + name);
            return false;
        }
    }
    return true;
}

KResult sOfflineDemo::UpdateAt(double seconds, double frameIntervalMs) {
    g_offlineTicks += static_cast<std::int64_t>(std::llround(frameIntervalMs * 1.0e6));
    const std::int64_t frame = std::llround(seconds * CKMusic::kSampleRate);
    demo->m_music->SeekFrames(std::min(frame, demo->m_music->GetLengthFrames()));
    return demo->Update();
}

std::int64_t FirstFrameOnGrid(double seconds, int fps) {
    constexpr double kAllowance = 1e-4;
    // Past a day of frames a time is no moment of the production.
    constexpr double kLatest = 86400.0;
    if (fps <= 0 || !(seconds > 0.0)) {
        return 0;
    }
    const double frame = std::ceil((std::min(seconds, kLatest) - kAllowance) * fps);
    return frame > 0.0 ? static_cast<std::int64_t>(frame) : 0;
}

std::int64_t CaptureFrameCount(double from, double to, int fps) {
    if (fps <= 0 || !(to > from)) {
        return 0;
    }
    return std::max<std::int64_t>(0, FirstFrameOnGrid(to, fps) - FirstFrameOnGrid(from, fps));
}

KResult LoadOfflineMusic(CKMusic& music) {
    music.SetClock(Platform::AudioClock::Deterministic);
    music.SetFallbackLength(CKKVTDemo::kFallbackMusicLength);
    const KResult opened = music.InitDevice(nullptr);
    if (Failed(opened)) {
        Fail("The music could not be set up.");
        return opened;
    }
    // A soundtrack that cannot be read is silence of the production's length, as in the demo.
    music.Load();
    return S_OK;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) {
        return {};
    }
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

bool WritePngInPlace(const Platform::Image& image, const std::string& path, std::string& error) {
    // The file is made first, so that a folder that takes no files is found before the work.
    CKTemporaryFile file;
    if (!file.Create(path, error)) {
        return false;
    }
    std::vector<std::uint8_t> png;
    if (!Platform::EncodePng(image.GetWidth(), image.GetHeight(), image.GetPixels().data(), png)) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    if (!WriteFully(file.Fd(), png.data(), png.size()) || !file.CloseFd()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return file.Commit(error);
}

int RunConsoleLines(const std::vector<std::string>& lines) {
    sOfflineDemo offline;
    if (Failed(offline.Create(kDefaultWidth, kDefaultHeight, false))) {
        return 1;
    }
    CKKVTDemo& demo = *offline.demo;
    auto run = [&](const std::string& line) {
        demo.RunCommand(CKWString::FromUtf8(line));
        // As in a frame of the demo, the music position is the time the next command sees.
        demo.m_timer->SetCurrentTime(demo.m_music->GetPosition());
        PrintConsoleOutput(demo.m_console);
    };
    // What the set-up's own lines printed is not the user's.
    if (demo.m_console) {
        demo.m_console->ClearOutputLines();
    }
    for (const std::string& line : lines) {
        if (line != "-") {
            run(line);
            continue;
        }
        std::string input;
        while (std::getline(std::cin, input)) {
            if (!input.empty() && input.back() == '\r') {
                input.pop_back();
            }
            run(input);
        }
    }
    return 0;
}

int RunScreenshot(const sCommandLine& commandLine) {
    const std::string problem = CheckPngDestination(commandLine.screenshotPath);
    if (!problem.empty()) {
        Fail(problem);
        return 1;
    }
    const std::int32_t width = commandLine.sizeGiven ? commandLine.settings.width : kDefaultWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kDefaultHeight;
    g_displaySettings = commandLine.settings;
    sOfflineDemo offline;
    if (Failed(offline.Create(width, height, false))) {
        return 1;
    }
    if (commandLine.at > offline.demo->m_music->GetLength()) {
        Fail("--at lies after the end of the music");
        return 1;
    }
    if (!offline.HideSceneObjects(commandLine.hidden)) {
        return 1;
    }
    offline.RenderFrameAt(commandLine.at, 0.0);
    Platform::Image image;
    if (Failed(ReadFrame(*offline.window.device, image))) {
        Fail("cannot read the frame at " + std::to_string(commandLine.at) + " s");
        return 1;
    }
    std::string error;
    if (!WritePngInPlace(image, commandLine.screenshotPath, error)) {
        Fail(error);
        return 1;
    }
    return 0;
}
