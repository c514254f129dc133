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
struct FilterDeleter {
    void operator()(aubio_filter_t* f) const { del_aubio_filter(f); }
};
using Filter = std::unique_ptr<aubio_filter_t, FilterDeleter>;

// A Butterworth section (Q = 1/sqrt 2) of the audio cookbook, low- or high-pass.
Filter butterworth(double hz, double rate, bool highPass) {
    const double w = 2.0 * 3.14159265358979323846 * std::min(hz, 0.45 * rate) / rate;
    const double alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1.0 + alpha;
    const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
    return Filter(new_aubio_filter_biquad(0.5 * std::fabs(b1) / a0, b1 / a0,
                                          0.5 * std::fabs(b1) / a0, -2.0 * c / a0,
                                          (1.0 - alpha) / a0));
}

// About 5.8 ms a frame whatever the rate, so that beats can be placed well inside 20 ms.
unsigned hopFor(long rate) {
    return rate > 64000 ? 512u : rate > 32000 ? 256u : 128u;
}

} // namespace

bool OnsetFunction::compute(const Audio& audio, const std::string& method, std::string& error) {
    const unsigned hop = hopFor(audio.rate), window = 4 * hop;
    const auto rate = static_cast<uint_t>(audio.rate);
    start(audio, hop);
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset(
        new_aubio_onset(method.c_str(), window, hop, rate));
    std::unique_ptr<fvec_t, VectorDeleter> input(new_fvec(hop)), output(new_fvec(1));
    if (!onset || !input || !output) {
        error = "cannot start aubio's onset detector with the method \"" + method + "\"";
        return false;
    }
    aubio_onset_set_silence(onset.get(), -60.0f);
    aubio_onset_set_minioi_ms(onset.get(), 40.0f);
    const size_t n = audio.mono.size();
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

void OnsetFunction::start(const Audio& audio, unsigned hop) {
    m_values.clear();
    m_onsets.clear();
    m_first = 0;
    m_frameRate = static_cast<double>(audio.rate) / hop;
    m_seconds = audio.seconds();
    // A frame's spectrum covers the window that ends with its hop, so an attack shows in the
    // first frame whose window reaches it: on clicks and on drums the peak comes out within a
    // millisecond or two of this.
    m_latency = 0.45 * hop / audio.rate;
    m_values.reserve(audio.mono.size() / hop + 1);
}

bool OnsetFunction::computeBand(const Audio& audio, double lowHz, double highHz,
                                std::string& error) {
    const unsigned hop = hopFor(audio.rate), window = 4 * hop;
    start(audio, hop);
    // Two sections at each edge: 24 dB an octave, so that a hat's noise is gone from the kick's
    // band and the kick's body from a snare's.
    std::vector<Filter> filters;
    for (int i = 0; i < 2; ++i) {
        filters.push_back(butterworth(highHz, static_cast<double>(audio.rate), false));
        if (lowHz > 0.0)
            filters.push_back(butterworth(lowHz, static_cast<double>(audio.rate), true));
    }
    std::unique_ptr<fvec_t, VectorDeleter> input(new_fvec(hop));
    for (const Filter& f : filters)
        if (!f || !input) {
            error = "cannot start aubio's filters";
            return false;
        }
    // The energy of the window that ends with each hop, as the onset detector frames it.
    const size_t n = audio.mono.size();
    std::vector<double> hops, energy;
    double total = 0.0, bandTotal = 0.0;
    for (size_t at = 0; at < n; at += hop) {
        double sum = 0.0;
        for (unsigned i = 0; i < hop; ++i) {
            input->data[i] = at + i < n ? audio.mono[at + i] : 0.0f;
            total += static_cast<double>(input->data[i]) * input->data[i];
        }
        for (const Filter& f : filters)
            aubio_filter_do(f.get(), input.get());
        for (unsigned i = 0; i < hop; ++i)
            sum += static_cast<double>(input->data[i]) * input->data[i];
        bandTotal += sum;
        hops.push_back(sum);
        const size_t k = hops.size();
        double e = 0.0;
        for (size_t j = k > window / hop ? k - window / hop : 0; j < k; ++j)
            e += hops[j];
        energy.push_back(e);
    }
    // Under -40 dB of the whole: leakage, not an instrument.
    const bool empty = bandTotal < 1e-4 * total;
    for (size_t i = 0; i < energy.size(); ++i)
        m_values.push_back(
            empty || i == 0 ? 0.0f : static_cast<float>(std::max(0.0, energy[i] - energy[i - 1])));
    normalise();
    return true;
}

void OnsetFunction::add(const OnsetFunction& other, float weight, float floor) {
    for (size_t i = 0; i < m_values.size() && i < other.m_values.size(); ++i)
        m_values[i] += weight * std::max(0.0f, other.m_values[i] - floor);
}

OnsetFunction OnsetFunction::slice(size_t begin, size_t end) const {
    OnsetFunction out = *this;
    end = std::min(end, m_values.size());
    begin = std::min(begin, end);
    out.m_values.assign(m_values.begin() + static_cast<long>(begin),
                        m_values.begin() + static_cast<long>(end));
    out.m_first = m_first + begin;
    out.m_onsets.clear();
    for (double t : m_onsets)
        if (out.frameOf(t) >= 0.0 && out.frameOf(t) < static_cast<double>(out.m_values.size()))
            out.m_onsets.push_back(t);
    out.m_seconds = out.timeOf(static_cast<double>(out.m_values.size()));
    return out;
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
