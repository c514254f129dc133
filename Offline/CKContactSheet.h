#pragma once
// The whole production at a glance, for authors: one small frame every few seconds, rendered
// offline and laid out in a grid with each frame's music time written under it.
#include "Application/CKCommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

struct sContactSheetLayout {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    // One frame and its label strip.
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    // The whole sheet, with a margin around and between the cells.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Frames of this size when --size is not given.
constexpr std::int32_t kContactSheetFrameWidth = 192;
constexpr std::int32_t kContactSheetFrameHeight = 108;
// The strip under each frame that holds its time, and the margin around every cell.
constexpr std::int32_t kContactSheetLabelHeight = 14;
constexpr std::int32_t kContactSheetMargin = 4;

// The grid for `frames` frames: as many columns as the square root, rounded up, and as many rows
// as they need. An empty layout for no frames.
sContactSheetLayout ContactSheetLayout(std::int32_t frames, std::int32_t frameWidth,
                                       std::int32_t frameHeight);
// The times of the frames: 0, every, 2 x every, ... while before `length`.
std::vector<double> ContactSheetTimes(double length, double every);
// A time as the sheet writes it: minutes and seconds, tenths only when there are any ("1:05",
// "0:02.5").
std::string ContactSheetLabel(double seconds);
// 0; 1 with a message on standard error when the run could not be made or written.
int RunContactSheet(const sCommandLine& commandLine);
