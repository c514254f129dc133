#include "Application/CKProgram.h"

#include "Application/CKCommandLine.h"
#include "Application/CKKVTDemo.h"
#include "Application/CKMainLoop.h"
#include "Application/CKRenderWindow.h"
#include "Application/CKWindowLoopPlatform.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKTemporaryFile.h"
#include "Generic/CKWString.h"
#include "Generic/ProgramFolders.h"
#include "Offline/CKBenchmarkRun.h"
#include "Offline/CKCapturePieces.h"
#include "Offline/CKCaptureRun.h"
#include "Offline/CKContactSheet.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/RasteriserAddressSpace.h"
#include "Platform/GL/RasteriserCores.h"
#include "Platform/GL/RasteriserHeap.h"
#include "Platform/GL/RuntimeLibraries.h"
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/MessageBox.h"
#include "Platform/SDL/WaylandMessages.h"
#include "Platform/SDL/Window.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

namespace {

void ShowLogMessage(const char16_t* title, const char16_t* text) {
    Platform::ShowErrorMessage(CKWString(title).ToUtf8(), CKWString(text).ToUtf8());
}

// The first media failure of a run with a window: the run goes on, so say where the rest is.
void ShowFirstError(const char16_t* text) {
    const CKLogFile* log = CKLogFile::GetProcessLog();
    const std::string logName = log ? log->GetFileName().ToUtf8() : std::string("demo.log");
    Platform::ShowErrorMessage("kvt", CKWString(text).ToUtf8() +
                                          "\n\nThe production goes on without it; " + logName +
                                          " lists every failure.");
}

// 0 for a run that played (whatever ended it) or was cancelled in the launcher; 1 when the
// window it needs could not be made.
int RunWithWindow(const sCommandLine& commandLine, sRenderWindow& window) {
    if (commandLine.noLauncher) {
        g_displaySettings = commandLine.settings;
    }
    const KResult created = CreateRenderWindow(!commandLine.noLauncher, window);
    if (Failed(created)) {
        return created == E_ABORT ? 0 : 1;
    }
    // From here on the user watches the window, not the terminal or the log.
    if (CKLogFile* log = CKLogFile::GetProcessLog()) {
        log->SetFirstErrorHandler(&ShowFirstError);
    }
    // Switches given on the line add to what the dialog chose.
    g_displaySettings.mute |= commandLine.settings.mute;
    g_displaySettings.loop |= commandLine.settings.loop;

    CKKVTDemo* demo = new (std::nothrow) CKKVTDemo();
    g_demo = demo;
    if (!demo) {
        return 0;
    }
    demo->KeepDevelopmentMode(commandLine.development);
    g_demo->CreateServices();
    if (g_demo->Init(window.windowObject.get()) != S_OK) {
        return 0;
    }
    g_demo->CreateTimeline();
    // The authors point at keys and drag them; the production itself hides the pointer.
    window.window->SetCursorVisible(commandLine.development);

    Platform::EventPump pump;
    g_keyState = &pump.Keys();
    CKWindowLoopPlatform platform(window, pump);
    RunMainLoop(g_demo, platform);
    g_keyState = nullptr;
    return 0;
}

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Program", CKWString::FromUtf8(text));
}

// Under an address-space limit the rasteriser gets the threads that fit, or the run is refused
// before the driver would crash or hang on what it cannot reserve. False when refused.
bool FitRasteriser(const sCommandLine& commandLine) {
    // A window's size is known only once the launcher has been answered: the largest usual one.
    const std::uint64_t pixels = commandLine.sizeGiven
                                     ? static_cast<std::uint64_t>(commandLine.settings.width) *
                                           static_cast<std::uint64_t>(commandLine.settings.height)
                                     : 1920u * 1080u;
    const Platform::sRasteriserFit fit = Platform::FitRasteriserToAddressSpace(pixels);
    if (!fit.Fits()) {
        Fail(Platform::DescribeRasteriserFit(fit));
        return false;
    }
    if (fit.Limited()) {
        if (CKLogFile* log = CKLogFile::GetProcessLog()) {
            log->Write(CKWString::FromUtf8(Platform::DescribeRasteriserFit(fit)).c_str());
        }
    }
    return true;
}

// A benchmark on fewer cores keeps to them before the rasteriser counts its threads and starts
// the first of them. False when the run may not use that many.
bool KeepToCores(const sCommandLine& commandLine) {
    const int cores = commandLine.benchmarkCores;
    if (cores == 0 || Platform::KeepToCores(cores) == cores) {
        return true;
    }
    Fail("--cores " + std::to_string(cores) + ": this run may not use that many cores");
    return false;
}

// Which of the places the media can be in this run reads (MediaFolder).
void LogMediaFolder(CKLogFile* log) {
    if (log) {
        log->Write((u"Media folder: " + CKWString::FromUtf8(MediaFolder())).c_str());
    }
}

// libepoxy aborts the process when it cannot open a graphics library it was built to load, so
// the run looks for them before anything draws. Empty when every one it needs is there.
std::string MissingGraphicsLibrary(const sCommandLine& commandLine) {
    const bool window =
        commandLine.mode == sCommandLine::eMode::RUN ||
        (commandLine.mode == sCommandLine::eMode::BENCHMARK && commandLine.benchmarkOnWindow);
    return Platform::GraphicsLibraryProblem(window);
}

// The run the command line asked for, once the log is open; its exit status.
int RunMode(const sCommandLine& commandLine, sRenderWindow& window) {
    switch (commandLine.mode) {
        case sCommandLine::eMode::EXEC:
            return RunConsoleLines(commandLine.execLines);
        case sCommandLine::eMode::CAPTURE:
            return RunCapture(commandLine);
        case sCommandLine::eMode::JOIN:
            return RunJoin(commandLine);
        case sCommandLine::eMode::SCREENSHOT:
            return RunScreenshot(commandLine);
        case sCommandLine::eMode::CONTACT_SHEET:
            return RunContactSheet(commandLine);
        case sCommandLine::eMode::BENCHMARK:
            return RunBenchmark(commandLine);
        default:
            return RunWithWindow(commandLine, window);
    }
}

} // namespace

int RunKvt(int argc, const char* const* argv) {
    Platform::SetUpHeapForRasteriser();
    sCommandLine commandLine;
    std::string error;
    if (ParseCommandLine(argc, argv, commandLine, error) != 0) {
        std::fputs(CommandLineErrorText(error).c_str(), stderr);
        return 2;
    }
    if (commandLine.mode == sCommandLine::eMode::HELP) {
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    }
    if (commandLine.mode == sCommandLine::eMode::VERSION) {
        std::fputs(CommandLineVersion().c_str(), stdout);
        return 0;
    }

    // Only a run with a window has someone to close a box; a batch run (a capture, a farm's
    // slice) on a desktop would wait for nobody, so it says the same on standard error.
    CKLogFile::SetMessageBoxHandler(commandLine.mode == sCommandLine::eMode::RUN ? &ShowLogMessage
                                                                                 : nullptr);
    CKLogFile* log = new (std::nothrow) CKLogFile(u"demo.log");
    if (log) {
        log->Open();
    }
    CKLogFile::SetProcessLog(log);
    Platform::RouteWaylandMessagesToLog();
    LogMediaFolder(log);

    // Runs without a window have no one to close them tidily: a signal that ends one takes its
    // unfinished files with it. A capture answers the signals itself, a window run through SDL.
    if (commandLine.mode != sCommandLine::eMode::RUN &&
        commandLine.mode != sCommandLine::eMode::CAPTURE &&
        commandLine.mode != sCommandLine::eMode::JOIN) {
        CKTemporaryFile::RemoveOnEndingSignals();
    }
    int status = 1;
    // Lives until the end of the run: the demo's objects draw with its device to the last.
    sRenderWindow window;
    const std::string missingLibrary = MissingGraphicsLibrary(commandLine);
    if (!missingLibrary.empty()) {
        std::fputs(("kvt: " + missingLibrary + "\n").c_str(), stderr);
        if (log) {
            log->Write(CKWString::FromUtf8(missingLibrary).c_str());
        }
    } else if (KeepToCores(commandLine) && FitRasteriser(commandLine)) {
        try {
            status = RunMode(commandLine, window);
        } catch (const std::bad_alloc&) {
            // What could not be had is gone with the stack; what was written stays whole.
            const std::uint64_t limit = Platform::AddressSpaceLimit();
            Fail(limit == 0 ? std::string("out of memory")
                            : "out of memory under the address-space limit (ulimit -v) of " +
                                  std::to_string(limit / (1024 * 1024)) + " MB");
            status = 1;
        }
    }

    delete g_demo;
    g_demo = nullptr;
    if (log) {
        CKLogFile::SetProcessLog(nullptr);
        log->Close();
        delete log;
    }
    CKLogFile::SetMessageBoxHandler(nullptr);
    return status;
}
