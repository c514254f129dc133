#pragma once
// Runs of the production without a window, on the offscreen device with the music on a clock
// that moves only as the run steps it: console lines and one screenshot here; the capture
// (CKCaptureRun) and the contact sheet (CKContactSheet) run on the same set-up.
#include "Application/CKCommandLine.h"
#include "Application/CKKVTDemo.h"
#include "Application/CKRenderWindow.h"
#include "Platform/GL/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The demo set up as a run with a window would set it up, on the offscreen device.
struct sOfflineDemo {
    sOfflineDemo();
    ~sOfflineDemo();
    sOfflineDemo(const sOfflineDemo&) = delete;
    sOfflineDemo& operator=(const sOfflineDemo&) = delete;

    // 0, or the failing step's result (reported on standard error and in the log).
    KResult Create(std::int32_t width, std::int32_t height, bool development);
    // The same on a window made already (`window` filled), for runs that time its present.
    KResult CreateOnWindow(bool development);
    // Moves the music and the frame clock to `seconds`, then updates and renders one frame.
    KResult RenderFrameAt(double seconds, double frameIntervalMs);
    // Only the first half of that: the music and the clock moved, the demo updated.
    KResult UpdateAt(double seconds, double frameIntervalMs);
    // Leaves the named scene objects out of every frame; false, said on standard error, for a
    // name no object has.
    bool HideSceneObjects(const std::vector<std::string>& names);

    sRenderWindow window;
    std::unique_ptr<CKKVTDemo> demo;
};

// Writes the picture as a PNG at `path` under a temporary name and puts it in place when whole,
// so that a failure or a signal leaves the file that was there; false with the reason.
bool WritePngInPlace(const Platform::Image& image, const std::string& path, std::string& error);

// Each line through the demo's RunCommand; the console's replies go to standard output. A line
// "-" reads lines from standard input. 0, or 1 when the demo could not be set up.
int RunConsoleLines(const std::vector<std::string>& lines);
// 0; 1 with a message on standard error when the run could not be made or written.
int RunScreenshot(const sCommandLine& commandLine);

// Runs at fps take their frames from one grid of the production's time, frame n at n / fps,
// whatever time they start from. The grid's first frame at or after `seconds`; a time within a
// tenth of a millisecond of a frame (a time given in single precision, say) is that frame's.
std::int64_t FirstFrameOnGrid(double seconds, int fps);
// The frames of a capture from `from` to `to` seconds at `fps`: every frame of the grid from the
// first at or after `from` to the last before `to`.
std::int64_t CaptureFrameCount(double from, double to, int fps);
// The production's music on its own, as an offline run's demo loads it (silence of the
// production's length when the soundtrack cannot be read), for runs that write the sound of
// frames rendered elsewhere. 0, or the failing step's result.
KResult LoadOfflineMusic(CKMusic& music);
// The program of that name on the PATH, or empty when it is not there.
std::string FindProgram(const std::string& name);
