#pragma once

// A picture of what the tracker saw: the onset function in rows of 20 seconds, with the beats it
// placed on onsets, the beats it filled in and aubio's picked onsets, drawn like the
// synthesizer's spectrogram.

#include "tools/beattrack/BeatGrid.h"
#include "tools/beattrack/OnsetFunction.h"

#include <string>
#include <vector>

namespace BeatTrack {

class BeatPlot {
public:
    static constexpr int kWidth = 1800, kTop = 26, kRowHeight = 96, kPanelHeight = 76;

    // PNG bytes; `title` goes into the header line.
    static bool render(const OnsetFunction& onsets, const std::vector<Beat>& beats,
                       const std::string& title, std::string& png, std::string& error);
    static double secondsPerRow(double seconds);
};

} // namespace BeatTrack
