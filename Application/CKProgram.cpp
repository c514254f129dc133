#include "Application/CKProgram.h"

#include "Application/CKCommandLine.h"
#include "Application/CKKVTDemo.h"
#include "Application/CKMainLoop.h"
#include "Application/CKRenderWindow.h"
#include "Application/CKWindowLoopPlatform.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Generic/ProgramFolders.h"
#include "Offline/CKBenchmarkRun.h"
#include "Offline/CKCapturePieces.h"
#include "Offline/CKCaptureRun.h"
#include "Offline/CKContactSheet.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/RasteriserHeap.h"
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/MessageBox.h"
#include "Platform/SDL/Window.h"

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

// Which of the places the media can be in this run reads (MediaFolder).
void LogMediaFolder(CKLogFile* log) {
    if (log) {
        log->Write((u"Media folder: " + CKWString::FromUtf8(MediaFolder())).c_str());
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

    CKLogFile::SetMessageBoxHandler(&ShowLogMessage);
    CKLogFile* log = new (std::nothrow) CKLogFile(u"demo.log");
    if (log) {
        log->Open();
    }
    CKLogFile::SetProcessLog(log);
    LogMediaFolder(log);

    int status = 0;
    // Lives until the end of the run: the demo's objects draw with its device to the last.
    sRenderWindow window;
    switch (commandLine.mode) {
        case sCommandLine::eMode::EXEC:
            status = RunConsoleLines(commandLine.execLines);
            break;
        case sCommandLine::eMode::CAPTURE:
            status = RunCapture(commandLine);
            break;
        case sCommandLine::eMode::JOIN:
            status = RunJoin(commandLine);
            break;
        case sCommandLine::eMode::SCREENSHOT:
            status = RunScreenshot(commandLine);
            break;
        case sCommandLine::eMode::CONTACT_SHEET:
            status = RunContactSheet(commandLine);
            break;
        case sCommandLine::eMode::BENCHMARK:
            status = RunBenchmark(commandLine);
            break;
        default:
            status = RunWithWindow(commandLine, window);
            break;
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
