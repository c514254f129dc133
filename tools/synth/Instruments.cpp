/*
 * Synthesises single notes and adds them to a stereo buffer. renderVoice picks a generator by
 * instrument name; the generator runs its oscillators, noise and filters sample by sample from the
 * start of the note and hands each result to VoiceWriter, which adds it at the right place or
 * drops it. Several generators read cutoff and resonance through ParamCurve at the score's beat,
 * so automation follows the song and not the note. Noise is seeded from the context, which makes a
 * voice repeatable. The lengths in voiceTailSamples mirror those in the generators and have to be
 * kept in step with them.
 */
#include "tools/synth/Instruments.h"

#include "tools/synth/Dsp.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Synth {

ParamCurve::ParamCurve(const Score& score, const std::string& instrument, const std::string& param,
                       double fallback)
    : m_default(fallback) {
    // There is no early exit, so when a parameter is set several times the last setting wins over
    // the earlier ones and the fallback.
    for (const Setting& s : score.settings)
        if (s.instrument == instrument && s.param == param)
            m_default = s.value;
    for (const Automation& a : score.automations)
        if (a.instrument == instrument && a.param == param)
            m_segments.push_back(a);
    // Stability matters: segments with the same start keep the score's order, and at() picks the
    // last of them.
    std::stable_sort(
        m_segments.begin(), m_segments.end(),
        [](const Automation& a, const Automation& b) { return a.beginBeat < b.beginBeat; });
}

// Before the first segment the default applies; after a segment ends, its final value holds until
// the next one starts. Where segments overlap, the later start takes over at once.
double ParamCurve::at(double beat) const {
    const Automation* current = nullptr;
    for (const Automation& a : m_segments) {
        if (a.beginBeat > beat)
            break;
        current = &a;
    }
    if (!current)
        return m_default;
    // This return also covers a segment of zero length, which would otherwise divide by zero
    // below.
    if (beat >= current->endBeat)
        return current->to;
    double x = (beat - current->beginBeat) / (current->endBeat - current->beginBeat);
    switch (current->curve) {
        case Curve::Exponential:
            // Moves by equal ratios, so 200 to 800 passes 400 halfway, where a linear curve passes
            // 500. Both ends must be non-zero and of the same sign.
            return current->from * std::pow(current->to / current->from, x);
        case Curve::Smooth:
            // Flattens both ends of the ramp: a quarter of the way in, x is 0.156.
            x = x * x * (3.0 - 2.0 * x);
            break;
        case Curve::Linear:
            break;
    }
    return current->from + (current->to - current->from) * x;
}

namespace {

//                                  gain  cutoff  res  reverb delay duck  pan   width
const std::map<std::string, InstrumentDefaults> kDefaults = {
    {"kick", {0.85, 20000, 0.7, 0.02, 0.00, 0.0, 0.00, 1.0}},
    {"snare", {0.75, 20000, 0.7, 0.18, 0.00, 0.0, 0.00, 1.0}},
    {"hat", {0.26, 20000, 0.7, 0.08, 0.00, 0.0, 0.18, 1.0}},
    {"ohat", {0.18, 20000, 0.7, 0.10, 0.00, 0.0, -0.15, 1.0}},
    {"crash", {0.22, 20000, 0.7, 0.25, 0.00, 0.0, 0.00, 1.0}},
    {"sub", {0.55, 20000, 0.7, 0.00, 0.00, 0.7, 0.00, 1.0}},
    {"reese", {0.30, 900, 1.1, 0.04, 0.00, 0.6, 0.00, 1.0}},
    {"pad", {0.24, 2400, 0.8, 0.35, 0.00, 0.35, 0.00, 1.0}},
    {"lead", {0.32, 7000, 0.8, 0.25, 0.30, 0.2, 0.00, 1.0}},
    {"pluck", {0.16, 900, 1.4, 0.20, 0.35, 0.2, 0.00, 1.0}},
    {"noise", {0.12, 900, 2.0, 0.30, 0.00, 0.2, 0.00, 1.0}},
    {"riser", {0.20, 20000, 0.7, 0.30, 0.10, 0.0, 0.00, 1.0}},
    {"impact", {0.70, 20000, 0.7, 0.45, 0.00, 0.0, 0.00, 1.0}},
};

constexpr double kFs = kSampleRate;

// Walks the samples of one voice and adds them where the buffer covers them.
class VoiceWriter {
public:
    explicit VoiceWriter(const VoiceContext& c) : m_c(c) {}
    void add(long long i, double left, double right) const {
        // Converts a voice sample to a buffer index. With the note at 1000 and the buffer starting
        // at 1500, voice sample 600 goes to index 100, and samples before 500 are dropped. The
        // generators still compute the dropped ones, so phases and filters are in the right state
        // when the buffer begins.
        long long at = m_c.startSample + i - m_c.first;
        if (at >= 0 && at < m_c.size) {
            m_c.left[at] += static_cast<float>(left);
            m_c.right[at] += static_cast<float>(right);
        }
    }
    // The score's beat at voice sample i, for automation.
    double beatAt(long long i) const {
        return m_c.score->secondsToBeat((m_c.startSample + i) / kFs);
    }
    double cutoff(long long i) const { return m_c.cutoff->at(beatAt(i)); }
    double resonance(long long i) const { return m_c.resonance->at(beatAt(i)); }

private:
    // A reference, so the context must outlive the writer.
    const VoiceContext& m_c;
};

double heldSeconds(const VoiceContext& c) {
    return c.score->beatToSeconds(c.note->length);
}

// Six detuned square waves: the metallic part of hats and cymbals.
class Metal {
public:
    explicit Metal(double scale) {
        static const double kRatios[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        // The table holds frequencies in hertz; dividing by the sample rate turns them into cycles
        // per sample.
        for (int i = 0; i < 6; ++i)
            m_step[i] = kRatios[i] * scale / kFs;
    }
    double tick() {
        double sum = 0.0;
        for (int i = 0; i < 6; ++i) {
            m_phase[i] += m_step[i];
            m_phase[i] -= std::floor(m_phase[i]);
            // Plain squares with no band-limiting. The average of the six stays within -1 to 1.
            sum += m_phase[i] < 0.5 ? 1.0 : -1.0;
        }
        return sum / 6.0;
    }

private:
    double m_phase[6] = {0.0, 0.31, 0.62, 0.17, 0.85, 0.44};
    double m_step[6] = {};
};

void kick(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rng(c.seed);
    Biquad clickFilter;
    clickFilter.highPass(1800.0, 0.7);
    // Fixed length: the note's own length plays no part in a kick.
    const long long n = static_cast<long long>(0.5 * kFs);
    const double v = c.note->velocity;
    double phase = 0.0;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        // The pitch starts at 47 + 150 + 320 = 517 Hz and falls to 47 Hz, the largest part within
        // a few milliseconds.
        double hz = 47.0 + 150.0 * std::exp(-t / 0.028) + 320.0 * std::exp(-t / 0.0035);
        // The phase is accumulated because the frequency changes; computing sin(2 pi * hz * t)
        // directly would bend the pitch wrongly.
        phase += 2.0 * kPi * hz / kFs;
        double attack = std::fmin(1.0, i / 22.0);
        // Fades the last 20 ms to zero, since the exponential has not died out when the loop ends
        // and would stop with a click.
        double tail = std::fmin(1.0, (n - i) / (0.02 * kFs));
        double body = std::sin(phase) * attack * tail * std::exp(-t / 0.24);
        // The division brings a full-scale peak back to 1 after the saturation.
        body = std::tanh(1.7 * body) / std::tanh(1.7);
        double click = clickFilter.tick(rng.bipolar()) * std::exp(-t / 0.0016) * 0.45;
        double s = v * (0.95 * body + click);
        out.add(i, s, s);
    }
}

void snare(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rng(c.seed);
    Biquad hp, lp;
    hp.highPass(1100.0, 0.7);
    lp.lowPass(9500.0, 0.7);
    const double v = c.note->velocity;
    const double decay = v < 0.5 ? 0.5 : 1.0; // ghost notes are short as well as soft
    const long long n = static_cast<long long>(0.45 * kFs);
    double p1 = 0.0, p2 = 0.0;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        // The two tones drop from 273 to 182 Hz and from 430 to 331 Hz as the note starts.
        p1 += 2.0 * kPi * 182.0 * (1.0 + 0.5 * std::exp(-t / 0.012)) / kFs;
        p2 += 2.0 * kPi * 331.0 * (1.0 + 0.3 * std::exp(-t / 0.01)) / kFs;
        double tone = 0.55 * std::sin(p1) * std::exp(-t / (0.07 * decay)) +
                      0.25 * std::sin(p2) * std::exp(-t / (0.035 * decay));
        double noise = lp.tick(hp.tick(rng.bipolar())) *
                       (0.85 * std::exp(-t / (0.15 * decay)) + 0.4 * std::exp(-t / 0.01));
        double attack = std::fmin(1.0, i / 30.0);
        double tail = std::fmin(1.0, (n - i) / (0.02 * kFs));
        // Velocity is applied after the saturation, so it sets the loudness without altering the
        // amount of distortion.
        double s = v * std::tanh(1.3 * (tone + noise) * attack * tail);
        out.add(i, s, s);
    }
}

void cymbal(const VoiceContext& c, double decaySeconds, double lengthSeconds, double hpHz,
            double metalMix, bool stereo) {
    VoiceWriter out(c);
    // The right seed is derived from the left so that the two noise streams differ yet stay
    // repeatable.
    Random rngL(c.seed), rngR(c.seed ^ 0x5bd1e995u);
    // The threshold separates the callers: both hats pass 7000 Hz or more and get the higher
    // partials, the crash passes 4500 Hz and gets the lower ones.
    Metal metal(hpHz > 6000.0 ? 1.9 : 1.4);
    // Two filters in series per channel double the slope. Each needs its own state, so they cannot
    // be shared between the sides.
    Biquad hl1, hl2, hr1, hr2;
    hl1.highPass(hpHz, 0.7);
    hl2.highPass(hpHz, 0.7);
    hr1.highPass(hpHz, 0.7);
    hr2.highPass(hpHz, 0.7);
    const double v = c.note->velocity;
    // Harder hits ring longer: 1.1 times the given decay at velocity 1, 0.9 times at 0.5.
    const double decay = decaySeconds * (0.7 + 0.4 * v);
    const long long n = static_cast<long long>(lengthSeconds * kFs);
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        double env =
            std::exp(-t / decay) * std::fmin(1.0, i / 8.0) * std::fmin(1.0, (n - i) / (0.01 * kFs));
        double m = metalMix * metal.tick();
        double nl = rngL.bipolar();
        // In mono both sides use the same noise, and as the metal part is common to both, left and
        // right come out identical.
        double nr = stereo ? rngR.bipolar() : nl;
        double l = hl2.tick(hl1.tick(nl + m)) * env * v;
        double r = hr2.tick(hr1.tick(nr + m)) * env * v;
        out.add(i, l, r);
    }
}

void sub(const VoiceContext& c) {
    VoiceWriter out(c);
    const Adsr env{0.004, 0.1, 1.0, 0.04};
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(env.length(held) * kFs) + 1;
    const double hz = midiToHz(c.note->midi);
    const double v = c.note->velocity;
    double phase = 0.0;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        phase += 2.0 * kPi * hz / kFs;
        double s = std::sin(phase) + 0.12 * std::sin(2.0 * phase);
        // The envelope sits inside the tanh, so the tone gets cleaner as it fades. In reese() it
        // is applied outside and the distortion stays constant.
        s = v * std::tanh(1.3 * s * env.at(t, held));
        out.add(i, s, s);
    }
}

void reese(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rng(c.seed);
    const Adsr env{0.005, 0.2, 0.85, 0.06};
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(env.length(held) * kFs) + 1;
    // The detuned pair sounds an octave above the written note; the third saw runs at half this
    // frequency, which is the note itself.
    const double hz = midiToHz(c.note->midi + 12);
    const double v = c.note->velocity;
    SawOsc a, b, m;
    // The order of these draws is part of the sound: changing it gives the same seed different
    // starting phases.
    a.setPhase(rng.unit());
    b.setPhase(rng.unit());
    m.setPhase(rng.unit());
    // 14 cents below and above. The lower saw feeds the left channel and the upper one the right,
    // with the third common to both.
    const double hzA = hz * std::pow(2.0, -0.14 / 12.0), hzB = hz * std::pow(2.0, 0.14 / 12.0);
    Svf fl, fr;
    Biquad hl, hr;
    hl.highPass(85.0, 0.7);
    hr.highPass(85.0, 0.7);
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        // Coefficients are refreshed every 32 samples, about 0.7 ms, to save a tangent and two
        // curve lookups per sample. The first pass must hit this branch, as an Svf that was never
        // set up has zero coefficients and lets nothing through its low output.
        if (i % 32 == 0) {
            // Each note opens the filter to 2.6 times the curve's value and settles back with an
            // 80 ms time constant: 900 Hz starts at 2340 Hz.
            double cutoff = out.cutoff(i) * (1.0 + 1.6 * std::exp(-t / 0.08));
            double q = out.resonance(i);
            fl.setup(cutoff, q);
            fr.setup(cutoff, q);
        }
        double sa = a.tick(hzA), sb = b.tick(hzB), sm = 0.6 * m.tick(hz * 0.5);
        fl.tick(sa + sm);
        fr.tick(sb + sm);
        double e = env.at(t, held) * v;
        double l = std::tanh(2.2 * hl.tick(fl.low())) * 0.7 * e;
        double r = std::tanh(2.2 * hr.tick(fr.low())) * 0.7 * e;
        out.add(i, l, r);
    }
}

void pad(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rng(c.seed);
    const Adsr env{0.9, 0.6, 0.85, 1.6};
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(env.length(held) * kFs) + 1;
    const double hz = midiToHz(c.note->midi);
    const double v = c.note->velocity;
    static const double kDetune[5] = {-0.17, -0.08, 0.0, 0.08, 0.17};
    // Saws detuned by the same amount in opposite directions sit on opposite sides, which spreads
    // the chorus while keeping both channels balanced.
    static const double kPan[5] = {-0.85, 0.45, 0.0, -0.45, 0.85};
    SawOsc osc[5];
    double step[5], gl[5], gr[5];
    for (int k = 0; k < 5; ++k) {
        osc[k].setPhase(rng.unit());
        step[k] = hz * std::pow(2.0, kDetune[k] / 12.0);
        panGains(kPan[k], gl[k], gr[k]);
    }
    Svf fl, fr;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        if (i % 32 == 0) {
            // The sweep runs on song time, not note time, so pad notes sounding together move in
            // step whenever each of them began.
            double absolute = (c.startSample + i) / kFs;
            double lfo = 1.0 + 0.18 * std::sin(2.0 * kPi * 0.11 * absolute);
            fl.setup(out.cutoff(i) * lfo, out.resonance(i));
            // A cutoff 3 % higher on the right makes the two sides differ slightly.
            fr.setup(out.cutoff(i) * lfo * 1.03, out.resonance(i));
        }
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 5; ++k) {
            double s = osc[k].tick(step[k]);
            l += s * gl[k];
            r += s * gr[k];
        }
        fl.tick(l);
        fr.tick(r);
        double e = env.at(t, held) * v * 0.16;
        out.add(i, fl.low() * e, fr.low() * e);
    }
}

void lead(const VoiceContext& c) {
    VoiceWriter out(c);
    const Adsr env{0.006, 0.25, 0.7, 0.18};
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(env.length(held) * kFs) + 1;
    const double hz = midiToHz(c.note->midi);
    const double v = c.note->velocity;
    double carrier[2] = {0.0, 0.0}, modulator[2] = {0.0, 0.0}, vibrato = 0.0;
    const double detune[2] = {1.0, std::pow(2.0, 0.09 / 12.0)};
    Svf fl, fr;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        if (i % 32 == 0) {
            fl.setup(out.cutoff(i), out.resonance(i));
            fr.setup(out.cutoff(i), out.resonance(i));
        }
        vibrato += 2.0 * kPi * 5.2 / kFs;
        // Vibrato is absent for the first 0.15 s and reaches full depth, about 8 cents, at 0.45 s.
        double depth = 0.0045 * std::fmin(1.0, std::fmax(0.0, (t - 0.15) / 0.3));
        double f = hz * (1.0 + depth * std::sin(vibrato));
        // The modulation index falls from 3.3 to 1.1, so the attack is bright and the held tone
        // mellower.
        double index = 1.1 + 2.2 * std::exp(-t / 0.18);
        double s[2];
        for (int k = 0; k < 2; ++k) {
            carrier[k] += 2.0 * kPi * f * detune[k] / kFs;
            // A modulator at twice the carrier's frequency produces odd harmonics only.
            modulator[k] += 2.0 * kPi * 2.0 * f * detune[k] / kFs;
            s[k] = std::sin(carrier[k] + index * std::sin(modulator[k]));
        }
        fl.tick(s[0]);
        fr.tick(s[1]);
        double e = env.at(t, held) * v * 0.5;
        out.add(i, fl.low() * e, fr.low() * e);
    }
}

void pluck(const VoiceContext& c) {
    VoiceWriter out(c);
    // Long notes are cut at 1.5 s; voiceTailSamples repeats this cap and the 0.08 s release.
    const double held = std::fmin(heldSeconds(c), 1.5);
    const double release = 0.08;
    const long long n = static_cast<long long>((held + release) * kFs) + 1;
    const double hz = midiToHz(c.note->midi);
    const double v = c.note->velocity;
    PulseOsc osc;
    Svf filter;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        if (i % 32 == 0)
            filter.setup(out.cutoff(i) + 4200.0 * std::exp(-t / 0.09), out.resonance(i));
        // The width moves between 0.13 and 0.37. It has to stay between 0 and 1, as PulseOsc wraps
        // the shifted phase with a single subtraction.
        double width = 0.25 + 0.12 * std::sin(2.0 * kPi * 0.3 * t);
        filter.tick(osc.tick(hz, width));
        double gate = t <= held ? 1.0 : std::fmax(0.0, 1.0 - (t - held) / release);
        double e = std::exp(-t / 0.45) * gate * std::fmin(1.0, i / 40.0) * v * 0.6;
        double s = filter.low() * e;
        out.add(i, s, s);
    }
}

void noiseBed(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rngL(c.seed), rngR(c.seed * 31 + 7);
    const Adsr env{2.5, 1.0, 1.0, 2.5};
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(env.length(held) * kFs) + 1;
    const double v = c.note->velocity;
    Svf fl, fr;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        if (i % 32 == 0) {
            double absolute = (c.startSample + i) / kFs;
            double lfo = 1.0 + 0.25 * std::sin(2.0 * kPi * 0.07 * absolute);
            fl.setup(out.cutoff(i) * lfo, out.resonance(i));
            // Dividing where the left side multiplies makes the two cutoffs drift in opposite
            // directions.
            fr.setup(out.cutoff(i) / lfo, out.resonance(i));
        }
        fl.tick(rngL.bipolar());
        fr.tick(rngR.bipolar());
        double e = env.at(t, held) * v * 0.8;
        out.add(i, fl.band() * e, fr.band() * e);
    }
}

void riser(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rngL(c.seed), rngR(c.seed * 17 + 3);
    const double held = heldSeconds(c);
    const long long n = static_cast<long long>(held * kFs);
    const double v = c.note->velocity;
    Svf fl, fr;
    double phase = 0.0;
    for (long long i = 0; i < n; ++i) {
        // Progress through the note, from 0 to just under 1. A note of zero length never enters
        // the loop, so n is not zero here.
        double x = static_cast<double>(i) / n;
        if (i % 32 == 0) {
            // Rises by equal ratios from 250 to 8500 Hz, passing about 1458 Hz halfway.
            double hz = 250.0 * std::pow(8500.0 / 250.0, x);
            fl.setup(hz, 2.5);
            fr.setup(hz * 1.05, 2.5);
        }
        double nl = rngL.bipolar(), nr = rngR.bipolar();
        double mid = 0.5 * (nl + nr);
        double width = 0.3 + 0.7 * x; // widens as it rises
        // Width 0 would give both sides the same noise and 1 would make them independent; the note
        // starts at 0.3.
        fl.tick(mid + width * (nl - mid));
        fr.tick(mid + width * (nr - mid));
        // The tone climbs three octaves over the note, from 140 to 1120 Hz.
        phase += 2.0 * kPi * 140.0 * std::pow(2.0, 3.0 * x) / kFs;
        double tone = 0.18 * std::sin(phase);
        // The swell is steep: halfway through, the gain is about 0.22. The last 15 ms fade out so
        // the cut at the note's end does not click.
        double e = std::pow(x, 2.2) * std::fmin(1.0, (n - i) / (0.015 * kFs)) * v;
        out.add(i, (fl.band() + tone) * e, (fr.band() + tone) * e);
    }
}

void impact(const VoiceContext& c) {
    VoiceWriter out(c);
    Random rngL(c.seed), rngR(c.seed * 13 + 5);
    const long long n = static_cast<long long>(4.0 * kFs);
    const double v = c.note->velocity;
    Svf fl, fr;
    double phase = 0.0;
    for (long long i = 0; i < n; ++i) {
        double t = i / kFs;
        if (i % 32 == 0) {
            double hz = 200.0 + 3500.0 * std::exp(-t / 0.3);
            fl.setup(hz, 0.8);
            fr.setup(hz * 1.1, 0.8);
        }
        // The boom falls from 131 to 36 Hz, mostly within the first fifth of a second.
        phase += 2.0 * kPi * (36.0 + 95.0 * std::exp(-t / 0.06)) / kFs;
        double boom = std::tanh(1.5 * std::sin(phase) * std::exp(-t / 1.0));
        fl.tick(rngL.bipolar());
        fr.tick(rngR.bipolar());
        double air = 0.55 * std::exp(-t / 0.4);
        double e = std::fmin(1.0, i / 20.0) * std::fmin(1.0, (n - i) / (0.05 * kFs)) * v;
        out.add(i, (boom + fl.low() * air) * e, (boom + fr.low() * air) * e);
    }
}

} // namespace

// An unknown name throws std::out_of_range. The reference points into a constant table and stays
// valid while the program runs.
const InstrumentDefaults& instrumentDefaults(const std::string& instrument) {
    return kDefaults.at(instrument);
}

// Unlike instrumentDefaults, an unknown name is ignored and adds nothing. A new instrument needs a
// branch here, a row in the defaults table and a matching length in voiceTailSamples.
void renderVoice(const std::string& instrument, const VoiceContext& c) {
    if (instrument == "kick")
        kick(c);
    else if (instrument == "snare")
        snare(c);
    else if (instrument == "hat")
        cymbal(c, 0.032, 0.2, 7500.0, 0.35, false);
    else if (instrument == "ohat")
        cymbal(c, 0.26, 0.9, 7000.0, 0.35, false);
    else if (instrument == "crash")
        cymbal(c, 1.1, 3.5, 4500.0, 0.5, true);
    else if (instrument == "sub")
        sub(c);
    else if (instrument == "reese")
        reese(c);
    else if (instrument == "pad")
        pad(c);
    else if (instrument == "lead")
        lead(c);
    else if (instrument == "pluck")
        pluck(c);
    else if (instrument == "noise")
        noiseBed(c);
    else if (instrument == "riser")
        riser(c);
    else if (instrument == "impact")
        impact(c);
}

// An upper bound on the samples a voice writes. If a generator becomes longer than its entry here,
// the bound no longer holds.
long long voiceTailSamples(const std::string& instrument, const Score& score, const Note& note) {
    double held = score.beatToSeconds(note.length);
    double seconds = 0.0;
    if (instrument == "kick")
        seconds = 0.5;
    else if (instrument == "snare")
        seconds = 0.45;
    else if (instrument == "hat")
        seconds = 0.2;
    else if (instrument == "ohat")
        seconds = 0.9;
    else if (instrument == "crash")
        seconds = 3.5;
    else if (instrument == "impact")
        seconds = 4.0;
    else if (instrument == "pluck")
        seconds = std::fmin(held, 1.5) + 0.08;
    else if (instrument == "riser")
        seconds = held;
    else
        seconds = held + 2.5; // the longest release (pad, noise bed)
    // The two extra samples cover the + 1 in the generators. A noise bed held for 1 s renders
    // 154351 samples, against 154352 here.
    return static_cast<long long>(seconds * kFs) + 2;
}

} // namespace Synth
