#include "tools/imagegen/Generators.h"
#include "tools/imagegen/Noise.h"

#include <cmath>

namespace {

// Radius from the centre: 0 there, 1 at the middle of an edge.
float Radius(int x, int y, int size) {
    const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
    return std::hypot(dx, dy);
}

} // namespace

Image MakePuff() {
    const int size = 128;
    Image image(size, size, {0.0f, 0.0f, 0.0f}, 0.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = x / 24.0f, v = y / 24.0f;
            const float billow = Fbm(u, v, 4.4f, 4);
            const float r = Radius(x, y, size) * (1.0f + 0.18f * Fbm(u * 0.7f, v * 0.7f, 2.2f, 3));
            // Falls to nothing before the sprite's edge, whatever the billows do.
            const float falloff = Smoothstep(0.92f, 0.15f, r);
            const float a = std::pow(falloff, 1.5f) * Clamp01(0.75f + 0.45f * billow);
            const float shade = 0.82f + 0.18f * Clamp01(0.5f + billow);
            // The particles that use the puff are drawn additively with texture colour times
            // diffuse, which ignores alpha: the colour itself has to fade out with the alpha.
            // They come in dense bursts, so each puff is kept faint: a crowd of them makes a
            // haze round the flowers rather than white blobs.
            image.Set(x, y, Rgb{0.93f, 0.93f, 0.95f} * (shade * a * 0.6f), a * 0.85f);
        }
    }
    return image;
}

Image MakeDot() {
    const int size = 64;
    Image image(size, size, {1.0f, 1.0f, 1.0f}, 0.0f);
    const float tail = std::exp(-5.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float r = Radius(x, y, size);
            const float a = r >= 1.0f ? 0.0f : (std::exp(-5.0f * r * r) - tail) / (1.0f - tail);
            image.Set(x, y, {1.0f, 1.0f, 1.0f}, a);
        }
    }
    return image;
}

Image MakeRing() {
    const int size = 128;
    Image image(size, size, {1.0f, 1.0f, 1.0f}, 0.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float r = Radius(x, y, size);
            const float band = (r - 0.8f) / 0.045f;
            const float a = r >= 0.95f ? 0.0f : std::exp(-band * band);
            image.Set(x, y, {1.0f, 1.0f, 1.0f}, a);
        }
    }
    return image;
}
