#pragma once

// The tempo of a whole track from its onset strength: a comb over the autocorrelation finds the
// strongest periodicity, then the octave (2/3, 1/2, 2, 3/2 of it) is chosen by how strongly the
// onsets fall on each candidate's beat grid; a grid that is only the subdivision of a slower
// beat (the off-beats' hats, or kicks syncopated on the off-eighths) gives way to that beat.

#include "tools/beattrack/OnsetFunction.h"

#include <utility>
#include <vector>

namespace BeatTrack {

struct TempoEstimate {
    double bpm = 0.0;
    double confidence = 0.0; // 0: the grid stands out no more than any other, 1: all on it
};

class TempoEstimator {
public:
    static constexpr double kMinBpm = 55.0, kMaxBpm = 210.0;

    // `energy` is the rise of the signal's energy (aubio's "energy" onsets), loud for kicks and
    // snares, next to nothing for hats: it tells the beats from their subdivision.
    // `backbeat` is the rise of the snare's band, little for kicks, hats and bass.
    TempoEstimator(const OnsetFunction& onsets, const OnsetFunction& energy,
                   const OnsetFunction& backbeat);

    // `preferFast` lowers the bar a faster octave has to clear.
    TempoEstimate estimate(bool preferFast) const;
    // How much stronger the onsets are on the best grid of this tempo than between its beats.
    double confidence(double bpm) const;
    // Whether the grid of this tempo (followed within `range` of it) is a subdivision: next to
    // nothing between its beats, and either only every other beat loud, as with hats between
    // kicks, or the backbeat on one beat in four, as the snare on 2 and 4 of a slower beat whose
    // kicks fall on its off-eighths.
    bool isSubdivision(double bpm, double range) const;

    // Mean onset strength on the grid of this tempo, its phase chosen anew every few seconds.
    double gridStrength(double bpm) const;

    // The beat period in frames at every frame: the local tempo of the music around it, within
    // `range` (a share) of `bpm`; where the music carries no beat (a break, silence) the tempo
    // around that stretch, or `bpm` itself.
    std::vector<double> localPeriods(double bpm, double range) const;

    // The stretches of a track between abrupt changes of tempo by more than `range` (a share),
    // which the local tempo cannot follow: each stretch's tempo estimated on its own, and the
    // frames [from, to) within which it takes over from the one before (none for the first).
    // At most one stretch when the tempo holds (or drifts) throughout.
    struct Section {
        TempoEstimate tempo;
        size_t from = 0, to = 0;
    };
    std::vector<Section> sections(double bpm, double range, bool preferFast) const;

private:
    double comb(double bpm) const;
    double autocorrelation(double lag) const;
    double refine(double bpm, double range) const;
    // The best period within [low, high] frames over frames [begin, end), and its comb value.
    double windowPeriod(size_t begin, size_t end, double low, double high, double& score) const;
    // The tempo of every window of the search for sections, and its comb strength.
    void windowTempos(double bpm, std::vector<double>& tempos, std::vector<double>& scores) const;
    // The tempo of frames [begin, end) alone.
    TempoEstimate estimateBetween(size_t begin, size_t end, bool preferFast) const;
    // Runs of windows that agree on a tempo, as [first, last] windows, the runs of two tempos
    // within `range` of each other joined.
    std::vector<std::pair<size_t, size_t>> agreeingRuns(double bpm, double range) const;
    // Mean strength on and halfway between the beats of the best phase, over one window.
    void windowStrength(const OnsetFunction& onsets, size_t begin, size_t end, double period,
                        float cap, double& on, double& off) const;

    const OnsetFunction& m_onsets;
    const OnsetFunction& m_energy;
    const OnsetFunction& m_backbeat;
    std::vector<double> m_acf; // by whole lag in frames
};

} // namespace BeatTrack
