/*
 * Paints the launcher picture at twice its size and averages it down at the end. The tag's points
 * are laid out, fitted to the picture and split into strokes, which are then painted several times
 * over a darkened city: glow, outline, black paint, light catch. Specks, drips, paper grain and
 * fibres follow, and the order matters since each layer covers or tints those before it. If the
 * font does not load or the layout has no points, the result is an empty picture of width 0, by
 * which the caller knows the failure.
 */
#include "tools/imagegen/Generators.h"
#include "tools/imagegen/Noise.h"
#include "tools/taggen/TagLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Each pixel is the mean of a 2 x 2 block; the low bit of k picks the column, the high bit the
// row. An odd last row or column is left out, and the result is opaque.
Image HalfSize(const Image& big) {
    Image small(big.Width() / 2, big.Height() / 2, {}, 1.0f);
    for (int y = 0; y < small.Height(); ++y) {
        for (int x = 0; x < small.Width(); ++x) {
            Rgb sum;
            for (int k = 0; k < 4; ++k) {
                sum = sum + big.ColourAt(2 * x + (k & 1), 2 * y + (k >> 1));
            }
            small.Set(x, y, sum * 0.25f, 1.0f);
        }
    }
    return small;
}

} // namespace

Image MakeLauncherPicture(const std::string& tagFont, std::string& error) {
    HersheyFont font;
    if (!font.Load(tagFont, error)) {
        return {};
    }
    // The very tag the demo paints, so that the dialog shows what the production opens with.
    const std::vector<PathData::Point> points =
        LayoutTag(font, "KVT", TagSeed("kvt_demo2"), {}, error);
    if (points.empty()) {
        return {};
    }

    // Painted at twice the size and halved, for smooth edges.
    const int W = 381 * 2, H = 270 * 2;
    Image image = MakeCity(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            float* p = image.At(x, y);
            for (int c = 0; c < 3; ++c) {
                p[c] *= 0.7f;
            }
        }
    }

    int minX = 10000, maxX = -10000, minY = 10000, maxY = -10000;
    for (const PathData::Point& p : points) {
        // Pen-up points are left out, so that their coordinates cannot stretch the box.
        if (!p.IsPenUp()) {
            minX = std::min<int>(minX, p.x);
            maxX = std::max<int>(maxX, p.x);
            minY = std::min<int>(minY, p.y);
            maxY = std::max<int>(maxY, p.y);
        }
    }
    // The smaller factor wins, so the tag keeps within 80% of the width and 62% of the height. A
    // box from 0 to 1000 by 0 to 200 allows 0.609 and 1.666, and 0.609 is used. The + 1 keeps the
    // divisors above zero for a flat tag.
    const float scale = std::min(0.8f * W / (maxX - minX + 1), 0.62f * H / (maxY - minY + 1));
    // Moves the middle of the box to the middle of the width and slightly above the middle of the
    // height.
    const Vec2 offset{W * 0.5f - (minX + maxX) * 0.5f * scale,
                      H * 0.48f - (minY + maxY) * 0.5f * scale};
    std::vector<std::vector<Vec2>> strokes;
    for (const auto& stroke : PathData::SplitStrokes(points)) {
        std::vector<Vec2> line;
        for (const PathData::Point& p : stroke) {
            line.push_back({offset.x + p.x * scale, offset.y + p.y * scale});
        }
        strokes.push_back(std::move(line));
    }

    // Neon glow behind the tag, then a cyan outline, the black paint and a light catch.
    Image glow(W, H, {}, 0.0f);
    // Only the alpha of this picture is used, as a mask of the strokes for the blur.
    for (const auto& line : strokes) {
        glow.StrokePolyline(line, 12.0f, 1.0f, {1, 1, 1}, 1.0f);
    }
    std::vector<float> plane(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            plane[static_cast<size_t>(y) * W + x] = glow.At(x, y)[3];
        }
    }
    // Three passes of radius 12 carry the glow up to 36 pixels sideways and up or down, 18 in the
    // halved picture.
    BlurPlane(plane, W, H, 12, 3);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            image.AddLight(x, y,
                           Rgb{1.0f, 0.15f, 0.6f} * (plane[static_cast<size_t>(y) * W + x] * 0.9f));
        }
    }
    // Each layer goes over all strokes before the next begins; otherwise the outline of a later
    // stroke would cut across the black of an earlier one.
    for (const auto& line : strokes) {
        image.StrokePolyline(line, 11.0f, 1.0f, {0.1f, 0.95f, 1.0f}, 1.0f);
    }
    // Radius 7.5 inside 11 leaves a cyan rim of about 3.5 pixels, less than 2 after halving.
    for (const auto& line : strokes) {
        image.StrokePolyline(line, 7.5f, 1.0f, {0.02f, 0.02f, 0.03f}, 1.0f);
    }
    for (const auto& line : strokes) {
        std::vector<Vec2> shifted;
        for (const Vec2& v : line) {
            shifted.push_back({v.x - 2.0f, v.y - 2.0f});
        }
        image.StrokePolyline(shifted, 0.9f, 0.8f, {0.6f, 0.6f, 0.7f}, 0.5f);
    }
    // Spray specks around the strokes and paint running from a few of their low points.
    Random rnd(0x1A0C);
    for (const auto& line : strokes) {
        for (const Vec2& v : line) {
            if (rnd.Chance(0.25f)) {
                // The distance starts at 12, just outside the outline's radius of 11 around this
                // point.
                const float a = rnd.Range(0.0f, 6.28f), d = rnd.Range(12.0f, 22.0f);
                image.Splat({v.x + std::cos(a) * d, v.y + std::sin(a) * d}, rnd.Range(0.5f, 1.2f),
                            {0.1f, 0.95f, 1.0f}, rnd.Range(0.3f, 0.8f));
            }
        }
        if (rnd.Chance(0.5f)) {
            // Rows count from the top, so the largest y is the lowest point.
            const Vec2 low = *std::max_element(line.begin(), line.end(),
                                               [](Vec2 a, Vec2 b) { return a.y < b.y; });
            const float length = rnd.Range(12.0f, 40.0f);
            image.StrokePolyline({low, {low.x, low.y + length}}, 2.0f, 0.8f, {0.02f, 0.02f, 0.03f},
                                 1.0f);
            // A bead wider than the run closes its lower end.
            image.Splat({low.x, low.y + length}, 3.0f, {0.02f, 0.02f, 0.03f}, 1.0f);
        }
    }

    // Pasted on a wall: paper grain, a few fibres, dirt towards the edges.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float grain = Fbm(x / 3.0f, y / 3.0f, 1.9f, 2) * 0.06f;
            const float dirt = Fbm(x / 90.0f, y / 90.0f, 7.3f, 4);
            const float dx = x / (0.5f * W) - 1.0f, dy = y / (0.5f * H) - 1.0f;
            // The distance is 0 in the centre and about 1.41 in the corners, where the edge factor
            // reaches about 0.98. With grain and dirt at 0, a corner keeps about 41% of its
            // brightness, while everything within 0.55 of the centre keeps it all.
            const float edge = Smoothstep(0.55f, 1.5f, std::sqrt(dx * dx + dy * dy));
            float* p = image.At(x, y);
            const float k = (1.0f + grain) * (1.0f - edge * (0.6f + 0.3f * dirt));
            for (int c = 0; c < 3; ++c) {
                p[c] = p[c] * k + 0.025f * (1.0f + dirt); // paper shows through the dark print
            }
        }
    }
    FibreStyle fibres;
    fibres.count = 250;
    fibres.minAlpha = 0.04f;
    fibres.maxAlpha = 0.12f;
    ScatterFibres(image, 0xFA9E, fibres, {0.85f, 0.82f, 0.75f}, {0.1f, 0.1f, 0.1f}, 0.0f);
    return HalfSize(image);
}
