#pragma once
// The program's own benchmark: windows of the production played at 60 frames a second on the
// deterministic clock, as fast as they can be drawn, each frame finished before the next one
// starts, and each frame drawn a second time with constant-colour shading (the floor: what the
// geometry and the touching of the pixels cost on their own).
#include "Application/CKCommandLine.h"

#include <string>
#include <vector>

// One timed frame.
struct sBenchmarkFrame {
    float window = 0.0f; // the window's start, seconds
    double time = 0.0;   // music time of the frame, seconds
    double ms = 0.0;     // the frame
    double floorMs = 0.0;
};

// What the run prints for one window.
struct sBenchmarkFigures {
    double median = 0.0;
    double p90 = 0.0;
    double max = 0.0;
    double fps = 0.0; // of the median frame
    double floorMedian = 0.0;
    double ratio = 0.0; // median frame / median floor
};

constexpr int kBenchmarkFramesPerSecond = 60;

// The frame times of a window of `seconds` from `start`: start + i / 60 for every i before its end.
std::vector<double> BenchmarkFrameTimes(double start, double seconds);
// The value below which `fraction` of the values lie (the nearest rank); 0 for none.
double BenchmarkPercentile(std::vector<double> values, double fraction);
sBenchmarkFigures SummariseBenchmarkFrames(const std::vector<sBenchmarkFrame>& frames);
// The CSV of every frame, header first.
std::string BenchmarkCsv(const std::vector<sBenchmarkFrame>& frames);

// 0; 1 with a message on standard error when the run could not be made or written.
int RunBenchmark(const sCommandLine& commandLine);
