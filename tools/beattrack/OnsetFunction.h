#pragma once

// The onset strength of a track frame by frame, and the onsets picked from it, from aubio's
// onset detector.

#include "tools/beattrack/AudioDecoder.h"

#include <string>
#include <vector>

namespace BeatTrack {

class OnsetFunction {
public:
    // `method` is one of aubio's onset functions (default, energy, hfc, complex, phase,
    // specdiff, kl, mkl, specflux).
    bool compute(const Audio& audio, const std::string& method, std::string& error);

    // Strength per frame: positive, its rises kept and scaled so that a typical onset is 1.
    const std::vector<float>& values() const { return m_values; }
    size_t size() const { return m_values.size(); }
    double frameRate() const { return m_frameRate; }
    // Seconds of a (fractional) frame, the detector's latency taken off.
    double timeOf(double frame) const { return frame / m_frameRate - m_latency; }
    double frameOf(double seconds) const { return (seconds + m_latency) * m_frameRate; }
    // Largest value within `radius` frames of `frame`, and the peak's fractional frame.
    float peakNear(double frame, int radius, double* peakFrame = nullptr) const;
    // The onsets aubio picked, in seconds, ascending.
    const std::vector<double>& onsets() const { return m_onsets; }
    double seconds() const { return m_seconds; }

private:
    void normalise();

    std::vector<float> m_values;
    std::vector<double> m_onsets;
    double m_frameRate = 0.0, m_latency = 0.0, m_seconds = 0.0;
};

} // namespace BeatTrack
