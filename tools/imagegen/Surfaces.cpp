/*
 * Paints 1024-pixel-square textures from noise and seeded random strokes: an opaque wall, and
 * transparent overlays of fibres, mist and grime. MakeFibreWall fills a ground first, then lays
 * paint patches, fibres and light over it; the overlays start at zero alpha and gather coverage
 * from what is drawn on them. ScatterFibres is shared by the wall and the two fibre overlays,
 * while the grime helpers serve MakeGrunge. Layers go on in call order, so swapping two calls
 * changes which one covers the other. The random draws come from fixed seeds in sequence, so an
 * added or removed draw shifts what follows it.
 */
#include "tools/imagegen/Generators.h"
#include "tools/imagegen/Noise.h"

#include <algorithm>
#include <cmath>

void ScatterFibres(Image& image, uint64_t seed, const FibreStyle& style, Rgb light, Rgb dark,
                   float darkShare) {
    Random rnd(seed);
    const float w = static_cast<float>(image.Width()), h = static_cast<float>(image.Height());
    for (int i = 0; i < style.count; ++i) {
        // About one segment per 5 pixels, but at least two, so that a short fibre can still bend:
        // a length of 80 gives 16 segments of 5, a length of 8 gives 2 of 4.
        const float length = rnd.Range(style.minLength, style.maxLength);
        const int steps = std::max(2, static_cast<int>(length / 5.0f));
        // Starting up to 20 pixels outside the picture lets fibres enter across its edges. The
        // draws inside braces run left to right, so x is drawn before y.
        Vec2 p{rnd.Range(-20.0f, w + 20.0f), rnd.Range(-20.0f, h + 20.0f)};
        float angle = rnd.Range(0.0f, 6.2831853f);
        // One fixed turn per fibre, repeated at each step, makes it lean to one side; the fresh
        // jitter in the loop adds kinks. With a curl of 0.35 the turn stays within 0.105 radians a
        // step and the jitter within 0.35.
        const float bend = rnd.Range(-style.curl, style.curl) * 0.3f;
        std::vector<Vec2> points{p};
        for (int s = 0; s < steps; ++s) {
            angle += bend + rnd.Range(-style.curl, style.curl);
            p = {p.x + std::cos(angle) * length / steps, p.y + std::sin(angle) * length / steps};
            points.push_back(p);
        }
        const bool isDark = rnd.Chance(darkShare);
        const float shade = rnd.Range(0.85f, 1.1f);
        image.StrokePolyline(points, rnd.Range(style.minRadius, style.maxRadius), 0.6f,
                             (isDark ? dark : light) * shade,
                             rnd.Range(style.minAlpha, style.maxAlpha));
    }
}

Image MakeFibreWall() {
    const int size = 1024;
    // The lit middle: half its width and height (of the picture's), and how it brightens.
    constexpr float kLitWidth = 0.6f, kLitHeight = 1.2f, kLitGain = 0.5f, kLitLift = 0.1f;
    Image image(size, size);
    const Rgb paper{0.48f, 0.445f, 0.395f};
    const Rgb concrete{0.395f, 0.41f, 0.43f};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = x / 256.0f, v = y / 256.0f;
            // The scales set the feature size: blotches have one noise unit per 320 pixels (256 /
            // 0.8), the grain one per 16. The different third arguments keep the three fields from
            // lining up.
            const float blotch = Fbm(u * 0.8f, v * 0.8f, 1.5f, 5);
            const float grain = Fbm(u * 16.0f, v * 16.0f, 7.5f, 3);
            const float damp = Smoothstep(0.15f, 0.55f, Fbm(u * 0.5f + 3.1f, v * 0.5f, 4.2f, 4));
            Rgb c = Mix(paper, concrete, Clamp01(0.5f + blotch * 0.9f));
            c = c * (1.0f + blotch * 0.16f + grain * 0.07f);
            // At full damp this takes off about 9 % of the brightness: 0.65 + 0.35 * 0.74 = 0.909.
            c = Mix(c, c * 0.74f, damp * 0.35f); // old water stains
            image.Set(x, y, c, 1.0f);
        }
    }
    // Faded remains of old spray paint, too weak to compete with what is painted over them.
    Random rnd(0x0DD);
    const Rgb faded[] = {{0.85f, 0.35f, 0.6f}, {0.3f, 0.7f, 0.8f}, {0.8f, 0.75f, 0.3f}};
    for (int i = 0; i < 7; ++i) {
        const Vec2 c{rnd.Range(0.0f, size), rnd.Range(0.0f, size)};
        const float radius = rnd.Range(60.0f, 160.0f);
        // Seven patches share three colours in turn, so the first is used three times and the
        // others twice.
        const Rgb colour = faded[i % 3];
        const float layer = rnd.Range(0.0f, 50.0f);
        // The box reaches 1.5 radii because the noise below can lower d by about 0.35, which lets
        // paint show out to roughly 1.35 radii; a tighter box would cut the patch off in straight
        // lines. Both ends are clamped to the picture.
        for (int y = std::max(0, static_cast<int>(c.y - radius * 1.5f));
             y < std::min(size, static_cast<int>(c.y + radius * 1.5f)); ++y) {
            for (int x = std::max(0, static_cast<int>(c.x - radius * 1.5f));
                 x < std::min(size, static_cast<int>(c.x + radius * 1.5f)); ++x) {
                const float d = std::hypot(x - c.x, y - c.y) / radius +
                                0.35f * Fbm(x / 40.0f, y / 40.0f, layer, 3);
                // The edges are given in reverse, so the paint is full within d = 0.6 and gone
                // from d = 1.
                const float a = Smoothstep(1.0f, 0.6f, d) * 0.13f;
                // The colour is read back from the wall as it stands, earlier patches included.
                // With 70 % paint at no more than 0.13 alpha, the paint's own share of a pixel is
                // at most about 9 %.
                image.BlendOver(x, y, Mix(image.ColourAt(x, y), colour, 0.7f), a);
            }
        }
    }
    FibreStyle fibres;
    fibres.count = 5000;
    fibres.minLength = 12;
    fibres.maxLength = 80;
    fibres.minRadius = 0.45f;
    fibres.maxRadius = 1.0f;
    fibres.minAlpha = 0.08f;
    fibres.maxAlpha = 0.24f;
    // Drawn after the paint, so the fibres run over it, and before the lighting below, which
    // brightens them with the wall.
    ScatterFibres(image, 0xF1B2E5, fibres, {0.80f, 0.77f, 0.70f}, {0.30f, 0.27f, 0.23f}, 0.4f);
    // The wall is drawn over the whole screen, so its middle is where the scenes stand: a paler
    // middle, evenly lit from top to bottom and fading out towards the sides, lets the grey
    // towers (which blend towards their own grey) and the black title stand out, while the
    // edges keep the mid tone.
    for (int y = 0; y < size; ++y) {
        const float dy = ((y + 0.5f) / size * 2.0f - 1.0f) / kLitHeight;
        for (int x = 0; x < size; ++x) {
            const float dx = ((x + 0.5f) / size * 2.0f - 1.0f) / kLitWidth;
            const float q = dx * dx + dy * dy;
            // Squaring q makes a flat plateau with a quick fall. The value is 1 in the middle,
            // about 0.62 at the middle of the top edge (dy = 0.83) and below 0.001 at the middle
            // of a side (dx = 1.67).
            const float lit = std::exp(-q * q);
            float* p = image.At(x, y);
            for (int c = 0; c < 3; ++c) {
                // In the centre a channel becomes p * 1.5 + 0.1, so 0.48 turns into 0.82; where
                // lit is near 0 it keeps its value.
                p[c] = p[c] * (1.0f + kLitGain * lit) + kLitLift * lit;
            }
            // Every pixel stays opaque: the blends above only mix colours over an opaque ground.
            p[3] = 1.0f;
        }
    }
    return image;
}

Image MakeLooseFibres() {
    // The colour is the fibres' everywhere, so that filtering at their edges brings no dark rim.
    Image image(1024, 1024, {0.95f, 0.93f, 0.88f}, 0.0f);
    // Few, long strokes against the wall's 5000 faint ones; at 170 pixels a fibre gets 34
    // segments.
    FibreStyle fibres;
    fibres.count = 260;
    fibres.minLength = 30;
    fibres.maxLength = 170;
    fibres.minRadius = 0.6f;
    fibres.maxRadius = 1.2f;
    fibres.minAlpha = 0.25f;
    fibres.maxAlpha = 0.65f;
    fibres.curl = 0.35f;
    ScatterFibres(image, 0x10053, fibres, {0.96f, 0.94f, 0.89f}, {0.85f, 0.82f, 0.76f}, 0.3f);
    return image;
}

Image MakeFibreVeil() {
    Image image(1024, 1024, {0.86f, 0.88f, 0.92f}, 0.0f);
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const float mist = Fbm(x / 180.0f, y / 180.0f, 9.3f, 4);
            // Writes the alpha alone and keeps the ground colour. Noise below -0.75 clamps to
            // fully clear, and the thickest mist is about 0.035. This overwrites whatever alpha is
            // there, so it has to come before the fibres.
            image.At(x, y)[3] = Clamp01(0.015f + mist * 0.02f);
        }
    }
    FibreStyle fibres;
    fibres.count = 2800;
    fibres.minLength = 8;
    fibres.maxLength = 50;
    fibres.minRadius = 0.35f;
    fibres.maxRadius = 0.65f;
    fibres.minAlpha = 0.05f;
    fibres.maxAlpha = 0.16f;
    fibres.curl = 0.4f;
    ScatterFibres(image, 0xFEE1, fibres, {0.90f, 0.92f, 0.95f}, {0.70f, 0.74f, 0.80f}, 0.3f);
    return image;
}

namespace {

void Vignette(Image& image, float strength, float start, float seedLayer) {
    const float w = static_cast<float>(image.Width()), h = static_cast<float>(image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float dx = (x + 0.5f) / w * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
            // Dividing by the square root of 2 puts 1 at the corners and 0.71 at the middle of
            // each edge. Smoothstep ends at 1.05, just beyond the corners. With start 0.5 and
            // strength 0.55 the alpha is about 0.10 at mid-edge and 0.53 in a corner, before the
            // wobble of up to about a quarter either way.
            const float r = std::sqrt(dx * dx + dy * dy) / 1.41421356f;
            const float wobble = 1.0f + 0.25f * Fbm(x / 200.0f, y / 200.0f, seedLayer, 3);
            const float a = std::pow(Smoothstep(start, 1.05f, r), 1.5f) * strength * wobble;
            image.BlendOver(x, y, {0.02f, 0.015f, 0.01f}, a);
        }
    }
}

// clearMiddle: the share of the half-diagonal round the middle that stays free of stains, so
// that they do not hide what the scene shows there (0: stains everywhere).
void Stains(Image& image, float coverage, float strength, float seedLayer,
            float clearMiddle = 0.0f) {
    const float w = static_cast<float>(image.Width()), h = static_cast<float>(image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float n = Fbm(x / 160.0f, y / 160.0f, seedLayer, 5);
            const float edge = Fbm(x / 40.0f, y / 40.0f, seedLayer + 0.5f, 3) * 0.1f;
            // Coverage sets a noise threshold, not an exact share of the area. At 0.06 a stain
            // begins where n + edge passes 0.44 and is full at 0.69; the finer edge noise frays
            // the outline.
            const float a = Smoothstep(1.0f - coverage, 1.0f - coverage + 0.25f, n + 0.5f + edge);
            // Dried stains are darker at their rim.
            const float rim = 1.0f - std::abs(a - 0.5f) * 2.0f;
            const float dx = (x + 0.5f) / w * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
            // Stains fade in rather than start at a hard circle: with clearMiddle 0.45 there are
            // none up to r = 0.225 and full ones from 0.45.
            const float r = std::sqrt(dx * dx + dy * dy) / 1.41421356f;
            const float away =
                clearMiddle > 0.0f ? Smoothstep(clearMiddle * 0.5f, clearMiddle, r) : 1.0f;
            // The rim term peaks at a = 0.5, which gives a weight of 0.3 + 0.5 = 0.8 there against
            // 0.6 inside the stain.
            image.BlendOver(x, y, {0.17f, 0.11f, 0.05f}, (a * 0.6f + rim * 0.5f) * strength * away);
        }
    }
}

// This helper and the two below place things within a fixed 1024 square, the size MakeGrunge
// creates, whereas Vignette and Stains read the image's size.
void CoffeeRings(Image& image, Random& rnd, int count) {
    for (int i = 0; i < count; ++i) {
        const Vec2 c{rnd.Range(0.0f, 1024.0f), rnd.Range(0.0f, 1024.0f)};
        const float radius = rnd.Range(40.0f, 110.0f);
        std::vector<Vec2> ring;
        // The sweep runs from about 200 degrees to nearly a full turn, so many rings stay open.
        const float start = rnd.Range(0.0f, 6.28f), sweep = rnd.Range(3.5f, 6.28f);
        for (int s = 0; s <= 90; ++s) {
            const float a = start + sweep * s / 90.0f;
            // The radius wavers by about 5 % along the angle, and i * 1.7 gives each ring its own
            // noise layer.
            const float r = radius * (1.0f + 0.05f * Fbm(a * 2.0f, 0.0f, i * 1.7f, 3));
            ring.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
        }
        image.StrokePolyline(ring, rnd.Range(1.0f, 2.5f), 1.5f, {0.22f, 0.13f, 0.05f},
                             rnd.Range(0.25f, 0.45f));
    }
}

void Scratches(Image& image, Random& rnd, int count, bool vertical) {
    for (int i = 0; i < count; ++i) {
        Vec2 p{rnd.Range(0.0f, 1024.0f), rnd.Range(0.0f, 1024.0f)};
        // 1.5708 is a quarter turn, so vertical scratches stay within about 3 degrees of upright
        // at their start; the drift in the loop then adds at most 0.03 radians a step.
        float angle = vertical ? 1.5708f + rnd.Range(-0.05f, 0.05f) : rnd.Range(0.0f, 6.28f);
        const float length = vertical ? rnd.Range(200.0f, 900.0f) : rnd.Range(20.0f, 160.0f);
        std::vector<Vec2> line{p};
        for (int s = 0; s < 20; ++s) {
            angle += rnd.Range(-0.03f, 0.03f);
            p = {p.x + std::cos(angle) * length / 20, p.y + std::sin(angle) * length / 20};
            line.push_back(p);
        }
        const bool light = rnd.Chance(0.6f);
        image.StrokePolyline(line, rnd.Range(0.35f, 0.9f), 0.5f,
                             light ? Rgb{0.92f, 0.90f, 0.84f} : Rgb{0.05f, 0.04f, 0.03f},
                             light ? rnd.Range(0.12f, 0.32f) : rnd.Range(0.25f, 0.5f));
    }
}

void Dust(Image& image, Random& rnd, int count) {
    for (int i = 0; i < count; ++i) {
        const bool light = rnd.Chance(0.35f);
        // Nine specks in ten are fine; the rest come from a separate, larger range, so that a few
        // stand out.
        const float r = rnd.Chance(0.9f) ? rnd.Range(0.4f, 1.3f) : rnd.Range(1.5f, 3.5f);
        image.Splat({rnd.Range(0.0f, 1024.0f), rnd.Range(0.0f, 1024.0f)}, r,
                    light ? Rgb{0.9f, 0.88f, 0.82f} : Rgb{0.06f, 0.05f, 0.04f},
                    rnd.Range(0.4f, 0.9f));
    }
}

} // namespace

Image MakeGrunge(int variant) {
    Image image(1024, 1024, {0.1f, 0.07f, 0.04f}, 0.0f);
    // The helpers take this generator by reference and go on from where the last one stopped, so a
    // changed scratch count also moves the dust. Vignette and Stains draw nothing from it; their
    // last noise argument varies them instead.
    Random rnd(0x6A0000 + variant);
    switch (variant) {
        case 0: // the finale: keep the wall clear, darken the edges
            Vignette(image, 0.55f, 0.5f, 1.3f);
            Stains(image, 0.06f, 0.2f, 2.7f);
            Scratches(image, rnd, 30, false);
            Dust(image, rnd, 1600);
            break;
        case 1: // the city: rain-like scratches down the picture
            Vignette(image, 0.6f, 0.45f, 3.3f);
            Scratches(image, rnd, 28, true);
            Scratches(image, rnd, 12, false);
            Dust(image, rnd, 1200);
            break;
        default: // the machines: heavier dirt, kept off the middle where the towers stand
            Vignette(image, 0.5f, 0.5f, 5.1f);
            Stains(image, 0.16f, 0.40f, 6.9f, 0.45f);
            CoffeeRings(image, rnd, 4);
            Scratches(image, rnd, 70, false);
            Dust(image, rnd, 2200);
            break;
    }
    return image;
}
