#include "tools/imagegen/Generators.h"
#include "tools/imagegen/Noise.h"

#include <array>
#include <cmath>

Image MakeNeonTunnel() {
    // Looking down a tunnel of neon rings: the centre is the far end, the rings come closer
    // towards the edge. Bright and saturated all over, because it is a reflection of light.
    const int size = 512;
    Image image(size, size, {}, 1.0f);
    const std::array<Rgb, 6> neon{{{1.0f, 0.2f, 0.65f},
                                   {0.1f, 0.9f, 1.0f},
                                   {1.0f, 0.85f, 0.15f},
                                   {0.6f, 0.25f, 1.0f},
                                   {1.0f, 0.45f, 0.1f},
                                   {0.2f, 1.0f, 0.45f}}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float r = std::hypot(dx, dy);
            const float angle = std::atan2(dy, dx);
            const float depth = 1.0f / (r + 0.08f);
            const float ringPhase = depth * 1.6f;
            const int ring = static_cast<int>(std::floor(ringPhase));
            const float f = ringPhase - ring;
            const float ringLight =
                std::pow(std::max(0.0f, std::cos((f - 0.5f) * 3.14159f)), 14.0f);
            const Rgb ringColour = neon[static_cast<size_t>((ring % 6 + 6) % 6)];
            // Four strip lights running along the tunnel.
            const float strips = std::pow(std::abs(std::cos(angle * 2.0f + 0.4f)), 40.0f);
            const Rgb base = Mix({0.45f, 0.12f, 0.6f}, {0.05f, 0.4f, 0.75f},
                                 0.5f + 0.5f * std::sin(angle + depth * 0.3f));
            const float haze = 0.5f + 0.25f * Fbm(angle * 2.0f, depth * 0.5f, 1.7f, 4);
            Rgb c = base * haze + ringColour * (ringLight * 1.3f) +
                    Rgb{0.9f, 0.95f, 1.0f} * (strips * 0.7f);
            c = c +
                Rgb{1.0f, 0.95f, 0.9f} * std::exp(-r * r * 40.0f) * 1.2f; // the light at the end
            image.Set(x, y, c, 1.0f);
        }
    }
    return image;
}

Image MakeBlueCells() {
    // Voronoi cells of a wrapped point set, so that the texture tiles: each cell its own blue,
    // lighter at its core, with dark grooves and a light rim between cells.
    const int size = 512;
    const int count = 56;
    Random rnd(0xB1CE);
    std::vector<Vec2> sites(count);
    std::vector<Rgb> colours(count);
    // Sites keep a distance from each other (wrapped), so that no cell is a sliver.
    auto wrapped = [size](Vec2 a, Vec2 b) {
        float dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
        dx = std::min(dx, size - dx);
        dy = std::min(dy, size - dy);
        return std::sqrt(dx * dx + dy * dy);
    };
    for (int i = 0; i < count; ++i) {
        Vec2 site;
        bool clear = false;
        for (int attempt = 0; attempt < 200 && !clear; ++attempt) {
            site = {rnd.Range(0.0f, size), rnd.Range(0.0f, size)};
            clear = true;
            for (int j = 0; j < i; ++j) {
                clear = clear && wrapped(site, sites[j]) > 40.0f;
            }
        }
        sites[i] = site;
        colours[i] = {rnd.Range(0.02f, 0.18f), rnd.Range(0.22f, 0.5f), rnd.Range(0.6f, 1.0f)};
    }
    Image image(size, size, {}, 1.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d1 = 1e9f, d2 = 1e9f;
            int nearest = 0;
            for (int i = 0; i < count; ++i) {
                float dx = std::abs(x + 0.5f - sites[i].x), dy = std::abs(y + 0.5f - sites[i].y);
                dx = std::min(dx, size - dx);
                dy = std::min(dy, size - dy);
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    nearest = i;
                } else if (d < d2) {
                    d2 = d;
                }
            }
            const float edge = (d2 - d1) * 0.5f; // distance to the border
            const float core = Clamp01(1.0f - d1 / 60.0f);
            Rgb c = colours[static_cast<size_t>(nearest)] * (0.65f + 0.55f * core);
            c = c * (1.0f + 0.08f * Fbm(x / 12.0f, y / 12.0f, 3.3f, 3));
            c = Mix(c, {0.55f, 0.85f, 1.0f}, Smoothstep(5.0f, 2.5f, edge) * 0.6f);
            c = Mix(c, {0.01f, 0.02f, 0.08f}, Smoothstep(2.2f, 0.8f, edge));
            image.Set(x, y, c, 1.0f);
        }
    }
    return image;
}
