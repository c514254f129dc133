#include "Application/CKProgram.h"

#include "Application/CKCommandLine.h"
#include "Application/CKContactSheet.h"
#include "Application/CKKVTDemo.h"
#include "Application/CKMainLoop.h"
#include "Application/CKOfflineRun.h"
#include "Application/CKRenderWindow.h"
#include "Application/CKWindowLoopPlatform.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Generic/ProgramFolders.h"
#include "Platform/GL/Device.h"
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/MessageBox.h"
#include "Platform/SDL/Window.h"

#include <cstdio>
#include <new>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void ShowLogMessage(const char16_t* title, const char16_t* text) {
    Platform::ShowErrorMessage(CKWString(title).ToUtf8(), CKWString(text).ToUtf8());
}

void RunWithWindow(const sCommandLine& commandLine, sRenderWindow& window) {
    if (commandLine.noLauncher) {
        g_displaySettings = commandLine.settings;
    }
    if (Failed(CreateRenderWindow(!commandLine.noLauncher, window))) {
        return;
    }
    // Switches given on the line add to what the dialog chose.
    g_displaySettings.mute |= commandLine.settings.mute;
    g_displaySettings.loop |= commandLine.settings.loop;

    CKKVTDemo* demo = new (std::nothrow) CKKVTDemo();
    g_demo = demo;
    if (!demo) {
        return;
    }
    demo->KeepDevelopmentMode(commandLine.development);
    g_demo->CreateServices();
    if (g_demo->Init(window.windowObject.get()) != S_OK) {
        return;
    }
    g_demo->CreateTimeline();
    // The authors point at keys and drag them; the production itself hides the pointer.
    window.window->SetCursorVisible(commandLine.development);

    Platform::EventPump pump;
    g_keyState = &pump.Keys();
    CKWindowLoopPlatform platform(window, pump);
    RunMainLoop(g_demo, platform);
    g_keyState = nullptr;
}

// Which of the places the media can be in this run reads (MediaFolder).
void LogMediaFolder(CKLogFile* log) {
    if (log) {
        log->Write((u"Media folder: " + CKWString::FromUtf8(MediaFolder())).c_str());
    }
}

} // namespace

int RunKvt(int argc, const char* const* argv) {
#if defined(__GLIBC__)
    // Large blocks (the driver's buffers and render targets) from the system and back to it when
    // freed. glibc would otherwise raise this threshold at the first large free, which a device
    // loss makes by the tens of megabytes, and keep what every later reset frees in its heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
        case sCommandLine::eMode::SCREENSHOT:
            status = RunScreenshot(commandLine);
            break;
        case sCommandLine::eMode::CONTACT_SHEET:
            status = RunContactSheet(commandLine);
            break;
        default:
            RunWithWindow(commandLine, window);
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
