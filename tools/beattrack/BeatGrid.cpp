#include "tools/beattrack/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace BeatTrack {

namespace {

// The cost of an interval is tightness × ln(interval / period)²: a beat skipped or doubled
// costs about as much as a hundred strong onsets gain.
constexpr double kTightness = 200.0, kPinnedTightness = 800.0;
// A beat counts as on an onset when the onset function peaks this close to it, this high.
constexpr double kOnsetRadiusSeconds = 0.025;
constexpr float kOnsetLevel = 0.15f;
// A fading drum still shows this much; a reverb's tail next to nothing.
constexpr float kTraceLevel = 0.03f;
// The spacing carried past the first and the last beat on an onset is taken over this many
// beats on onsets, so that the beats filled in over a long intro do not stray from the grid.
constexpr size_t kExtrapolationAnchors = 16;
// A step of the tempo is placed by the path over this much music either side of where it may be.
constexpr double kStepMarginSeconds = 8.0;

} // namespace

void BeatGrid::fit(const OnsetFunction& onsets, const OnsetFunction& strength,
                   const std::vector<double>& periods, bool pinned) {
    m_beats.clear();
    if (periods.size() != onsets.size() || strength.size() != onsets.size() || onsets.size() == 0)
        return;
    place(onsets, trackFrames(strength, periods, pinned ? kPinnedTightness : kTightness));
    fill(onsets);
}

void BeatGrid::fitSteps(const OnsetFunction& onsets, const OnsetFunction& strength,
                        const std::vector<double>& periods,
                        const std::vector<std::pair<size_t, size_t>>& steps) {
    m_beats.clear();
    const size_t n = onsets.size();
    if (strength.size() != n || n == 0 || periods.empty() || steps.size() + 1 != periods.size())
        return;
    std::vector<double> framePeriods(n, periods.back());
    size_t at = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        const size_t step = bestStep(strength, periods[k], periods[k + 1], steps[k].first,
                                     std::min(n, steps[k].second));
        std::fill(framePeriods.begin() + static_cast<long>(std::min(at, n)),
                  framePeriods.begin() + static_cast<long>(std::max(at, std::min(step, n))),
                  periods[k]);
        at = std::max(at, step);
    }
    fit(onsets, strength, framePeriods, false);
}

// Every quarter of the shorter beat is tried, on a path over the stretch around the step alone:
// the path places its beats on the onsets itself, the step only has to fall within a beat of the
// change.
size_t BeatGrid::bestStep(const OnsetFunction& strength, double before, double after, size_t from,
                          size_t to) {
    const auto margin = static_cast<size_t>(kStepMarginSeconds * strength.frameRate());
    const size_t begin = from > margin ? from - margin : 0,
                 end = std::min(strength.size(), to + margin);
    const OnsetFunction around = strength.slice(begin, end);
    const auto stride = std::max<size_t>(1, static_cast<size_t>(0.25 * std::min(before, after)));
    size_t best = from;
    double bestGain = -1.0;
    for (size_t step = from; step < to; step += stride) {
        std::vector<double> periods(around.size(), after);
        std::fill(periods.begin(), periods.begin() + static_cast<long>(step - begin), before);
        double gain = 0.0;
        trackFrames(around, periods, kTightness, &gain);
        if (gain > bestGain) {
            bestGain = gain;
            best = step;
        }
    }
    return best;
}

std::vector<long> BeatGrid::trackFrames(const OnsetFunction& onsets,
                                        const std::vector<double>& periods, double tightness,
                                        double* gain) {
    const std::vector<float>& o = onsets.values();
    const long n = static_cast<long>(o.size());
    std::vector<double> score(static_cast<size_t>(n), 0.0);
    std::vector<long> previous(static_cast<size_t>(n), -1);
    for (long i = 0; i < n; ++i) {
        const double period = periods[static_cast<size_t>(i)];
        const long shortest = std::max(1l, std::lround(0.5 * period));
        const long longest = std::max(shortest + 1, std::lround(2.0 * period));
        // A path may start afresh anywhere, which it does only where nothing before it helps.
        double best = 0.0;
        for (long lag = shortest; lag <= longest && lag <= i; ++lag) {
            const double r = std::log(static_cast<double>(lag) / period);
            const double s = score[static_cast<size_t>(i - lag)] - tightness * r * r;
            if (s > best) {
                best = s;
                previous[static_cast<size_t>(i)] = i - lag;
            }
        }
        score[static_cast<size_t>(i)] = o[static_cast<size_t>(i)] + best;
    }
    long at = static_cast<long>(std::max_element(score.begin(), score.end()) - score.begin());
    if (gain)
        *gain = score[static_cast<size_t>(at)];
    if (score[static_cast<size_t>(at)] <= 0.0)
        return {};
    std::vector<long> frames;
    for (; at >= 0; at = previous[static_cast<size_t>(at)])
        frames.push_back(at);
    std::reverse(frames.begin(), frames.end());
    return frames;
}

void BeatGrid::place(const OnsetFunction& onsets, const std::vector<long>& frames) {
    const int radius =
        std::max(1, static_cast<int>(std::lround(kOnsetRadiusSeconds * onsets.frameRate())));
    for (long f : frames) {
        Beat beat;
        double peak = static_cast<double>(f);
        beat.onOnset = onsets.peakNear(static_cast<double>(f), radius, &peak) >= kOnsetLevel;
        // An attack in the very first frame reads a little before the start of the file.
        beat.seconds = std::max(0.0, onsets.timeOf(beat.onOnset ? peak : static_cast<double>(f)));
        m_beats.push_back(beat);
    }
}

// Beats without an onset are spread evenly between the beats that have one around them, and
// continue at the spacing of the nearest beats that have one before the first and after the last
// of those: an intro without drums keeps the grid the drums give, back to where the music starts
// (not into the silence before it).
void BeatGrid::fill(const OnsetFunction& onsets) {
    std::vector<size_t> anchors;
    for (size_t i = 0; i < m_beats.size(); ++i)
        if (m_beats[i].onOnset)
            anchors.push_back(i);
    if (anchors.size() < 2)
        return;
    for (size_t k = 0; k + 1 < anchors.size(); ++k) {
        const size_t a = anchors[k], b = anchors[k + 1];
        const double step = (m_beats[b].seconds - m_beats[a].seconds) / static_cast<double>(b - a);
        for (size_t i = a + 1; i < b; ++i)
            m_beats[i].seconds = m_beats[a].seconds + step * static_cast<double>(i - a);
    }
    auto spacing = [&](size_t from, size_t to) {
        return (m_beats[to].seconds - m_beats[from].seconds) / static_cast<double>(to - from);
    };
    const size_t first = anchors.front(), last = anchors.back();
    const size_t reach = std::min<size_t>(kExtrapolationAnchors, anchors.size() - 1);
    const double before = spacing(first, anchors[reach]);
    for (size_t i = 0; i < first; ++i)
        m_beats[i].seconds = m_beats[first].seconds - before * static_cast<double>(first - i);
    const double after = spacing(anchors[anchors.size() - 1 - reach], last);
    for (size_t i = last + 1; i < m_beats.size(); ++i)
        m_beats[i].seconds = m_beats[last].seconds + after * static_cast<double>(i - last);
    endWithTheMusic(onsets, last);
    leadIn(onsets, before);
}

// The path goes on as long as nothing costs it anything; it ends with the last trace of the music
// (a fading drum), not in the silence or the reverb after it.
void BeatGrid::endWithTheMusic(const OnsetFunction& onsets, size_t lastOnOnset) {
    const int radius =
        std::max(1, static_cast<int>(std::lround(kOnsetRadiusSeconds * onsets.frameRate())));
    size_t end = lastOnOnset + 1;
    for (size_t i = end; i < m_beats.size(); ++i)
        if (onsets.peakNear(onsets.frameOf(m_beats[i].seconds), radius) >= kTraceLevel)
            end = i + 1;
    m_beats.resize(end);
}

// Where the path starts after the music does (an intro without onsets), beats every `spacing`
// seconds lead in to it from the start of the music.
void BeatGrid::leadIn(const OnsetFunction& onsets, double spacing) {
    const std::vector<float>& v = onsets.values();
    const auto sound = std::find_if(v.begin(), v.end(), [](float x) { return x > 0.0f; });
    const double start =
        onsets.timeOf(static_cast<double>(sound - v.begin())) - kOnsetRadiusSeconds;
    std::vector<Beat> lead;
    for (double t = m_beats.front().seconds - spacing; t >= start && t > -kOnsetRadiusSeconds;
         t -= spacing)
        lead.push_back({std::max(0.0, t), false});
    m_beats.insert(m_beats.begin(), lead.rbegin(), lead.rend());
}

size_t BeatGrid::onOnsets() const {
    return static_cast<size_t>(
        std::count_if(m_beats.begin(), m_beats.end(), [](const Beat& b) { return b.onOnset; }));
}

double BeatGrid::tempo() const {
    if (m_beats.size() < 2)
        return 0.0;
    const double span = m_beats.back().seconds - m_beats.front().seconds;
    return span > 0.0 ? 60.0 * static_cast<double>(m_beats.size() - 1) / span : 0.0;
}

void BeatGrid::tempoRange(double& slowest, double& fastest) const {
    slowest = fastest = tempo();
    for (size_t i = 0; i + 8 < m_beats.size(); i += 8) {
        const double bpm = 60.0 * 8.0 / (m_beats[i + 8].seconds - m_beats[i].seconds);
        slowest = std::min(slowest, bpm);
        fastest = std::max(fastest, bpm);
    }
}

void BeatGrid::shift(double seconds) {
    for (Beat& b : m_beats)
        b.seconds += seconds;
    dropBefore(0.0);
}

void BeatGrid::dropBefore(double seconds) {
    m_beats.erase(std::remove_if(m_beats.begin(), m_beats.end(),
                                 [&](const Beat& b) { return b.seconds < seconds; }),
                  m_beats.end());
}

} // namespace BeatTrack
