#include "tools/beattrack/OnsetFunction.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace BeatTrack {

namespace {

struct OnsetDeleter {
    void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
};
struct VectorDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};

// About 5.8 ms a frame whatever the rate, so that beats can be placed well inside 20 ms.
unsigned hopFor(long rate) {
    return rate > 64000 ? 512u : rate > 32000 ? 256u : 128u;
}

} // namespace

bool OnsetFunction::compute(const Audio& audio, const std::string& method, std::string& error) {
    m_values.clear();
    m_onsets.clear();
    const unsigned hop = hopFor(audio.rate), window = 4 * hop;
    const auto rate = static_cast<uint_t>(audio.rate);
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset(
        new_aubio_onset(method.c_str(), window, hop, rate));
    std::unique_ptr<fvec_t, VectorDeleter> input(new_fvec(hop)), output(new_fvec(1));
    if (!onset || !input || !output) {
        error = "cannot start aubio's onset detector with the method \"" + method + "\"";
        return false;
    }
    aubio_onset_set_silence(onset.get(), -60.0f);
    aubio_onset_set_minioi_ms(onset.get(), 40.0f);
    m_frameRate = static_cast<double>(audio.rate) / hop;
    m_seconds = audio.seconds();
    // A frame's spectrum covers the window that ends with its hop, so an attack shows in the
    // first frame whose window reaches it: on clicks and on drums the peak comes out within a
    // millisecond or two of this.
    m_latency = 0.45 * hop / audio.rate;
    const size_t n = audio.mono.size();
    m_values.reserve(n / hop + 1);
    for (size_t at = 0; at < n; at += hop) {
        for (unsigned i = 0; i < hop; ++i)
            input->data[i] = at + i < n ? audio.mono[at + i] : 0.0f;
        aubio_onset_do(onset.get(), input.get(), output.get());
        m_values.push_back(aubio_onset_get_descriptor(onset.get()));
        // The detector's own delay is taken off its times; near the start that can wrap.
        const double last = static_cast<double>(aubio_onset_get_last(onset.get())) / audio.rate;
        if (output->data[0] != 0.0f && last <= m_seconds)
            m_onsets.push_back(last);
    }
    std::sort(m_onsets.begin(), m_onsets.end());
    normalise();
    return true;
}

// Keeps what rises above the mean of the quarter second before, then scales by the 95th
// percentile of the frames that carry something, so loud and quiet tracks read alike.
void OnsetFunction::normalise() {
    const size_t n = m_values.size();
    const size_t span = std::max<size_t>(1, static_cast<size_t>(0.25 * m_frameRate));
    std::vector<float> raw = m_values;
    double sum = 0.0; // of the `span` frames before i (zeros before the start)
    for (size_t i = 0; i < n; ++i) {
        m_values[i] = static_cast<float>(std::max(0.0, raw[i] - sum / static_cast<double>(span)));
        sum += raw[i];
        if (i >= span)
            sum -= raw[i - span];
    }
    std::vector<float> active;
    for (float v : m_values)
        if (v > 0.0f)
            active.push_back(v);
    if (active.empty())
        return;
    const size_t k = active.size() * 95 / 100;
    std::nth_element(active.begin(), active.begin() + static_cast<long>(k), active.end());
    const float scale = active[k] > 0.0f ? active[k] : 1.0f;
    for (float& v : m_values)
        v = std::min(v / scale, 4.0f);
}

float OnsetFunction::peakNear(double frame, int radius, double* peakFrame) const {
    const long centre = std::lround(frame);
    long best = -1;
    for (long i = centre - radius; i <= centre + radius; ++i)
        if (i >= 0 && i < static_cast<long>(m_values.size()) &&
            (best < 0 || m_values[static_cast<size_t>(i)] > m_values[static_cast<size_t>(best)]))
            best = i;
    if (best < 0)
        return 0.0f;
    const auto b = static_cast<size_t>(best);
    if (peakFrame) {
        // A parabola through the peak and its neighbours places it between frames.
        double offset = 0.0;
        if (b > 0 && b + 1 < m_values.size()) {
            const double l = m_values[b - 1], c = m_values[b], r = m_values[b + 1];
            const double d = l - 2.0 * c + r;
            if (d < 0.0)
                offset = std::clamp(0.5 * (l - r) / d, -0.5, 0.5);
        }
        *peakFrame = static_cast<double>(best) + offset;
    }
    return m_values[b];
}

} // namespace BeatTrack
