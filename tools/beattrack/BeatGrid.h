#pragma once

// The beats of a track: a grid at the estimated tempo fitted to the onsets by dynamic
// programming. Every beat gains the onset strength where it falls and pays for an interval that
// strays from the period, so the grid goes on through breaks and quiet passages at the tempo it
// had, follows a slow drift, and changes tempo only where the onsets insist (or where the tempo
// is known to step). It reaches back over an intro without onsets to where the music starts, on
// the grid the onsets after it give, and ends with the music.

#include "tools/beattrack/OnsetFunction.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace BeatTrack {

struct Beat {
    double seconds = 0.0;
    bool onOnset = false; // false: filled in between (or beyond) the beats that have one
};

class BeatGrid {
public:
    // `periods` is the beat period in frames at every frame (see TempoEstimator); `pinned`
    // holds a tempo given by the user more firmly than an estimated one. The path of the grid
    // follows `strength` (the onsets with what a listener taps weighed in), the beats are placed
    // on the peaks of `onsets`, which are sharper.
    void fit(const OnsetFunction& onsets, const OnsetFunction& strength,
             const std::vector<double>& periods, bool pinned);

    // A grid whose period steps from one stretch's to the next's, `periods[k]` frames from a
    // frame within `steps[k - 1]` ([from, to)) on, at the frame where it then fits the onsets
    // best, for a tempo that changes at once.
    void fitSteps(const OnsetFunction& onsets, const OnsetFunction& strength,
                  const std::vector<double>& periods,
                  const std::vector<std::pair<size_t, size_t>>& steps);

    const std::vector<Beat>& beats() const { return m_beats; }
    size_t onOnsets() const;
    size_t filled() const { return m_beats.size() - onOnsets(); }
    // The mean tempo over the grid, and the slowest and fastest of its 8-beat spans.
    double tempo() const;
    void tempoRange(double& slowest, double& fastest) const;

    // Moves every beat by `seconds`; beats that would fall before the start are left out.
    void shift(double seconds);
    // Leaves out the beats before `seconds`.
    void dropBefore(double seconds);

private:
    // The best path's frames; `gain` is its score (onsets gained less intervals paid for).
    static std::vector<long> trackFrames(const OnsetFunction& onsets,
                                         const std::vector<double>& periods, double tightness,
                                         double* gain = nullptr);
    static size_t bestStep(const OnsetFunction& strength, double before, double after, size_t from,
                           size_t to);
    void place(const OnsetFunction& onsets, const std::vector<long>& frames);
    void fill(const OnsetFunction& onsets);
    void endWithTheMusic(const OnsetFunction& onsets, size_t lastOnOnset);
    void leadIn(const OnsetFunction& onsets, double spacing);

    std::vector<Beat> m_beats;
};

} // namespace BeatTrack
