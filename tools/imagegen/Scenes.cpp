/*
 * Paints two pictures from seeded numbers: a neon city at night over a wet street, and a concrete
 * wall with sprayed alien heads. Both are built back to front on one image, and later steps read
 * or cover what earlier ones left, so the order of the steps is part of the picture. The street
 * samples the buildings above it, the glow is taken from the finished city, and the whitewash goes
 * on after the heads. One random stream runs through stars, buildings and traffic, so a draw added
 * early changes what follows it.
 */
#include "tools/imagegen/Generators.h"
#include "tools/imagegen/Noise.h"

#include <algorithm>
#include <cmath>

namespace {

// Soft light around the bright parts: a blurred bright pass added back.
void Bloom(Image& image, float threshold, int radius, float strength) {
    const int w = image.Width(), h = image.Height();
    // The channels are handled apart, so a light glows in its own colour: at a threshold of 0.45,
    // kPink passes on red 0.55 and blue 0.23 but no green. Alpha is left alone.
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<float> plane(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float v = image.At(x, y)[channel];
                plane[static_cast<size_t>(y) * w + x] = std::max(0.0f, v - threshold);
            }
        }
        BlurPlane(plane, w, h, radius, 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.At(x, y)[channel] += plane[static_cast<size_t>(y) * w + x] * strength;
            }
        }
    }
}

// The rectangle is half open, with x1 and y1 excluded, and clipped to the picture, so buildings
// may begin left of it or run past its right side. Equal corners paint nothing.
void FillRect(Image& image, int x0, int y0, int x1, int y1, Rgb c, float a = 1.0f) {
    for (int y = std::max(0, y0); y < std::min(image.Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x) {
            image.BlendOver(x, y, c, a);
        }
    }
}

// Look of one row of buildings. MakeCity fills it by position, so a field moved or inserted here
// shifts the numbers there.
struct Layer {
    // Measured down from the top of the picture, so a smaller number is a taller building.
    float minTop, maxTop;     // building tops, as fractions of the height
    float minWidth, maxWidth; // building widths, as fractions of the height
    float cellW, cellH;       // window grid, as fractions of the height
    Rgb facade;
    float windowLight; // brightness of lit windows
    // Chance of a lit window on an ordinary floor; Buildings replaces it on dark floors and on
    // almost fully lit ones.
    float litShare;
    float haze; // how much of the sky's glow lies over the layer
};

const Rgb kWarm{1.0f, 0.76f, 0.42f};
const Rgb kCool{0.62f, 0.84f, 1.0f};
const Rgb kPink{1.0f, 0.22f, 0.68f};
const Rgb kCyan{0.15f, 0.95f, 1.0f};
const Rgb kHaze{0.32f, 0.14f, 0.22f};

// Paints one row from left to right until the width is filled; ground is the height in pixels
// where the street starts. Sizes and colours are drawn from rnd along the way, so a row depends on
// the draws made before it.
void Buildings(Image& image, Random& rnd, const Layer& layer, float ground, bool signs) {
    const float H = static_cast<float>(image.Height());
    const int W = image.Width();
    // Starting up to one greatest width outside the picture cuts the first building at a random
    // place instead of lining its wall up with the edge.
    float x = -rnd.Range(0.0f, layer.maxWidth * H);
    while (x < W) {
        const float bw = rnd.Range(layer.minWidth, layer.maxWidth) * H;
        const float top = rnd.Range(layer.minTop, layer.maxTop) * H;
        const int x0 = static_cast<int>(x), x1 = static_cast<int>(x + bw);
        const Rgb facade = Mix(layer.facade * rnd.Range(0.8f, 1.2f), kHaze, layer.haze);
        // The extra row matters to the reflection: at height 512 ground is 440.32, and the
        // street's first row, 440, samples row 440 itself.
        FillRect(image, x0, static_cast<int>(top), x1, static_cast<int>(ground) + 1, facade);
        // A lit edge where the glow of the street catches the corner.
        FillRect(image, x1 - std::max(1, static_cast<int>(H * 0.002f)), static_cast<int>(top), x1,
                 static_cast<int>(ground), facade * 1.6f);
        // Windows, floor by floor; some floors are dark, some are all lit (offices).
        const float cw = layer.cellW * H, ch = layer.cellH * H;
        const Rgb lightColour = rnd.Chance(0.7f) ? kWarm : kCool;
        for (float fy = top + ch * 0.6f; fy + ch < ground - ch * 0.3f; fy += ch) {
            // About 12% of the floors are nearly full, a fifth of the remaining 88% (17.6%) are
            // dark, and some 70% use the layer's own share.
            const float floorLit =
                rnd.Chance(0.12f) ? 0.9f : (rnd.Chance(0.2f) ? 0.0f : layer.litShare);
            // A window is 0.6 of a cell wide but needs 0.8 of one to fit, which leaves at least
            // 0.2 of a cell of wall at the right corner.
            for (float fx = x + cw * 0.5f; fx + cw * 0.8f < x + bw; fx += cw) {
                const int wx0 = static_cast<int>(fx), wy0 = static_cast<int>(fy);
                const int wx1 = static_cast<int>(fx + cw * 0.6f),
                          wy1 = static_cast<int>(fy + ch * 0.55f);
                if (rnd.Chance(floorLit)) {
                    Rgb c = rnd.Chance(0.85f) ? lightColour : (rnd.Chance(0.5f) ? kPink : kCyan);
                    // Windows take half the facade's haze, so they still stand out in the far row.
                    c = Mix(c, kHaze, layer.haze * 0.5f) *
                        (layer.windowLight * rnd.Range(0.55f, 1.0f));
                    // At least one pixel is kept in both directions. In the far row of a picture
                    // 128 high a window is 0.77 pixels wide, so both its sides can truncate to the
                    // same column.
                    FillRect(image, wx0, wy0, std::max(wx1, wx0 + 1), std::max(wy1, wy0 + 1), c);
                } else {
                    // The small constant keeps dark panes visible on the near row, where the
                    // factor alone lifts 0.015 to just 0.020.
                    FillRect(image, wx0, wy0, std::max(wx1, wx0 + 1), std::max(wy1, wy0 + 1),
                             facade * 1.35f + Rgb{0.01f, 0.01f, 0.02f});
                }
            }
        }
        // Antennas with their warning lights.
        if (rnd.Chance(0.3f)) {
            const float ax = x + bw * rnd.Range(0.3f, 0.7f), ah = rnd.Range(0.03f, 0.08f) * H;
            image.StrokePolyline({{ax, top}, {ax, top - ah}}, std::max(0.5f, H * 0.0012f), 0.5f,
                                 facade, 1.0f);
            image.Splat({ax, top - ah}, std::max(1.0f, H * 0.003f), {1.0f, 0.15f, 0.1f}, 1.0f);
        }
        // Neon signs on the near buildings.
        if (signs && rnd.Chance(0.45f) && bw > 0.06f * H) {
            const Rgb neon =
                rnd.Chance(0.5f) ? kPink : (rnd.Chance(0.5f) ? kCyan : Rgb{1.0f, 0.85f, 0.2f});
            // The sign stays within the facade's sides: a flat one ends at 0.95 of the width at
            // most, and an upright one needs 0.025 of the height where the narrowest near building
            // leaves 0.032.
            const float sx = x + bw * rnd.Range(0.15f, 0.6f), sy = top + rnd.Range(0.05f, 0.2f) * H;
            const bool vertical = rnd.Chance(0.6f);
            const float sw = vertical ? 0.025f * H : bw * 0.35f;
            const float sh = vertical ? rnd.Range(0.1f, 0.18f) * H : 0.03f * H;
            FillRect(image, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sx + sw),
                     static_cast<int>(sy + sh), {0.02f, 0.01f, 0.03f});
            const float r = std::max(0.7f, H * 0.0025f);
            image.StrokePolyline(
                {{sx, sy}, {sx + sw, sy}, {sx + sw, sy + sh}, {sx, sy + sh}, {sx, sy}}, r, 0.6f,
                neon * 1.4f, 1.0f);
            // Letters of the sign as short bars.
            const int marks = vertical ? 4 : 5;
            for (int m = 0; m < marks; ++m) {
                // Centres of equal slots, so the bars keep clear of the frame: four marks sit at
                // 0.125, 0.375, 0.625 and 0.875.
                const float t = (m + 0.5f) / marks;
                if (vertical) {
                    const float my = sy + sh * t;
                    image.StrokePolyline(
                        {{sx + sw * 0.25f, my},
                         {sx + sw * 0.75f, my + rnd.Range(-1.0f, 1.0f) * sh * 0.05f}},
                        r, 0.6f, neon * 1.3f, 1.0f);
                } else {
                    const float mx = sx + sw * t;
                    image.StrokePolyline(
                        {{mx, sy + sh * 0.25f},
                         {mx + rnd.Range(-1.0f, 1.0f) * sw * 0.05f, sy + sh * 0.75f}},
                        r, 0.6f, neon * 1.3f, 1.0f);
                }
            }
        }
        // The gap lets the rows behind show through. The building's width is positive, which is
        // what moves x on and ends the loop.
        x += bw + rnd.Range(0.0f, 0.02f) * H;
    }
}

} // namespace

// Building sizes, the moon's radius and the noise follow the height, so a wider picture shows more
// city rather than a stretched one. The height must be positive, since it divides.
Image MakeCity(int width, int height) {
    Image image(width, height, {}, 1.0f);
    const float H = static_cast<float>(height);
    const float ground = 0.86f * H;
    // At height 1024 the scale is 0.5, so pixel 200 samples the noise where pixel 100 does at
    // height 512.
    const float scale = 512.0f / H; // the noise keeps its look at every size
    for (int y = 0; y < height; ++y) {
        const float t = y / H;
        for (int x = 0; x < width; ++x) {
            Rgb c = Mix({0.012f, 0.012f, 0.045f}, {0.07f, 0.035f, 0.13f}, Clamp01(t / 0.7f));
            // A band of city glow, strongest at three quarters of the height and down to 37% of
            // that a fifth of the height away.
            const float glow = std::exp(-std::pow((t - 0.75f) / 0.2f, 2.0f));
            c = c + Rgb{0.55f, 0.22f, 0.22f} * (glow * 0.45f);
            const float cloud = Fbm(x * scale / 260.0f, y * scale / 90.0f, 3.7f, 5);
            // Clouds can only brighten the sky, because negative noise is clamped away. They fade
            // out towards the top and count in full from two thirds down.
            c = c * (1.0f + Clamp01(cloud) * 1.2f * Clamp01(t * 1.5f));
            image.Set(x, y, c, 1.0f);
        }
    }
    Random rnd(0xC17);
    for (int i = 0; i < width / 3; ++i) {
        const float sy = rnd.Range(0.0f, 0.45f) * H;
        // Stars fade towards the horizon: one at 0.225 of the height has half its opacity. The
        // divisor matches the range sy is drawn from, which keeps the opacity from going negative.
        image.Splat({rnd.Range(0.0f, static_cast<float>(width)), sy}, rnd.Range(0.3f, 0.8f) / scale,
                    {0.9f, 0.9f, 1.0f}, rnd.Range(0.2f, 0.7f) * (1.0f - sy / (0.45f * H)));
    }
    // A pale moon behind the haze.
    const Vec2 moon{0.8f * width, 0.15f * H};
    // Stopping at 0.6 of the height leaves no visible step: that is about 12.9 moon radii below
    // the centre, where the halo is down to roughly 0.0001.
    for (int y = 0; y < static_cast<int>(0.6f * H); ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance in moon radii, so 1 is the rim of the disc.
            const float d = std::hypot(x - moon.x, y - moon.y) / (0.035f * H);
            const float disc = Smoothstep(1.05f, 0.95f, d);
            const float crater =
                1.0f - 0.12f * Clamp01(Fbm(x * scale / 9.0f, y * scale / 9.0f, 0.7f, 3) + 0.3f);
            const float halo = std::exp(-d * d * 0.04f) * 0.06f;
            image.AddLight(x, y, Rgb{0.75f, 0.72f, 0.8f} * (disc * 0.6f * crater + halo));
        }
    }

    // From far to near the window cells grow, the lights get brighter and the haze thins out. The
    // near row also has the widest range of heights, so its low buildings leave the rows behind in
    // view.
    const Layer far{0.40f, 0.58f, 0.03f, 0.08f, 0.010f, 0.015f, {0.06f, 0.05f, 0.12f},
                    0.55f, 0.3f,  0.35f};
    const Layer mid{0.30f, 0.60f, 0.05f, 0.12f, 0.014f, 0.022f, {0.035f, 0.035f, 0.08f},
                    0.8f,  0.33f, 0.15f};
    const Layer near{0.12f, 0.62f, 0.08f, 0.22f, 0.020f, 0.032f, {0.015f, 0.015f, 0.03f},
                     1.0f,  0.38f, 0.0f};
    // Nearer rows must come later, as each one paints over the last. Only the near row carries
    // signs.
    Buildings(image, rnd, far, ground, false);
    Buildings(image, rnd, mid, ground, false);
    Buildings(image, rnd, near, ground, true);

    // A wet street that mirrors the lights, broken up by ripples.
    for (int y = static_cast<int>(ground); y < height; ++y) {
        // Runs from 0 at the ground line to almost 1 at the lower edge. The street replaces whole
        // pixels, so a sign that hangs below the ground line is covered here.
        const float depth = (y - ground) / (H - ground);
        for (int x = 0; x < width; ++x) {
            // Sideways shift of about 2 pixels at height 512 and 4 at 1024. The noise is stretched
            // along x, which gives flat ripples.
            const float ripple = Fbm(x * scale / 60.0f, y * scale / 10.0f, 8.1f, 2) * 2.0f / scale;
            const int mx = std::clamp(static_cast<int>(x + ripple), 0, width - 1);
            // The reflection is stretched downwards and smeared, as on wet asphalt.
            Rgb mirrored;
            for (int k = 0; k < 4; ++k) {
                // A row 100 pixels below the ground line looks 70 pixels above it. The four
                // samples step upwards by 1% of the height and share the weight equally.
                const int my = std::clamp(
                    static_cast<int>(ground - (y - ground) * 0.7f - k * 0.01f * H), 0, height - 1);
                mirrored = mirrored + image.ColourAt(mx, my) * 0.25f;
            }
            const Rgb street{0.015f, 0.015f, 0.022f};
            // The reflection weakens from 0.45 at the ground line to 0.18 at the lower edge.
            image.Set(x, y, street + mirrored * (0.45f * (1.0f - depth * 0.6f)), 1.0f);
        }
    }
    // Light trails of the traffic along the street.
    for (int i = 0; i < 14; ++i) {
        const bool tail = rnd.Chance(0.5f);
        const float y = ground + rnd.Range(0.01f, 0.06f) * H;
        // Trails may start left of the picture, so that some enter from its edge. They are drawn
        // after the street, which would otherwise paint over them.
        const float x = rnd.Range(-0.1f, 1.0f) * width, length = rnd.Range(0.05f, 0.3f) * width;
        image.StrokePolyline(
            {{x, y}, {x + length, y + rnd.Range(-0.003f, 0.003f) * H}}, std::max(0.6f, 0.0025f * H),
            0.8f, tail ? Rgb{1.0f, 0.12f, 0.08f} : Rgb{1.0f, 0.95f, 0.8f}, rnd.Range(0.5f, 0.9f));
    }
    // A tight glow and then a wide one, with radii 9 and 36 at height 1080. The second also picks
    // up what the first added, so swapping them changes the result.
    Bloom(image, 0.45f, std::max(2, height / 110), 1.1f);
    Bloom(image, 0.3f, std::max(4, height / 30), 0.5f);
    return image;
}

namespace {

// The stencil's head in units of its size: u to the right, v down from the centre, the cranium
// above v = 0 and a narrowing jaw below. Negative inside, roughly in size units.
float HeadDistance(float u, float v) {
    // Both halves follow a circle and meet at full width at v = 0, so the outline has no step. The
    // jaw narrows further: half width 0.41 at v = 0.5 against 0.57 at v = -0.5. Clamping at 0
    // guards the root beyond the chin and crown.
    const float top = v <= 0.0f ? std::sqrt(std::max(0.0f, 1.0f - v * v)) : 0.0f;
    const float jaw =
        v > 0.0f ? std::sqrt(std::max(0.0f, 1.0f - v * v)) * (1.0f - 0.55f * v) : 0.0f;
    const float halfWidth = 0.66f * (v <= 0.0f ? top : jaw);
    const float side = std::abs(u) - halfWidth;
    // The larger term decides, so a point is inside only if it is within both the sides and the
    // height. The centre gives max(-0.528, -1) = -0.528.
    return std::max(side * 0.8f, std::abs(v) - 1.0f);
}

// One tilted ellipse, mirrored by the absolute value of u, makes both eyes, their outer corners
// raised. Negative inside like HeadDistance; the factor 0.12 turns the ratio back into roughly
// size units.
float EyeDistance(float u, float v) {
    const float qx0 = std::abs(u) - 0.26f, qy0 = v - 0.08f;
    const float c = std::cos(0.35f), s = std::sin(0.35f);
    const float qx = qx0 * c - qy0 * s, qy = qx0 * s + qy0 * c;
    return (std::hypot(qx / 0.25f, qy / 0.14f) - 1.0f) * 0.12f;
}

// A two-colour stencil of the head sprayed on the picture: a dark shadow cut, the colour cut, the
// black eyes, some overspray and paint running down.
void SprayAlien(Image& image, Vec2 centre, float size, Rgb colour, uint64_t seed) {
    Random rnd(seed);
    // The box leaves room around the head, which reaches 0.66 of the size sideways and 1.0 up and
    // down, for its ragged edge.
    const int x0 = static_cast<int>(centre.x - size * 0.8f),
              x1 = static_cast<int>(centre.x + size * 0.8f);
    const int y0 = static_cast<int>(centre.y - size * 1.1f),
              y1 = static_cast<int>(centre.y + size * 1.1f);
    const float shadow = size * 0.03f;
    // The whole shadow is laid before the colour; doing both in one sweep would let the shadow
    // darken paint already sprayed.
    for (int pass = 0; pass < 2; ++pass) {
        const Vec2 c = pass == 0 ? Vec2{centre.x + shadow, centre.y + shadow} : centre;
        for (int y = y0; y <= y1 + static_cast<int>(shadow); ++y) {
            for (int x = x0; x <= x1 + static_cast<int>(shadow); ++x) {
                const float u = (x + 0.5f - c.x) / size, v = (y + 0.5f - c.y) / size;
                // Added in pixels after scaling by size, so large and small heads get an equally
                // ragged edge. The seed picks the noise layer: 0x51 gives layer 81.
                const float rough =
                    Fbm(x / 6.0f, y / 6.0f, static_cast<float>(seed % 97), 2) * 1.2f;
                const float head = HeadDistance(u, v) * size + rough;
                const float cover = Smoothstep(1.2f, -1.2f, head);
                if (cover <= 0.0f) {
                    continue;
                }
                const float density = 0.88f + 0.12f * Fbm(x / 3.0f, y / 3.0f, 5.5f, 2);
                if (pass == 0) {
                    image.BlendOver(x, y, {0.02f, 0.02f, 0.03f}, cover * 0.9f);
                    continue;
                }
                // Full colour at the crown, 85% of it at the chin.
                image.BlendOver(x, y, colour * (0.85f + 0.15f * (0.5f - v * 0.5f)),
                                cover * density);
                const float eye = Smoothstep(1.0f, -1.0f, EyeDistance(u, v) * size + rough);
                image.BlendOver(x, y, {0.01f, 0.01f, 0.015f}, eye * 0.97f);
                // A flat box, negative inside: at size 225 about 32 pixels wide and under 4 high.
                const float mouth =
                    std::max(std::abs(u) - 0.07f, std::abs(v - 0.64f) - 0.008f) * size;
                image.BlendOver(x, y, {0.01f, 0.01f, 0.015f},
                                Smoothstep(1.0f, -1.0f, mouth + rough) * 0.9f);
            }
        }
    }
    for (int side = -1; side <= 1; side += 2) {
        image.Splat({centre.x + side * 0.3f * size, centre.y + 0.04f * size}, size * 0.03f,
                    {0.95f, 0.97f, 1.0f}, 0.85f);
    }
    // Overspray: fine droplets that thin out away from the cut's edge.
    const int droplets = static_cast<int>(size * size * 0.15f);
    for (int i = 0; i < droplets; ++i) {
        const float x = rnd.Range(static_cast<float>(x0) - 20, static_cast<float>(x1) + 20);
        const float y = rnd.Range(static_cast<float>(y0) - 20, static_cast<float>(y1) + 20);
        const float d = HeadDistance((x - centre.x) / size, (y - centre.y) / size) * size;
        // Droplets land outside the cut and within 18 pixels of it. One 5 pixels away is kept 37%
        // of the time, one at 15 pixels 5%.
        if (d > 0.0f && d < 18.0f && rnd.Chance(std::exp(-d / 5.0f))) {
            image.Splat({x, y}, rnd.Range(0.4f, 1.1f), colour, rnd.Range(0.4f, 0.9f));
        }
    }
    // Paint running from the jaw.
    const int drips = 3 + static_cast<int>(size / 80.0f);
    for (int i = 0; i < drips; ++i) {
        const float u = rnd.Range(-0.35f, 0.35f);
        float v = 0.0f;
        // Walks down the column until it leaves the head. The start is inside, as u stays below
        // the half width of 0.66 there; at u = 0.35 the walk ends at v = 0.61.
        while (v < 1.0f && HeadDistance(u, v) < 0.0f) {
            v += 0.01f;
        }
        // Backing up by 0.03 starts the run within the paint, so no gap shows at the edge.
        const Vec2 start{centre.x + u * size, centre.y + (v - 0.03f) * size};
        const float length = rnd.Range(0.05f, 0.3f) * size;
        const float r = std::max(0.8f, size * rnd.Range(0.006f, 0.012f));
        image.StrokePolyline({start, {start.x + rnd.Range(-1.0f, 1.0f), start.y + length}}, r, 0.7f,
                             colour * 0.9f, 0.95f);
        image.Splat({start.x, start.y + length}, r * 1.5f, colour * 0.9f, 0.95f);
    }
}

} // namespace

Image MakeAlienWall() {
    const int W = 1024, H = 512;
    Image image(W, H, {}, 1.0f);
    // Cast concrete: mottled grey with pores, panel seams and tie holes.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float blotch = Fbm(x / 150.0f, y / 150.0f, 2.2f, 5);
            const float grain = Fbm(x / 6.0f, y / 6.0f, 6.6f, 2);
            // Sampled ten times more slowly along y than along x, which draws the noise out into
            // vertical streaks.
            const float streak = Fbm(x / 25.0f, y / 260.0f, 4.4f, 3);
            float k = 1.0f + blotch * 0.22f + grain * 0.08f - Clamp01(streak) * 0.25f;
            k *=
                1.0f - 0.35f * Smoothstep(0.7f, 1.0f,
                                          static_cast<float>(y) / H); // dirt rising from the ground
            // Two dark pixels every 256 divide the wall into four by two panels.
            const bool seam = (x % 256) < 2 || (y % 256) < 2;
            image.Set(x, y, Rgb{0.47f, 0.47f, 0.455f} * (k * (seam ? 0.6f : 1.0f)), 1.0f);
        }
    }
    Random rnd(0xA11E);
    for (int i = 0; i < 2500; ++i) {
        image.Splat({rnd.Range(0.0f, W), rnd.Range(0.0f, H)}, rnd.Range(0.4f, 1.4f),
                    {0.12f, 0.12f, 0.12f}, rnd.Range(0.3f, 0.7f));
    }
    for (int ty = 64; ty < H; ty += 128) {
        for (int tx = 128; tx < W; tx += 256) {
            image.Splat({static_cast<float>(tx), static_cast<float>(ty)}, 6.0f,
                        {0.08f, 0.08f, 0.08f}, 0.8f);
            // A lighter spot up and to the left leaves the hole darkest at its lower right.
            image.Splat({tx - 1.5f, ty - 1.5f}, 3.0f, {0.3f, 0.3f, 0.3f}, 0.6f);
        }
    }

    // The size is half the head's height, so this one spans about 450 of the 512 rows and ends
    // just left of the whitewash. The small heads sit above and below the band.
    SprayAlien(image, {0.175f * W, 0.5f * H}, 0.44f * H, {0.36f, 0.96f, 0.32f}, 0x51);
    SprayAlien(image, {0.86f * W, 0.17f * H}, 0.13f * H, {1.0f, 0.26f, 0.66f}, 0x52);
    SprayAlien(image, {0.64f * W, 0.83f * H}, 0.12f * H, {0.2f, 0.85f, 1.0f}, 0x53);
    SprayAlien(image, {0.45f * W, 0.15f * H}, 0.09f * H, {1.0f, 0.86f, 0.2f}, 0x54);

    // A whitewashed band across the middle, calm enough for the black tags painted on it. It is
    // kept to a light grey: the wall fills the whole picture in the finale, and anything near
    // white there would glow and swallow the tags.
    const float left = 0.335f * W;
    for (int y = 0; y < H; ++y) {
        // The 30 pixels of margin take in the wavering left edge, which moves by about 14 pixels
        // and has 3 more of soft border.
        for (int x = static_cast<int>(left) - 30; x < W; ++x) {
            const float top = 0.35f * H + Fbm(x / 70.0f, 0.0f, 1.1f, 4) * 7.0f;
            const float bottom = 0.65f * H + Fbm(x / 70.0f, 0.0f, 2.3f, 4) * 7.0f;
            const float start = left + Fbm(0.0f, y / 30.0f, 3.9f, 4) * 14.0f;
            // The product is 1 only where all three edges are passed, so the band is open to the
            // right.
            const float cover = Smoothstep(top - 1.5f, top + 1.5f, static_cast<float>(y)) *
                                Smoothstep(bottom + 1.5f, bottom - 1.5f, static_cast<float>(y)) *
                                Smoothstep(start - 3.0f, start + 3.0f, static_cast<float>(x));
            if (cover <= 0.0f) {
                continue;
            }
            // Long along x and short along y, like the marks of a roller pulled sideways.
            const float roller = Fbm(x / 300.0f, y / 5.0f, 7.7f, 3) * 0.025f;
            const float tone = 1.0f + Fbm(x / 120.0f, y / 120.0f, 8.8f, 3) * 0.035f + roller;
            image.BlendOver(x, y, Rgb{0.70f, 0.69f, 0.66f} * tone, cover * 0.93f);
        }
    }
    return image;
}
