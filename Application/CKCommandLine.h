#pragma once
// The program's command line: how a run starts (the launcher, or the display settings given on
// the line), and the runs without a window (console lines, capture, one screenshot).
#include "Application/sDisplaySettings.h"

#include <string>
#include <vector>

struct sCommandLine {
    enum class eMode {
        RUN,
        HELP,
        VERSION,
        EXEC,
        CAPTURE,
        JOIN,
        SCREENSHOT,
        CONTACT_SHEET,
        BENCHMARK
    };

    eMode mode = eMode::RUN;
    // The display settings come from the line instead of the dialog.
    bool noLauncher = false;
    // Keeps the authors' tools and the statistics text on.
    bool development = false;
    // Filled as the dialog's defaults, then changed by the options given.
    sDisplaySettings settings = DefaultSettings();
    bool sizeGiven = false;

    std::vector<std::string> execLines;

    // A folder for numbered PNG frames, a file ending in ".mp4", ".mkv" or ".webm" for the video
    // encoder, or ".y4m" (or "-", standard output) for a YUV4MPEG2 stream; a join's output too.
    std::string captureTarget;
    // Render processes; 0 for as many as the cores suit.
    int jobs = 0;
    // Slice `slice` of `slices` of the range into a piece folder; 0 of 0 for the whole range.
    int slice = 0;
    int slices = 0;
    // The piece folders a join takes.
    std::vector<std::string> joinPieces;
    // An existing video or stream, or a folder holding frames, is replaced only when given.
    bool overwrite = false;
    int framesPerSecond = 0;
    float from = 0.0f;
    // Negative: to the end of the music.
    float to = -1.0f;

    std::string screenshotPath;
    float at = -1.0f;
    // Scene objects the screenshot leaves out, by the demo's names for them.
    std::vector<std::string> hidden;
    // One small frame every `every` seconds of the whole production, in a grid, into this PNG.
    std::string contactSheetPath;
    float every = 5.0f;

    // Windows of the production to time, by their start in seconds, each this long; offscreen
    // unless --windowed or --fullscreen was given; every frame as CSV into the file when named.
    std::vector<float> benchmarkWindows = DefaultBenchmarkWindows();
    float benchmarkSeconds = 2.0f;
    bool benchmarkOnWindow = false;
    std::string benchmarkCsvPath;
    // The cores the run keeps to, and the rasteriser threads it starts: 0 for all of them.
    int benchmarkCores = 0;
    // Each frame drawn once more, waiting for each of its parts, to tell what each costs.
    bool benchmarkParts = false;

    static sDisplaySettings DefaultSettings();
    static std::vector<float> DefaultBenchmarkWindows();
    bool CaptureToVideo() const;
};

// Fills `out` from the arguments. 0, or 2 with the reason in `error` for an unknown option or a
// bad value.
int ParseCommandLine(int argc, const char* const* argv, sCommandLine& out, std::string& error);

// The text of --help.
const char* CommandLineUsage();
// What a command line that cannot be used prints on standard error: the reason, then where the
// usage is, the way GNU programs answer a bad option.
std::string CommandLineErrorText(const std::string& error);
// The text of --version: the program's name and version, then its build's source revision when
// it was built from a checkout.
std::string CommandLineVersion();

// The quality level -2 .. 3 as the detail factor the dialog's Quality list stores for it.
float DetailFactorForQuality(int quality);
