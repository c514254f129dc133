#pragma once

// Small signal-processing building blocks shared by the instruments and the mixer. Everything is
// plain arithmetic on doubles and floats in a fixed order, so a render repeats bit for bit.

#include <cmath>
#include <cstdint>

namespace Synth {

constexpr double kSampleRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// PCG32 (O'Neill): a fixed generator with a fixed seed per voice keeps noise reproducible.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(0), m_inc((seed << 1u) | 1u) {
        next();
        m_state += seed * 0x9E3779B97F4A7C15ull + 0x853C49E6748FEA9Bull;
        next();
    }
    uint32_t next() {
        uint64_t old = m_state;
        m_state = old * 6364136223846793005ull + m_inc;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // Uniform in [-1, 1).
    double bipolar() { return static_cast<double>(next()) * (2.0 / 4294967296.0) - 1.0; }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next()) * (1.0 / 4294967296.0); }

private:
    uint64_t m_state;
    uint64_t m_inc;
};

inline double midiToHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
inline double gainToDb(double g) {
    return 20.0 * std::log10(g > 1e-30 ? g : 1e-30);
}

// Band-limited step correction for naive saw and pulse oscillators.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

class SawOsc {
public:
    void setPhase(double phase) { m_phase = phase - std::floor(phase); }
    double tick(double hz) {
        double dt = hz / kSampleRate;
        double out = 2.0 * m_phase - 1.0 - polyBlep(m_phase, dt);
        m_phase += dt;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
        return out;
    }

private:
    double m_phase = 0.0;
};

class PulseOsc {
public:
    double tick(double hz, double width) {
        double dt = hz / kSampleRate;
        double shifted = m_phase + width;
        if (shifted >= 1.0)
            shifted -= 1.0;
        double out = (m_phase < width ? 1.0 : -1.0) + polyBlep(m_phase, dt) - polyBlep(shifted, dt);
        m_phase += dt;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
        return out;
    }

private:
    double m_phase = 0.0;
};

// Topology-preserving state-variable filter (Zavalishin); stable under fast cutoff changes,
// which the filter sweeps of the bass and the risers rely on.
class Svf {
public:
    void setup(double hz, double q) {
        double limited = std::fmin(std::fmax(hz, 10.0), kSampleRate * 0.49);
        double g = std::tan(kPi * limited / kSampleRate);
        m_k = 1.0 / q;
        m_a1 = 1.0 / (1.0 + g * (g + m_k));
        m_a2 = g * m_a1;
        m_a3 = g * m_a2;
    }
    void tick(double in) {
        double v3 = in - m_ic2;
        double v1 = m_a1 * m_ic1 + m_a2 * v3;
        double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        m_ic1 = 2.0 * v1 - m_ic1;
        m_ic2 = 2.0 * v2 - m_ic2;
        m_low = v2;
        m_band = v1;
        m_high = in - m_k * v1 - v2;
    }
    double low() const { return m_low; }
    double band() const { return m_band; }
    double high() const { return m_high; }

private:
    double m_k = 1.0, m_a1 = 0.0, m_a2 = 0.0, m_a3 = 0.0;
    double m_ic1 = 0.0, m_ic2 = 0.0;
    double m_low = 0.0, m_band = 0.0, m_high = 0.0;
};

// Direct-form-I biquad with the usual cookbook designs (R. Bristow-Johnson).
class Biquad {
public:
    void set(double b0, double b1, double b2, double a1, double a2) {
        m_b0 = b0;
        m_b1 = b1;
        m_b2 = b2;
        m_a1 = a1;
        m_a2 = a2;
    }
    void lowPass(double hz, double q) { design(hz, q, 0); }
    void highPass(double hz, double q) { design(hz, q, 1); }
    double tick(double x) {
        double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
    void reset() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0; }

private:
    void design(double hz, double q, int kind) {
        double w = 2.0 * kPi * hz / kSampleRate;
        double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        double b0 = kind == 0 ? (1.0 - cw) / 2.0 : (1.0 + cw) / 2.0;
        double b1 = kind == 0 ? 1.0 - cw : -(1.0 + cw);
        set(b0 / a0, b1 / a0, b0 / a0, -2.0 * cw / a0, (1.0 - alpha) / a0);
    }
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

// Linear attack, exponential-ish decay to a sustain level, linear release from note-off.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 1.0, release = 0.05;
    // Level at time t (seconds) after note-on for a note held for `held` seconds.
    double at(double t, double held) const {
        double level = levelHeld(std::fmin(t, held));
        if (t <= held)
            return level;
        double r = (t - held) / release;
        return r >= 1.0 ? 0.0 : level * (1.0 - r);
    }
    double length(double held) const { return held + release; }

private:
    double levelHeld(double t) const {
        if (t < attack)
            return t / attack;
        double d = (t - attack) / decay;
        return sustain + (1.0 - sustain) * std::exp(-3.0 * d);
    }
};

// Equal-power pan: -1 left, 0 centre, +1 right.
inline void panGains(double pan, double& left, double& right) {
    double angle = (pan + 1.0) * 0.25 * kPi;
    left = std::cos(angle) * std::sqrt(2.0);
    right = std::sin(angle) * std::sqrt(2.0);
}

} // namespace Synth
