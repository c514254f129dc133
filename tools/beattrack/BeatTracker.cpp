#include "tools/beattrack/BeatTracker.h"

#include <cmath>
#include <cstdio>

namespace BeatTrack {

namespace {

// The kick's body, under the bass lines' attacks and the chords; the snare's noise, above the
// kick's body and the bass, below the hats.
constexpr double kKickLowHz = 80.0, kKickHighHz = 250.0, kSnareLowHz = 1000.0,
                 kSnareHighHz = 5000.0;
// What the bands add to the spectral flux, over a floor (see OnsetFunction::add).
constexpr float kBandWeight = 2.0f, kBandFloor = 0.1f;
// How far the local tempo follows the music's (a share of the track's tempo).
constexpr double kFollowed = 0.15;

} // namespace

bool BeatTracker::track(const Audio& audio, const TrackOptions& options, std::string& error) {
    OnsetFunction energy, backbeat, strength;
    m_pinned = options.bpm > 0.0;
    if (!m_onsets.compute(audio, options.method, error) ||
        !backbeat.computeBand(audio, kSnareLowHz, kSnareHighHz, error) ||
        !weigh(audio, backbeat, strength, error))
        return false;
    // Only the octave choice of an estimated tempo reads the energy, and not when the music is
    // said to be fast: otherwise it stays empty rather than cost a second pass over the track.
    if (!m_pinned && !options.fast && !energy.compute(audio, "energy", error))
        return false;
    TempoEstimator estimator(m_onsets, energy, backbeat);
    if (m_pinned) {
        m_estimate.bpm = options.bpm;
        m_estimate.confidence = estimator.confidence(options.bpm);
    } else {
        m_estimate = estimator.estimate(options.fast);
    }
    if (m_estimate.bpm > 0.0)
        fit(estimator, strength, options.fast);
    m_grid.shift(options.offsetMs / 1000.0);
    m_grid.dropBefore(options.skip);
    return true;
}

// Where the beat falls is where a listener taps: on the kick and the backbeat more than on the
// hats, however loud these are in the spectral flux.
bool BeatTracker::weigh(const Audio& audio, const OnsetFunction& backbeat, OnsetFunction& strength,
                        std::string& error) const {
    OnsetFunction kick;
    if (!kick.computeBand(audio, kKickLowHz, kKickHighHz, error))
        return false;
    strength = m_onsets;
    strength.add(kick, kBandWeight, kBandFloor);
    strength.add(backbeat, kBandWeight, kBandFloor);
    return true;
}

// A given tempo holds throughout; an estimated one follows the music within 15 %, or steps from
// one tempo to the other where the music does.
void BeatTracker::fit(const TempoEstimator& estimator, const OnsetFunction& strength, bool fast) {
    const double frameRate = m_onsets.frameRate();
    if (m_pinned) {
        m_grid.fit(m_onsets, strength,
                   std::vector<double>(m_onsets.size(), 60.0 / m_estimate.bpm * frameRate), true);
        return;
    }
    const std::vector<TempoEstimator::Section> sections =
        estimator.sections(m_estimate.bpm, kFollowed, fast);
    if (sections.size() < 2) {
        m_grid.fit(m_onsets, strength, estimator.localPeriods(m_estimate.bpm, kFollowed), false);
        return;
    }
    std::vector<double> periods;
    std::vector<std::pair<size_t, size_t>> steps;
    for (const TempoEstimator::Section& s : sections) {
        if (!periods.empty())
            steps.push_back({s.from, s.to});
        periods.push_back(60.0 / s.tempo.bpm * frameRate);
    }
    m_grid.fitSteps(m_onsets, strength, periods, steps);
}

std::vector<double> BeatTracker::beatSeconds() const {
    std::vector<double> out;
    for (const Beat& b : m_grid.beats())
        out.push_back(b.seconds);
    return out;
}

std::string BeatTracker::report() const {
    char line[256];
    std::string out;
    const std::vector<Beat>& beats = m_grid.beats();
    if (beats.empty())
        return "no beats found (the track may be silent or without any onsets)\n";
    double slowest = 0.0, fastest = 0.0;
    m_grid.tempoRange(slowest, fastest);
    std::snprintf(line, sizeof line, "tempo %.1f BPM%s, confidence %.2f", m_grid.tempo(),
                  m_pinned ? " (given)" : "", m_estimate.confidence);
    out += line;
    if (fastest - slowest > 0.01 * m_grid.tempo()) {
        std::snprintf(line, sizeof line, ", between %.1f and %.1f BPM", slowest, fastest);
        out += line;
    }
    out += "\n";
    std::snprintf(line, sizeof line, "first beat at %.3f s (sample %lld)\n", beats.front().seconds,
                  std::llround(beats.front().seconds * 44100.0));
    out += line;
    std::snprintf(line, sizeof line, "%zu beats: %zu on onsets, %zu filled in\n", beats.size(),
                  m_grid.onOnsets(), m_grid.filled());
    out += line;
    return out;
}

} // namespace BeatTrack
