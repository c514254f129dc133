#pragma once
// The displays the program can open its window on, and the modes each can be switched to.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0; // Hz; 0 when the display does not report one

    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct DisplayAdapter {
    std::int32_t ordinal = 0; // the display's index, which the window is opened on
    std::string description;  // UTF-8
    std::vector<DisplayMode> modes;
};

struct DisplayModeRange {
    std::int32_t minWidth = 640;
    std::int32_t minHeight = 480;
    std::int32_t maxWidth = 3200;
    std::int32_t maxHeight = 2400;

    bool Contains(const DisplayMode& mode) const {
        return mode.width >= minWidth && mode.height >= minHeight && mode.width <= maxWidth &&
               mode.height <= maxHeight;
    }
};

// Every display that offers at least one mode within the range, in display order, with its modes
// de-duplicated and sorted by width, height and refresh rate. Without a real display (no video
// driver, or SDL's dummy and offscreen drivers) this is HeadlessDisplays(), so that a headless run
// still has a mode to choose.
std::vector<DisplayAdapter> EnumerateDisplays(const DisplayModeRange& range = {});

// One "Offscreen" adapter with the common modes within the range, all at 60 Hz.
std::vector<DisplayAdapter> HeadlessDisplays(const DisplayModeRange& range = {});

// Sorts and de-duplicates modes, dropping those outside the range.
void NormaliseModes(std::vector<DisplayMode>& modes, const DisplayModeRange& range);

} // namespace Platform
