#pragma once

// The whole analysis of one track: onsets (the spectral flux, and the kick's and the snare's
// bands), the tempo (estimated or given, one or two), the beat grid, the user's offset and start,
// and the report of what was found.

#include "tools/beattrack/AudioDecoder.h"
#include "tools/beattrack/BeatGrid.h"
#include "tools/beattrack/OnsetFunction.h"
#include "tools/beattrack/TempoEstimator.h"

#include <string>
#include <vector>

namespace BeatTrack {

struct TrackOptions {
    std::string method = "specflux";
    double bpm = 0.0;      // 0: estimated
    double offsetMs = 0.0; // added to every beat
    double skip = 0.0;     // beats before this time are left out
    bool fast = false;     // a hint that the music is fast: the faster octave wins more easily
};

class BeatTracker {
public:
    bool track(const Audio& audio, const TrackOptions& options, std::string& error);

    const OnsetFunction& onsets() const { return m_onsets; }
    const BeatGrid& grid() const { return m_grid; }
    const TempoEstimate& estimate() const { return m_estimate; }
    std::vector<double> beatSeconds() const;
    // Tempo, confidence, first beat, and the beats on onsets against those filled in.
    std::string report() const;

private:
    bool weigh(const Audio& audio, const OnsetFunction& backbeat, OnsetFunction& strength,
               std::string& error) const;
    void fit(const TempoEstimator& estimator, const OnsetFunction& strength, bool fast);

    OnsetFunction m_onsets;
    TempoEstimate m_estimate;
    BeatGrid m_grid;
    bool m_pinned = false;
};

} // namespace BeatTrack
