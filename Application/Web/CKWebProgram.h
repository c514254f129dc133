#pragma once
// The program in a browser. The page hands it a command line made from its form or its address
// (the same options as the desktop's: a run with the canvas, --screenshot for the frame at a
// moment, --benchmark), and the browser calls it back once per frame; the run outlives main.
#include "Application/CKCommandLine.h"
#include "Application/CKRenderWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKCanvasLoopPlatform;
class CKKVTDemo;
class CKLogFile;
struct sOfflineDemo;
namespace Platform {
class EventPump;
}

class CKWebProgram {
public:
    CKWebProgram();
    ~CKWebProgram();
    CKWebProgram(const CKWebProgram&) = delete;
    CKWebProgram& operator=(const CKWebProgram&) = delete;

    // Starts what the line asks for. A run with the canvas goes on in the browser's frames after
    // this returns 0; the other runs are done when it returns, with their exit status.
    int Start(int argc, const char* const* argv);

    // Frames at moments (--screenshot runs): the frame at seconds, rendered as the desktop's
    // screenshot renders it, kept as a PNG. False, with the reason on the page and in the log,
    // when it cannot be made.
    bool RenderFrameAt(double seconds);
    const std::vector<std::uint8_t>& FramePng() const { return m_framePng; }

    // Of a run with the canvas: frames drawn and the music's position in seconds.
    std::uint64_t FramesDrawn() const { return m_framesDrawn; }
    double MusicSeconds() const;
    // Of a run with the canvas: where the pointer was last reported, in back-buffer pixels, and
    // the mouse buttons held (the key-state button flags); zeros before the run starts.
    void Pointer(std::int32_t& x, std::int32_t& y, std::uint16_t& buttons) const;

private:
    int StartPlayback();
    int StartFrames();
    int RunBenchmarkOnPage();
    static void Pass(void* self);
    void EndPlayback();
    void OpenLog();
    void CloseLog();

    sCommandLine m_commandLine;
    std::unique_ptr<CKLogFile> m_log;
    // A run with the canvas.
    sRenderWindow m_window;
    std::unique_ptr<CKKVTDemo> m_demo;
    std::unique_ptr<Platform::EventPump> m_pump;
    std::unique_ptr<CKCanvasLoopPlatform> m_loop;
    std::uint64_t m_framesDrawn = 0;
    // Frames at moments.
    std::unique_ptr<sOfflineDemo> m_frames;
    std::vector<std::uint8_t> m_framePng;
};
