/*
 * Parses a command line and runs playback, single frames or a benchmark inside a browser page.
 * Playback builds the window, demo, event pump and loop in that order, then hands Pass to the
 * browser; each call runs one loop pass until the loop ends and EndPlayback takes everything down.
 * A frame run keeps its offline demo alive between calls, so the page can ask for further moments.
 * The page follows progress through signals such as "playing", "frame-done" and "failed".
 */
#include "Application/Web/CKWebProgram.h"

#include "Application/CKKVTDemo.h"
#include "Application/CKMainLoop.h"
#include "Application/CKMusic.h"
#include "Application/Web/CKCanvasLoopPlatform.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Offline/CKBenchmarkRun.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/PngWriter.h"
#include "Platform/Web/EventPump.h"
#include "Platform/Web/Page.h"
#include "Platform/Web/Window.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr std::int32_t kDefaultFrameWidth = 1024;
constexpr std::int32_t kDefaultFrameHeight = 768;

void EchoLogLine(const char16_t* line) {
    Platform::WriteToConsole(CKWString(line).ToUtf8(), false);
}

// The first media failure of a run with the canvas: the run goes on, so say where the rest is.
void ShowFirstError(const char16_t* text) {
    Platform::ShowPageMessage("kvt", CKWString(text).ToUtf8() +
                                         "\n\nThe production goes on without it; the log (below) "
                                         "lists every failure.");
}

void ShowLogMessage(const char16_t* title, const char16_t* text) {
    Platform::ShowPageMessage(CKWString(title).ToUtf8(), CKWString(text).ToUtf8());
}

// "40 s", "1.5 s": as the moment was given.
std::string SecondsText(double seconds) {
    // The stream's default format keeps six significant digits and drops trailing zeros: 40.0
    // gives "40 s" and 123.4567 gives "123.457 s".
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

// Only reports: callers still have to clean up and return their own status.
void Fail(const std::string& text) {
    Platform::ShowPageMessage("kvt", text);
    KVT_LOG_ERROR(u"WebProgram", CKWString::FromUtf8(text));
    Platform::SignalPage("failed", text);
}

} // namespace

CKWebProgram::CKWebProgram() = default;

CKWebProgram::~CKWebProgram() {
    // The offline demo goes first, while the log is still open; EndPlayback closes the log as its
    // last step.
    m_frames.reset();
    EndPlayback();
}

// The handlers are installed before Open, so they are in place for anything Open itself reports.
void CKWebProgram::OpenLog() {
    CKLogFile::SetMessageBoxHandler(&ShowLogMessage);
    m_log = std::make_unique<CKLogFile>(u"demo.log");
    m_log->SetEchoHandler(&EchoLogLine);
    m_log->Open();
    CKLogFile::SetProcessLog(m_log.get());
}

// A repeated call does nothing, which the destructor needs when a finished run has closed the log
// already. The process-wide pointer is cleared before the log object dies, so it never dangles.
void CKWebProgram::CloseLog() {
    if (!m_log) {
        return;
    }
    CKLogFile::SetProcessLog(nullptr);
    m_log->Close();
    m_log.reset();
    CKLogFile::SetMessageBoxHandler(nullptr);
}

int CKWebProgram::Start(int argc, const char* const* argv) {
    std::string error;
    // No log is open yet, so a bad line is reported on stderr and to the page only.
    if (ParseCommandLine(argc, argv, m_commandLine, error) != 0) {
        const std::string text = CommandLineErrorText(error);
        std::fputs(text.c_str(), stderr);
        Platform::SignalPage("failed", text);
        return 2;
    }
    switch (m_commandLine.mode) {
        case sCommandLine::eMode::HELP:
            std::fputs(CommandLineUsage(), stdout);
            return 0;
        case sCommandLine::eMode::VERSION:
            std::fputs(CommandLineVersion().c_str(), stdout);
            return 0;
        case sCommandLine::eMode::RUN:
            OpenLog();
            return StartPlayback();
        case sCommandLine::eMode::SCREENSHOT:
            OpenLog();
            return StartFrames();
        case sCommandLine::eMode::BENCHMARK:
            OpenLog();
            return RunBenchmarkOnPage();
        default:
            OpenLog();
            Fail("A page runs the production, its frames at moments or its benchmark; the other "
                 "runs are the desktop program's.");
            return 2;
    }
}

int CKWebProgram::StartPlayback() {
    // CreateRenderWindow takes its size and settings from this global, so it has to be filled
    // first.
    g_displaySettings = m_commandLine.settings;
    if (Failed(CreateRenderWindow(false, m_window))) {
        Platform::SignalPage("failed", "no render window");
        return 1;
    }
    // Installed only once the window exists, because its message promises that the production goes
    // on; without a window the run has already stopped.
    m_log->SetFirstErrorHandler(&ShowFirstError);
    m_demo = std::make_unique<CKKVTDemo>();
    g_demo = m_demo.get();
    m_demo->KeepDevelopmentMode(m_commandLine.development);
    m_demo->CreateServices();
    // Stricter than Failed(): a success code other than S_OK also ends the run here.
    if (m_demo->Init(m_window.windowObject.get()) != S_OK) {
        Fail("The demo could not be set up.");
        EndPlayback();
        return 1;
    }
    m_demo->CreateTimeline();
    m_window.window->SetCursorVisible(m_commandLine.development);
    m_pump = std::make_unique<Platform::EventPump>();
    // This points into the pump, so EndPlayback clears it before the pump is destroyed.
    g_keyState = &m_pump->Keys();
    m_loop = std::make_unique<CKCanvasLoopPlatform>(m_window, *m_pump);
    Platform::SignalPage("playing", "");
    // The browser keeps this pointer after Start has returned, so the program must stay at its
    // address until StopBrowserFrames.
    Platform::RunEveryBrowserFrame(&CKWebProgram::Pass, this);
    return 0;
}

// Static, so that it can serve as a plain callback with the program as its argument. A pass that
// returns false tears the playback down from within the callback and is not counted as a frame.
void CKWebProgram::Pass(void* self) {
    CKWebProgram& program = *static_cast<CKWebProgram*>(self);
    if (!RunMainLoopPass(program.m_demo.get(), *program.m_loop)) {
        program.EndPlayback();
        Platform::SignalPage("ended", "");
        return;
    }
    if (++program.m_framesDrawn == 1) {
        Platform::SignalPage("first-frame", "");
    }
}

// Also runs after a failed Init and again from the destructor, so each step tolerates what was
// never made or is already gone. The loop refers to the pump and the window and therefore goes
// first; the demo goes before the device, and the window object before the device it refers to.
// The log closes last, so the teardown can still write to it.
void CKWebProgram::EndPlayback() {
    if (m_loop) {
        Platform::StopBrowserFrames();
    }
    g_keyState = nullptr;
    m_loop.reset();
    m_pump.reset();
    m_demo.reset();
    g_demo = nullptr;
    m_window.windowObject.reset();
    m_window.device.reset();
    m_window.window.reset();
    CloseLog();
}

// Falls back to zero once the run has ended, because EndPlayback drops the demo.
double CKWebProgram::MusicSeconds() const {
    return m_demo && m_demo->m_music ? m_demo->m_music->GetPosition() : 0.0;
}

void CKWebProgram::Pointer(std::int32_t& x, std::int32_t& y, std::uint16_t& buttons) const {
    const Platform::EventPump::PointerState state =
        m_pump ? m_pump->Pointer() : Platform::EventPump::PointerState{};
    x = state.x;
    y = state.y;
    buttons = state.buttons;
}

// Without a given size the frame is 1024 by 768. That default goes to the offline demo alone;
// g_displaySettings keeps the command line's own values.
int CKWebProgram::StartFrames() {
    const std::int32_t width =
        m_commandLine.sizeGiven ? m_commandLine.settings.width : kDefaultFrameWidth;
    const std::int32_t height =
        m_commandLine.sizeGiven ? m_commandLine.settings.height : kDefaultFrameHeight;
    g_displaySettings = m_commandLine.settings;
    m_frames = std::make_unique<sOfflineDemo>();
    if (Failed(m_frames->Create(width, height, false)) ||
        !m_frames->HideSceneObjects(m_commandLine.hidden)) {
        // With the demo dropped, later RenderFrameAt calls are refused instead of using one that
        // is only partly set up.
        m_frames.reset();
        Fail("The frames cannot be rendered here (see the log).");
        return 1;
    }
    return RenderFrameAt(m_commandLine.at) ? 0 : 1;
}

bool CKWebProgram::RenderFrameAt(double seconds) {
    if (!m_frames) {
        Fail("This page renders no frames at moments (open it with ?t=SECONDS).");
        return false;
    }
    // Written as a negated comparison so that NaN is refused along with negative moments. The end
    // is included: with 200 s of music, 200 passes and 200.5 does not.
    if (!(seconds >= 0.0) || seconds > m_frames->demo->m_music->GetLength()) {
        Fail("The moment " + SecondsText(seconds) + " lies outside the music.");
        return false;
    }
    m_frames->RenderFrameAt(seconds, 0.0);
    Platform::Image image;
    Platform::Device& device = *m_frames->window.device;
    if (Failed(device.ReadRenderTarget(nullptr, image))) {
        Fail("The frame at " + SecondsText(seconds) + " cannot be read.");
        return false;
    }
    // The screen never shows the back buffer's alpha; the picture is the opaque one presented,
    // as the desktop's screenshot writes it.
    std::vector<std::uint8_t>& pixels = image.GetPixels();
    // Each pixel is four bytes with alpha last, so bytes 3, 7, 11 and so on are set.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 0xFF;
    }
    // Pointers obtained from FramePng before this call become stale here. A moment refused earlier
    // in this function leaves the previous picture in place.
    m_framePng.clear();
    if (!Platform::EncodePng(image.GetWidth(), image.GetHeight(), pixels.data(), m_framePng)) {
        Fail("The frame at " + SecondsText(seconds) + " cannot be encoded.");
        return false;
    }
    Platform::SignalPage("frame-done", SecondsText(seconds));
    return true;
}

int CKWebProgram::RunBenchmarkOnPage() {
    // The benchmark takes the browser's thread for its whole length; the page waits for it.
    const int status = RunBenchmark(m_commandLine);
    // Closed before the signal, so the log is finished when the page hears of the result.
    CloseLog();
    Platform::SignalPage("benchmark-done", std::to_string(status));
    return status;
}
