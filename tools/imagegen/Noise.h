// Seeded randomness for the generators: a small counter-free generator for scattering things and
// fractal noise from stb_perlin for surfaces. Both give the same numbers on every run.
#pragma once

#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    float Range(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>((Next() >> 40) * (1.0 / 16777216.0));
    }
    int Int(int lo, int hiInclusive) {
        return lo + static_cast<int>(Next() % static_cast<uint64_t>(hiInclusive - lo + 1));
    }
    bool Chance(float p) { return Range(0.0f, 1.0f) < p; }

private:
    uint64_t m_state;
};

// Fractal noise, about -1 ... 1; z picks an independent layer.
float Fbm(float x, float y, float z, int octaves);
// Ridged noise, 0 ... about 1, for veins and cracks.
float Ridge(float x, float y, float z, int octaves);
