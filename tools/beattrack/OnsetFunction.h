#pragma once

// The onset strength of a track frame by frame, and the onsets picked from it, from aubio's
// onset detector; or the rise of the energy in one band of frequencies, on the same frames.

#include "tools/beattrack/AudioDecoder.h"

#include <string>
#include <vector>

namespace BeatTrack {

class OnsetFunction {
public:
    // `method` is one of aubio's onset functions (default, energy, hfc, complex, phase,
    // specdiff, kl, mkl, specflux).
    bool compute(const Audio& audio, const std::string& method, std::string& error);
    // The rise of the energy between `lowHz` and `highHz` (0: no lower edge), through aubio's
    // biquads, on the frames of compute(); all zero when the band holds next to nothing of the
    // track, so that a band without instruments does not turn its noise into onsets.
    bool computeBand(const Audio& audio, double lowHz, double highHz, std::string& error);
    // The strength of both, `weight` × the other's rise over `floor` added to this one's, frame
    // by frame; the floor keeps a band's reverb and leakage from carrying beats of their own.
    void add(const OnsetFunction& other, float weight, float floor);
    // Frames [begin, end) as a function of their own, its frames counted from `begin`.
    OnsetFunction slice(size_t begin, size_t end) const;
    size_t firstFrame() const { return m_first; }

    // Strength per frame: positive, its rises kept and scaled so that a typical onset is 1.
    const std::vector<float>& values() const { return m_values; }
    size_t size() const { return m_values.size(); }
    double frameRate() const { return m_frameRate; }
    // Seconds of a (fractional) frame, the detector's latency taken off.
    double timeOf(double frame) const {
        return (frame + static_cast<double>(m_first)) / m_frameRate - m_latency;
    }
    double frameOf(double seconds) const {
        return (seconds + m_latency) * m_frameRate - static_cast<double>(m_first);
    }
    // Largest value within `radius` frames of `frame`, and the peak's fractional frame.
    float peakNear(double frame, int radius, double* peakFrame = nullptr) const;
    // The onsets aubio picked, in seconds, ascending.
    const std::vector<double>& onsets() const { return m_onsets; }
    double seconds() const { return m_seconds; }

private:
    void start(const Audio& audio, unsigned hop);
    void normalise();

    std::vector<float> m_values;
    std::vector<double> m_onsets;
    double m_frameRate = 0.0, m_latency = 0.0, m_seconds = 0.0;
    size_t m_first = 0; // of a slice, in the whole track's frames
};

} // namespace BeatTrack
