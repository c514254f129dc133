#include "tools/beattrack/TempoEstimator.h"

#include <algorithm>
#include <cmath>

namespace BeatTrack {

namespace {

// Beats of a grid within this many seconds of each other are scored together, so a slow drift
// of the tempo does not smear the phase.
constexpr double kWindowSeconds = 8.0;
// A faster octave wins when its grid keeps this share of the slower one's strength.
constexpr double kOctaveShare = 0.62, kOctaveShareFast = 0.45;
// A grid is empty between its beats when the strength halfway between them stays under this
// share of the strength on them: kicks with hats between measure under 0.01 at twice their
// tempo, music with anything on the off-beats (hats, ghost notes) 0.4 and more.
constexpr double kEmptyShare = 0.15;
// Every other beat of a grid is quiet when the energy's rise on it stays under this share of the
// rise on the others: next to 0 for a hat between kicks, over 0.8 for clicks and for kicks with
// a snare on every other one.
constexpr double kQuietShare = 0.5;
// The backbeat of a grid at twice the tempo: on the grid of four of its beats, halfway between
// measures next to 0 of the strength on them (the kicks' clicks); 0.5 and more for a break with
// snares all over, near 1 for music whose snare comes every other beat. A backbeat under this
// typical strength on its beats is none.
constexpr double kBackbeatShare = 0.3, kBackbeatLevel = 0.3;
// A change of tempo is read from runs of windows of at least this share of the typical comb
// strength, at least this many in a run, each within this share of the run's median.
constexpr double kStrongWindow = 0.5, kAgreement = 0.03;
constexpr size_t kSideWindows = 3;
// The windows of a change are stepped by a quarter of their length, and each may read a tempo
// this far either side of the track's, short of its octaves.
constexpr size_t kWindowSteps = 4;
constexpr double kChangeReach = 1.45;

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

TempoEstimator::TempoEstimator(const OnsetFunction& onsets, const OnsetFunction& energy,
                               const OnsetFunction& backbeat)
    : m_onsets(onsets), m_energy(energy), m_backbeat(backbeat) {
    const std::vector<float>& v = onsets.values();
    // Lags up to four periods of the slowest tempo, for the comb's harmonics.
    const size_t maxLag =
        std::min(v.size(), static_cast<size_t>(4.0 * 60.0 / kMinBpm * onsets.frameRate()) + 2);
    m_acf.assign(maxLag, 0.0);
    for (size_t lag = 1; lag < maxLag; ++lag) {
        double sum = 0.0;
        for (size_t i = lag; i < v.size(); ++i)
            sum += static_cast<double>(v[i]) * v[i - lag];
        m_acf[lag] = sum / static_cast<double>(v.size() - lag);
    }
}

double TempoEstimator::autocorrelation(double lag) const {
    const auto i = static_cast<size_t>(lag);
    if (i + 1 >= m_acf.size())
        return 0.0;
    const double f = lag - static_cast<double>(i);
    return m_acf[i] * (1.0 - f) + m_acf[i + 1] * f;
}

// The autocorrelation at one to four periods: a true beat period has peaks at every multiple.
double TempoEstimator::comb(double bpm) const {
    const double period = 60.0 / bpm * m_onsets.frameRate();
    double sum = 0.0;
    for (int k = 1; k <= 4; ++k)
        sum += autocorrelation(k * period);
    return sum;
}

double TempoEstimator::refine(double bpm, double range) const {
    double best = bpm, bestScore = -1.0;
    for (double b = bpm * (1.0 - range); b <= bpm * (1.0 + range); b += 0.01) {
        const double s = comb(b);
        if (s > bestScore) {
            bestScore = s;
            best = b;
        }
    }
    return best;
}

void TempoEstimator::windowStrength(const OnsetFunction& onsets, size_t begin, size_t end,
                                    double period, float cap, double& on, double& off) const {
    on = off = 0.0;
    const int steps = std::max(1, static_cast<int>(period));
    for (int p = 0; p < steps; ++p) {
        const double phase = period * p / steps;
        double onSum = 0.0, offSum = 0.0;
        int count = 0;
        for (double f = static_cast<double>(begin) + phase; f < static_cast<double>(end);
             f += period, ++count) {
            onSum += std::min(cap, onsets.peakNear(f, 1));
            offSum += std::min(cap, onsets.peakNear(f + 0.5 * period, 1));
        }
        if (count > 0 && onSum / count > on) {
            on = onSum / count;
            off = offSum / count;
        }
    }
}

double TempoEstimator::gridStrength(double bpm) const {
    const double period = 60.0 / bpm * m_onsets.frameRate();
    const auto window = static_cast<size_t>(kWindowSeconds * m_onsets.frameRate());
    double total = 0.0;
    int windows = 0;
    for (size_t begin = 0; begin + window / 2 < m_onsets.size() || windows == 0;
         begin += window / 2) {
        double on = 0.0, off = 0.0;
        // Capped at a typical onset: a grid is judged by how many of its beats carry one, not
        // by a few loud ones.
        windowStrength(m_onsets, begin, std::min(m_onsets.size(), begin + window), period, 1.0f, on,
                       off);
        total += on;
        ++windows;
        if (begin + window >= m_onsets.size())
            break;
    }
    return total / windows;
}

double TempoEstimator::confidence(double bpm) const {
    const double period = 60.0 / bpm * m_onsets.frameRate();
    const auto window = static_cast<size_t>(kWindowSeconds * m_onsets.frameRate());
    double on = 0.0, off = 0.0;
    for (size_t begin = 0; begin < m_onsets.size(); begin += window) {
        double a = 0.0, b = 0.0;
        windowStrength(m_onsets, begin, std::min(m_onsets.size(), begin + window), period, 1e9f, a,
                       b);
        on += a;
        off += b;
    }
    return on > 0.0 ? std::clamp(1.0 - off / on, 0.0, 1.0) : 0.0;
}

bool TempoEstimator::isSubdivision(double bpm, double range) const {
    const double period = 60.0 / bpm * m_onsets.frameRate();
    const auto window = static_cast<size_t>(kWindowSeconds * m_onsets.frameRate());
    double on = 0.0, between = 0.0, loud = 0.0, quiet = 0.0, backbeat = 0.0, offBackbeat = 0.0;
    int windows = 0;
    for (size_t begin = 0; begin < m_onsets.size(); begin += window, ++windows) {
        const size_t end = std::min(m_onsets.size(), begin + window);
        // Each window at its own tempo near `bpm`, so that a drift or a step in the tempo does
        // not smear the beats into the space between them.
        double score = 0.0, a = 0.0, b = 0.0;
        const double local =
            windowPeriod(begin, end, period / (1.0 + range), period * (1.0 + range), score);
        windowStrength(m_onsets, begin, end, local, 1e9f, a, b);
        on += a;
        between += b;
        // Every other beat against the rest: the grid of twice the period, on and halfway.
        windowStrength(m_energy, begin, end, 2.0 * local, 1e9f, a, b);
        loud += a;
        quiet += b;
        // The backbeat on every fourth beat against halfway between.
        windowStrength(m_backbeat, begin, end, 4.0 * local, 1e9f, a, b);
        backbeat += a;
        offBackbeat += b;
    }
    const bool everyOtherQuiet = quiet < kQuietShare * loud;
    const bool backbeatEveryFourth =
        backbeat > kBackbeatLevel * windows && offBackbeat < kBackbeatShare * backbeat;
    return on > 0.0 && between < kEmptyShare * on && (everyOtherQuiet || backbeatEveryFourth);
}

double TempoEstimator::windowPeriod(size_t begin, size_t end, double low, double high,
                                    double& score) const {
    const std::vector<float>& v = m_onsets.values();
    const auto first = static_cast<size_t>(std::max(1.0, std::floor(low)));
    const auto last = static_cast<size_t>(std::ceil(4.0 * high)) + 1;
    std::vector<double> acf(last + 2, 0.0);
    for (size_t lag = first; lag <= last && lag < end - begin; ++lag) {
        double sum = 0.0;
        for (size_t i = begin + lag; i < end; ++i)
            sum += static_cast<double>(v[i]) * v[i - lag];
        acf[lag] = sum / static_cast<double>(end - begin);
    }
    auto at = [&](double lag) {
        const auto i = static_cast<size_t>(lag);
        const double f = lag - static_cast<double>(i);
        return i + 1 < acf.size() ? acf[i] * (1.0 - f) + acf[i + 1] * f : 0.0;
    };
    double best = 0.5 * (low + high);
    score = 0.0;
    for (double p = low; p <= high; p += 0.1) {
        double s = 0.0;
        for (int k = 1; k <= 4; ++k)
            s += at(k * p);
        if (s > score) {
            score = s;
            best = p;
        }
    }
    return best;
}

std::vector<double> TempoEstimator::localPeriods(double bpm, double range) const {
    const size_t n = m_onsets.size();
    const double period = 60.0 / bpm * m_onsets.frameRate();
    std::vector<double> periods(n, period);
    const auto window = static_cast<size_t>(kWindowSeconds * m_onsets.frameRate());
    const size_t step = std::max<size_t>(1, window / 4);
    if (n < window)
        return periods;
    // One estimate every quarter window, centred on its window.
    std::vector<double> centres, local, scores;
    for (size_t begin = 0; begin + window <= n; begin += step) {
        double score = 0.0;
        local.push_back(windowPeriod(begin, begin + window, period / (1.0 + range),
                                     period * (1.0 + range), score));
        scores.push_back(score);
        centres.push_back(static_cast<double>(begin + window / 2));
    }
    // Windows much weaker than the typical one (breaks, silence) take their neighbours' tempo.
    std::vector<double> sorted = scores;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    const double typical = sorted[sorted.size() / 2];
    std::vector<size_t> valid;
    for (size_t w = 0; w < local.size(); ++w)
        if (scores[w] > 0.25 * typical)
            valid.push_back(w);
    if (valid.empty())
        return periods;
    // A median of three against single windows that catch a fill.
    std::vector<double> smooth(valid.size());
    for (size_t k = 0; k < valid.size(); ++k) {
        double a = local[valid[k > 0 ? k - 1 : k]], b = local[valid[k]],
               c = local[valid[k + 1 < valid.size() ? k + 1 : k]];
        smooth[k] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        while (k + 1 < valid.size() && centres[valid[k + 1]] <= x)
            ++k;
        if (x <= centres[valid.front()]) {
            periods[i] = smooth.front();
        } else if (k + 1 >= valid.size()) {
            periods[i] = smooth.back();
        } else {
            const double x0 = centres[valid[k]], x1 = centres[valid[k + 1]];
            periods[i] = smooth[k] + (smooth[k + 1] - smooth[k]) * (x - x0) / (x1 - x0);
        }
    }
    return periods;
}

TempoEstimate TempoEstimator::estimateBetween(size_t begin, size_t end, bool preferFast) const {
    const OnsetFunction onsets = m_onsets.slice(begin, end), energy = m_energy.slice(begin, end),
                        backbeat = m_backbeat.slice(begin, end);
    return TempoEstimator(onsets, energy, backbeat).estimate(preferFast);
}

void TempoEstimator::windowTempos(double bpm, std::vector<double>& tempos,
                                  std::vector<double>& scores) const {
    const double frameRate = m_onsets.frameRate(), period = 60.0 / bpm * frameRate;
    const auto window = static_cast<size_t>(kWindowSeconds * frameRate);
    for (size_t begin = 0; begin + window <= m_onsets.size(); begin += window / kWindowSteps) {
        double score = 0.0;
        tempos.push_back(frameRate * 60.0 /
                         windowPeriod(begin, begin + window, period / kChangeReach,
                                      period * kChangeReach, score));
        scores.push_back(score);
    }
}

std::vector<std::pair<size_t, size_t>> TempoEstimator::agreeingRuns(double bpm,
                                                                    double range) const {
    std::vector<double> tempos, scores;
    windowTempos(bpm, tempos, scores);
    std::vector<std::pair<size_t, size_t>> runs;
    if (tempos.empty())
        return runs;
    // Windows much weaker than the typical one (a break, an intro of pads) neither start nor
    // end a run; a window that disagrees with its run ends it. Runs too short to tell a tempo
    // (the windows across a change, a fill) are left out.
    const double typical = median(scores);
    std::vector<double> run;
    size_t first = 0, last = 0;
    auto close = [&] {
        if (run.size() >= kSideWindows)
            runs.push_back({first, last});
        run.clear();
    };
    for (size_t w = 0; w < tempos.size(); ++w) {
        if (scores[w] <= kStrongWindow * typical)
            continue;
        if (!run.empty() && std::fabs(tempos[w] / median(run) - 1.0) >= kAgreement)
            close();
        if (run.empty())
            first = w;
        run.push_back(tempos[w]);
        last = w;
    }
    close();
    // A drift goes from one run to the next by less than the local tempo follows.
    std::vector<std::pair<size_t, size_t>> joined;
    for (const auto& r : runs) {
        const std::vector<double> these(tempos.begin() + static_cast<long>(r.first),
                                        tempos.begin() + static_cast<long>(r.second) + 1);
        if (!joined.empty()) {
            const std::vector<double> before(
                tempos.begin() + static_cast<long>(joined.back().first),
                tempos.begin() + static_cast<long>(joined.back().second) + 1);
            const double a = median(before), b = median(these);
            if (std::max(a, b) < (1.0 + range) * std::min(a, b)) {
                joined.back().second = r.second;
                continue;
            }
        }
        joined.push_back(r);
    }
    return joined;
}

std::vector<TempoEstimator::Section> TempoEstimator::sections(double bpm, double range,
                                                              bool preferFast) const {
    const auto window = static_cast<size_t>(kWindowSeconds * m_onsets.frameRate());
    const size_t step = window / kWindowSteps, n = m_onsets.size();
    std::vector<Section> out;
    if (step == 0 || n < 3 * window)
        return out;
    // Each run's own tempo; runs whose tempos come out within `range` of each other (one music
    // whose windows read different tempos) are one section.
    size_t previousEnd = 0;
    for (const auto& [first, last] : agreeingRuns(bpm, range)) {
        const size_t begin = first * step, end = std::min(n, last * step + window);
        Section s;
        s.tempo = estimateBetween(begin, end, preferFast);
        if (s.tempo.bpm <= 0.0)
            continue;
        if (!out.empty()) {
            const double a = out.back().tempo.bpm, b = s.tempo.bpm;
            if (std::max(a, b) < (1.0 + range) * std::min(a, b)) {
                previousEnd = end;
                continue;
            }
            // After the last window all at the tempo before, before the first all at this one.
            s.from = std::max(out.back().to, previousEnd > window ? previousEnd - window : 0);
            s.to = std::max(s.from + 1, std::min(n, begin + window));
        }
        previousEnd = end;
        out.push_back(s);
    }
    return out;
}

TempoEstimate TempoEstimator::estimate(bool preferFast) const {
    TempoEstimate result;
    double best = 0.0, bestScore = -1.0;
    for (double bpm = kMinBpm; bpm <= kMaxBpm; bpm += 0.25) {
        const double s = comb(bpm);
        if (s > bestScore) {
            bestScore = s;
            best = bpm;
        }
    }
    if (bestScore <= 0.0)
        return result;
    // The comb's peak and its octaves; each is refined on its own peak of the comb.
    std::vector<double> candidates;
    for (double ratio : {1.0, 0.5, 2.0, 2.0 / 3.0, 1.5, 1.0 / 3.0, 3.0}) {
        const double bpm = best * ratio;
        if (bpm >= kMinBpm && bpm <= kMaxBpm)
            candidates.push_back(refine(bpm, 0.015));
    }
    std::vector<double> strength;
    double strongest = 0.0;
    for (double bpm : candidates) {
        strength.push_back(gridStrength(bpm));
        strongest = std::max(strongest, strength.back());
    }
    // The fastest tempo whose beats carry nearly all of the strongest grid's strength: a slower
    // octave always finds onsets on its fewer beats, a faster one only when they are there.
    const double share = preferFast ? kOctaveShareFast : kOctaveShare;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (strength[i] >= share * strongest && candidates[i] > result.bpm)
            result.bpm = candidates[i];
    // Those shares keep a grid that is only the music's finest subdivision, as every one of
    // its beats carries an onset: kick, hat, kick, hat read as beats of their own. Such a grid
    // gives way to the beat at half its tempo, unless the music is said to be fast.
    if (!preferFast && 0.5 * result.bpm >= kMinBpm && isSubdivision(result.bpm, 0.15))
        result.bpm = refine(0.5 * result.bpm, 0.015);
    result.confidence = confidence(result.bpm);
    return result;
}

} // namespace BeatTrack
