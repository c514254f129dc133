/*
 * Measures how long the demo takes to update and draw frames at chosen places in the music, and
 * prints the figures for each window and for the whole run. Each frame is updated once and then
 * drawn twice, as it is and with constant-colour shading; the second time is the floor that shows
 * how much of the cost lies in shading. Each timed draw ends by waiting for the GPU, since
 * otherwise only the handing over of the work might be timed. The constant-colour switch is state
 * of the shared device, so whoever sets it also turns it off again.
 */
#include "Offline/CKBenchmarkRun.h"

#include "Application/CKMusic.h"
#include "Application/CKRenderWindow.h"
#include "Application/sDisplaySettings.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/Effects/GpuSync.h"
#include "Platform/GL/Device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

constexpr std::int32_t kDefaultWidth = 1024;
constexpr std::int32_t kDefaultHeight = 768;
// The step given to each update is fixed, however long the frame really took, so a slow machine
// and a fast one are given the same frame times.
constexpr double kFrameIntervalMs = 1000.0 / kBenchmarkFramesPerSecond;

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time cannot distort or reverse a measurement.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reports to both stderr and the log but does not end the run; the callers return 1 themselves.
void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"BenchmarkRun", CKWString::FromUtf8(text));
}

// Draws the updated frame and waits until the rasteriser has finished it, as a window's present
// must before the next frame can be shown; its milliseconds.
double TimeRender(sOfflineDemo& offline, bool constantFragments) {
    Platform::Device& device = *offline.window.device;
    // Switched before the clock starts, so the switch itself is not timed.
    device.SetConstantFragments(constantFragments);
    const Clock::time_point start = Clock::now();
    offline.demo->Render();
    Platform::WaitForGpu();
    const double ms = MillisecondsSince(start);
    device.SetConstantFragments(false);
    return ms;
}

// What each part of the frames of a window took, milliseconds a frame, by the part's name.
using PartTimes = std::map<std::string, std::vector<double>>;

// The updated frame drawn once more, waiting for each of its parts; their milliseconds go to
// `parts`, the parts of one name (the objects of an array) summed.
void TimeParts(sOfflineDemo& offline, bool constantFragments, PartTimes& parts) {
    offline.window.device->SetConstantFragments(constantFragments);
    std::map<std::string, double> frame;
    Clock::time_point since = Clock::now();
    // Charges the time since the previous call to the part just finished. The wait comes first, so
    // that a part's GPU work is not counted against the next one.
    offline.demo->m_afterPart = [&](const std::string& part) {
        Platform::WaitForGpu();
        const Clock::time_point now = Clock::now();
        frame[part] += std::chrono::duration<double, std::milli>(now - since).count();
        since = now;
    };
    offline.demo->Render();
    // The callback refers to the locals `frame` and `since`, so it must be gone before this
    // function returns.
    offline.demo->m_afterPart = nullptr;
    offline.window.device->SetConstantFragments(false);
    for (const auto& [part, ms] : frame) {
        // Adds one summed value per name and frame. A part absent from a frame adds nothing, so
        // its median covers only the frames it appeared in.
        parts[part].push_back(ms);
    }
}

// The parts by their median, the costliest first, each with the median of its floor.
void PrintParts(const PartTimes& parts, PartTimes& floors) {
    // The time comes first in the pair so that sorting goes by cost; the name only settles ties.
    std::vector<std::pair<double, std::string>> medians;
    for (const auto& [part, ms] : parts) {
        medians.emplace_back(BenchmarkPercentile(ms, 0.5), part);
    }
    // Sorting through reverse iterators leaves the largest median at the front.
    std::sort(medians.rbegin(), medians.rend());
    std::printf("%9s", "parts:");
    for (const auto& [ms, part] : medians) {
        // The lookup adds an empty list for a part that has no floor, which is why `floors` is not
        // const; its median then prints as 0.
        std::printf(" %s %.2f (%.2f);", part.c_str(), ms, BenchmarkPercentile(floors[part], 0.5));
    }
    std::printf("\n");
}

// One frame: updated once, then drawn as it is and drawn again as its floor.
sBenchmarkFrame TimeFrame(sOfflineDemo& offline, float window, double t) {
    sBenchmarkFrame frame;
    frame.window = window;
    frame.time = t;
    const Clock::time_point start = Clock::now();
    offline.UpdateAt(t, kFrameIntervalMs);
    const double update = MillisecondsSince(start);
    // The update's time goes into both sums, so the two compare whole frames: an update of 2 ms
    // with draws of 14 and 6 ms gives 16 and 8 ms, a ratio of 2.
    frame.ms = update + TimeRender(offline, false);
    frame.floorMs = update + TimeRender(offline, true);
    return frame;
}

KResult CreateBenchmarkDemo(const sCommandLine& commandLine, sOfflineDemo& offline) {
    const std::int32_t width = commandLine.sizeGiven ? commandLine.settings.width : kDefaultWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kDefaultHeight;
    g_displaySettings = commandLine.settings;
    // The size chosen above is written back, so the global settings agree with the picture even
    // when the command line gave no size.
    g_displaySettings.width = width;
    g_displaySettings.height = height;
    if (!commandLine.benchmarkOnWindow) {
        return offline.Create(width, height, false);
    }
    // As fast as it can: a present that waited for the display would time the display.
    g_displaySettings.verticalSync = VSYNC_OFF;
    const KResult made = CreateRenderWindow(false, offline.window);
    // A window that could not be made ends the set-up with its own code; otherwise the demo is
    // built on the window just stored in `offline`.
    return Failed(made) ? made : offline.CreateOnWindow(false);
}

void PrintHeader(const sCommandLine& commandLine, std::int32_t width, std::int32_t height) {
    const std::string cores = commandLine.benchmarkCores > 0
                                  ? " on " + std::to_string(commandLine.benchmarkCores) + " cores"
                                  : std::string();
    std::printf("benchmark %dx%d %s%s, %g s windows at %d frames/s (ms per frame; floor: the same "
                "frames with constant-colour shading)\n",
                width, height,
                !commandLine.benchmarkOnWindow  ? "offscreen"
                : commandLine.settings.windowed ? "windowed"
                                                : "fullscreen",
                cores.c_str(), static_cast<double>(commandLine.benchmarkSeconds),
                kBenchmarkFramesPerSecond);
    std::printf("%8s %8s %8s %8s %7s %8s %6s\n", "window", "median", "p90", "max", "fps", "floor",
                "ratio");
}

void PrintWindow(float window, const sBenchmarkFigures& f) {
    std::printf("%7.1fs %8.2f %8.2f %8.2f %7.1f %8.2f %6.2f\n", static_cast<double>(window),
                f.median, f.p90, f.max, f.fps, f.floorMedian, f.ratio);
    // Flushed so that each row shows as soon as its window is done, even when the output goes to a
    // pipe.
    std::fflush(stdout);
}

} // namespace

std::vector<double> BenchmarkFrameTimes(double start, double seconds) {
    std::vector<double> times;
    const std::int64_t count = CaptureFrameCount(start, start + seconds, kBenchmarkFramesPerSecond);
    for (std::int64_t i = 0; i < count; ++i) {
        // Computed from the index instead of by repeated addition, so rounding errors do not pile
        // up over a long window.
        times.push_back(start + static_cast<double>(i) / kBenchmarkFramesPerSecond);
    }
    return times;
}

// Takes the nearest rank, so the result is one of the measured values and not an average of two.
// Of 10 values, 0.9 gives rank 9 and index 8; of 4 values, 0.5 gives rank 2, the lower of the
// middle pair. The list is passed by value because it is sorted here, and an empty one gives 0.
double BenchmarkPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    // A fraction of 0 would give rank 0, so the rank is raised to 1 before the subtraction, which
    // would otherwise wrap around. The min below bounds the other end.
    const std::size_t index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
    return values[std::min(index, values.size() - 1)];
}

sBenchmarkFigures SummariseBenchmarkFrames(const std::vector<sBenchmarkFrame>& frames) {
    sBenchmarkFigures figures;
    if (frames.empty()) {
        return figures;
    }
    std::vector<double> ms;
    std::vector<double> floorMs;
    for (const sBenchmarkFrame& frame : frames) {
        ms.push_back(frame.ms);
        floorMs.push_back(frame.floorMs);
    }
    figures.median = BenchmarkPercentile(ms, 0.5);
    figures.p90 = BenchmarkPercentile(ms, 0.9);
    // Dereferencing the maximum needs at least one frame, which the early return above ensures.
    figures.max = *std::max_element(ms.begin(), ms.end());
    // Derived from the median, not from the mean: 16 ms gives 62.5 frames per second. A zero
    // median gives 0 instead of a division by zero.
    figures.fps = figures.median > 0.0 ? 1000.0 / figures.median : 0.0;
    figures.floorMedian = BenchmarkPercentile(floorMs, 0.5);
    figures.ratio = figures.floorMedian > 0.0 ? figures.median / figures.floorMedian : 0.0;
    return figures;
}

std::string BenchmarkCsv(const std::vector<sBenchmarkFrame>& frames) {
    std::string csv = "window,time,ms,floor_ms\n";
    char line[128];
    for (const sBenchmarkFrame& frame : frames) {
        std::snprintf(line, sizeof(line), "%g,%.4f,%.3f,%.3f\n", static_cast<double>(frame.window),
                      frame.time, frame.ms, frame.floorMs);
        csv += line;
    }
    return csv;
}

int RunBenchmark(const sCommandLine& commandLine) {
    sOfflineDemo offline;
    if (Failed(CreateBenchmarkDemo(commandLine, offline))) {
        Fail("the benchmark's demo could not be set up");
        return 1;
    }
    if (!offline.HideSceneObjects(commandLine.hidden)) {
        return 1;
    }
    const double length = offline.demo->m_music->GetLength();
    PrintHeader(commandLine, offline.window.windowObject->m_width,
                offline.window.windowObject->m_height);

    std::vector<sBenchmarkFrame> all;
    // Read after the set-up, so the difference at the end leaves out what was counted before this
    // point but covers warm-up and floor draws as well as the timed ones.
    const Platform::DeviceStatistics before = offline.window.device->GetStatistics();
    float slowestWindow = 0.0f;
    sBenchmarkFigures slowest;
    for (const float window : commandLine.benchmarkWindows) {
        if (window >= length) {
            std::printf("%7.1fs lies after the end of the music (%.1f s)\n",
                        static_cast<double>(window), length);
            continue;
        }
        // Cut at the end of the music: 5 s asked for at 118 s of a 120 s piece gives 2 s.
        const double seconds = std::min<double>(commandLine.benchmarkSeconds, length - window);
        // One frame at the start that is not timed: the first use of a scene's objects makes
        // their programs and uploads their buffers, which playing through it does only once.
        offline.UpdateAt(window, kFrameIntervalMs);
        // Both kinds of shading are warmed up, since each is timed later; the returned times are
        // dropped.
        TimeRender(offline, false);
        TimeRender(offline, true);
        std::vector<sBenchmarkFrame> frames;
        PartTimes parts;
        PartTimes partFloors;
        for (const double t : BenchmarkFrameTimes(window, seconds)) {
            // The parts are timed after the frame and on the same update, so their extra waits
            // stay out of the frame's own figures.
            frames.push_back(TimeFrame(offline, window, t));
            if (commandLine.benchmarkParts) {
                TimeParts(offline, false, parts);
                TimeParts(offline, true, partFloors);
            }
        }
        const sBenchmarkFigures figures = SummariseBenchmarkFrames(frames);
        PrintWindow(window, figures);
        if (commandLine.benchmarkParts) {
            PrintParts(parts, partFloors);
        }
        // Starting from a median of 0, the >= accepts the first window in any case; of equal
        // windows the later one is named.
        if (figures.median >= slowest.median) {
            slowest = figures;
            slowestWindow = window;
        }
        all.insert(all.end(), frames.begin(), frames.end());
    }
    // Reached when each window was skipped or none was given. It also keeps the division for the
    // mean away from zero.
    if (all.empty()) {
        Fail("no window of the benchmark lies within the music");
        return 1;
    }
    double sum = 0.0;
    for (const sBenchmarkFrame& frame : all) {
        sum += frame.ms;
    }
    // Taken over frames, not windows, so a window cut short by the end of the music weighs less.
    const double mean = sum / static_cast<double>(all.size());
    std::printf("slowest window %.1f s: median %.2f ms (%.1f fps); mean of all %zu frames %.2f ms "
                "(%.1f fps)\n",
                static_cast<double>(slowestWindow), slowest.median, slowest.fps, all.size(), mean,
                mean > 0.0 ? 1000.0 / mean : 0.0);
    if (commandLine.benchmarkOnWindow) {
        // A window of the picture's own size is drawn into directly; any other size costs a copy
        // of every pixel a frame, which the figures above include.
        const Platform::DeviceStatistics after = offline.window.device->GetStatistics();
        const std::uint64_t copies = after.backBufferCopies - before.backBufferCopies;
        std::printf("present: %llu copies of the picture into the window in %llu frames%s\n",
                    static_cast<unsigned long long>(copies),
                    static_cast<unsigned long long>(after.presents - before.presents),
                    copies == 0 ? " (every frame drawn straight into it)" : "");
    }
    if (!commandLine.benchmarkCsvPath.empty()) {
        std::ofstream file(commandLine.benchmarkCsvPath, std::ios::binary | std::ios::trunc);
        file << BenchmarkCsv(all);
        file.close();
        // Tested after the close because buffered text may reach the disk only then. A failure
        // makes the run return 1 although the figures are already printed.
        if (!file) {
            Fail("cannot write " + commandLine.benchmarkCsvPath);
            return 1;
        }
    }
    return 0;
}
