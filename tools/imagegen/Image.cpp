/*
 * Holds the painting operations on the float RGBA picture, the plane blur and the three file
 * writers. Painters change the pixel floats in place: strokes and spots work out a coverage per
 * pixel and hand it to BlendOver, which alone mixes colours by opacity. Added light may push a
 * colour above 1, and nothing cuts it back until ToRgba8 clamps and rounds. Each writer starts
 * from that 8-bit copy, so writing leaves the picture as it was. The bitmap writer also drops
 * alpha, picks a palette by median cut, spreads the rounding error over neighbouring pixels and
 * lays out the file bytes itself.
 */
#include "tools/imagegen/Image.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The edges must differ, since their distance is the divisor. Values outside them flatten to 0 or
// 1; halfway gives 0.5, as with edges 0.55 and 1.5 at 1.025: t = 0.5 and 0.25 * 2 = 0.5.
float Smoothstep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// The width is widened to size_t first, so the whole product is computed in that type.
Image::Image(int width, int height, Rgb colour, float alpha)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height * 4) {
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = colour.r;
        m_pixels[i + 1] = colour.g;
        m_pixels[i + 2] = colour.b;
        m_pixels[i + 3] = alpha;
    }
}

// Does no bounds test and no clamping: x and y must lie inside the picture.
void Image::Set(int x, int y, Rgb c, float a) {
    float* p = At(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = a;
}

// Straight alpha needs the division by the resulting opacity. Half-opaque white over opaque black:
// under = 0.5, out = 1, colour 0.5. Over a fully transparent pixel under is 0, so the new colour
// is taken whole and the hidden one does not bleed in.
void Image::BlendOver(int x, int y, Rgb c, float a) {
    // Pixels off the picture are dropped here, which is why Splat can loop over its box without
    // clipping it.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || a <= 0.0f) {
        return;
    }
    a = std::min(a, 1.0f);
    float* p = At(x, y);
    const float under = p[3] * (1.0f - a);
    const float out = a + under;
    if (out <= 0.0f) {
        return;
    }
    p[0] = (c.r * a + p[0] * under) / out;
    p[1] = (c.g * a + p[1] * under) / out;
    p[2] = (c.b * a + p[2] * under) / out;
    p[3] = out;
}

// Alpha stays as it is and the sum is not clamped, so light from several calls adds up in full.
void Image::AddLight(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    float* p = At(x, y);
    p[0] += c.r;
    p[1] += c.g;
    p[2] += c.b;
}

namespace {

// Clamping t to the segment gives lines their round ends. From (0,0) to (10,0), the point (13,4)
// has t = 1.3, cut to 1, and the distance to the end is 5. A segment of no length takes t = 0 and
// measures to its one point.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = Clamp01(t);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

} // namespace

// Works in two passes: the strongest coverage of all segments is gathered per pixel, then each
// pixel is blended once. Blending segment by segment at alpha 0.5 would give a joint covered twice
// 0.75.
void Image::StrokePolyline(const std::vector<Vec2>& points, float radius, float softness, Rgb c,
                           float alpha) {
    if (points.empty()) {
        return;
    }
    const float reach = radius + softness;
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Vec2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The box of the whole line, widened by the reach and clipped to the picture, sets the size of
    // the coverage buffer.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX - reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY - reach)));
    const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(maxX + reach)));
    const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(maxY + reach)));
    // A line wholly outside leaves an empty box; going on would compute a buffer size from a width
    // or height of zero or less.
    if (x0 > x1 || y0 > y1) {
        return;
    }
    const int w = x1 - x0 + 1;
    std::vector<float> cover(static_cast<size_t>(w) * (y1 - y0 + 1), 0.0f);
    // A single point counts as one segment from the point to itself and so paints a round dot.
    const size_t segments = points.size() > 1 ? points.size() - 1 : 1;
    for (size_t s = 0; s < segments; ++s) {
        const Vec2 a = points[s];
        const Vec2 b = points.size() > 1 ? points[s + 1] : a;
        // Each segment visits only its own part of the box, as a long slanting line would
        // otherwise test mostly empty pixels for each segment.
        const int sx0 = std::max(x0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
        const int sx1 = std::min(x1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
        const int sy0 = std::max(y0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
        const int sy1 = std::min(y1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
        for (int y = sy0; y <= sy1; ++y) {
            for (int x = sx0; x <= sx1; ++x) {
                const float d = SegmentDistance({x + 0.5f, y + 0.5f}, a, b);
                // Coverage falls from 1 at radius - softness to 0 at radius + softness. With
                // radius 12 and softness 1, distances 11, 12 and 13 give 1, 0.5 and 0. The lower
                // limit of 0.5 keeps the divisor above zero when softness is 0.
                const float k = Clamp01((reach - d) / std::max(softness * 2.0f, 0.5f));
                float& cell = cover[static_cast<size_t>(y - y0) * w + (x - x0)];
                cell = std::max(cell, k);
            }
        }
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float k = cover[static_cast<size_t>(y - y0) * w + (x - x0)];
            if (k > 0.0f) {
                BlendOver(x, y, c, alpha * k);
            }
        }
    }
}

// Coverage is full up to radius - 0.5 and gone at radius + 0.5, a one-pixel edge measured from
// pixel centres. The extra pixel in the box makes room for it.
void Image::Splat(Vec2 centre, float radius, Rgb c, float alpha) {
    const int x0 = static_cast<int>(std::floor(centre.x - radius - 1));
    const int x1 = static_cast<int>(std::ceil(centre.x + radius + 1));
    const int y0 = static_cast<int>(std::floor(centre.y - radius - 1));
    const int y1 = static_cast<int>(std::ceil(centre.y + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y);
            const float k = Clamp01(radius + 0.5f - d);
            if (k > 0.0f) {
                BlendOver(x, y, c, alpha * k);
            }
        }
    }
}

std::vector<uint8_t> Image::ToRgba8() const {
    std::vector<uint8_t> out(m_pixels.size());
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        // Clamping comes before the cast, so a colour of 1.4 becomes 255 instead of wrapping
        // round; 0.5 gives 127.5, rounded to 128.
        out[i] = static_cast<uint8_t>(std::lround(Clamp01(m_pixels[i]) * 255.0f));
    }
    return out;
}

// Alpha is each fourth float, from index 3. The picture must have at least one pixel, since the
// sum is divided by their number.
float Image::MeanAlpha() const {
    double sum = 0;
    for (size_t i = 3; i < m_pixels.size(); i += 4) {
        sum += Clamp01(m_pixels[i]);
    }
    return static_cast<float>(sum / (m_pixels.size() / 4));
}

void BlurPlane(std::vector<float>& plane, int width, int height, int radius, int passes) {
    std::vector<float> line(static_cast<size_t>(std::max(width, height)));
    const float norm = 1.0f / (2 * radius + 1);
    // The index function maps a line and a position on it to a cell, so the same loop serves rows
    // and columns.
    auto run = [&](int count, int length, auto index) {
        for (int c = 0; c < count; ++c) {
            // The line is copied first because the plane is overwritten while the window still
            // needs the old values behind it.
            for (int i = 0; i < length; ++i) {
                line[i] = plane[index(c, i)];
            }
            float sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                sum += line[std::clamp(i, 0, length - 1)];
            }
            for (int i = 0; i < length; ++i) {
                plane[index(c, i)] = sum * norm;
                // Takes in the value ahead and drops the one behind. Both positions are clamped as
                // in the first sum, which repeats the border values beyond the ends; different
                // clamping would make the sum drift.
                sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
            }
        }
    };
    for (int p = 0; p < passes; ++p) {
        run(height, width,
            [width](int row, int i) { return static_cast<size_t>(row) * width + i; });
        run(width, height,
            [width](int col, int i) { return static_cast<size_t>(i) * width + col; });
    }
}

bool WriteTga(const std::string& fileName, const Image& image, std::string& error) {
    // Uncompressed, so that every loader takes it.
    stbi_write_tga_with_rle = 0;
    // The writer takes 8-bit values, four channels to a pixel.
    const std::vector<uint8_t> rgba = image.ToRgba8();
    if (!stbi_write_tga(fileName.c_str(), image.Width(), image.Height(), 4, rgba.data())) {
        error = "cannot write " + fileName;
        return false;
    }
    return true;
}

bool WritePng(const std::string& fileName, const Image& image, std::string& error) {
    const std::vector<uint8_t> rgba = image.ToRgba8();
    // The last argument is the distance between rows in bytes; the rows are packed, so it is four
    // times the width.
    if (!stbi_write_png(fileName.c_str(), image.Width(), image.Height(), 4, rgba.data(),
                        image.Width() * 4)) {
        error = "cannot write " + fileName;
        return false;
    }
    return true;
}

namespace {

using Colour8 = std::array<uint8_t, 3>;

// Median cut: split the box with the widest channel range at its median until there are as many
// boxes as palette entries; each box gives its mean colour.
std::vector<Colour8> MedianCut(std::vector<Colour8> colours, size_t entries) {
    // A half-open range of the colour list. Boxes never overlap, so sorting one leaves the others
    // intact.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    auto range = [&colours](const Box& b, int& channel) {
        // Starting below zero makes sure a channel is set even when all the colours are equal; on
        // a tie the lower channel stays.
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, colours[i][c]);
                hi = std::max(hi, colours[i][c]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = c;
            }
        }
        return best;
    };
    while (boxes.size() < entries) {
        size_t pick = boxes.size();
        int pickRange = 0, pickChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int channel = 0;
            // A box of one pixel or one colour has range 0 and is never picked, so both halves of
            // a split hold at least one pixel.
            const int r = boxes[i].end - boxes[i].begin > 1 ? range(boxes[i], channel) : 0;
            if (r > pickRange) {
                pick = i;
                pickRange = r;
                pickChannel = channel;
            }
        }
        // Nothing is left to split, so the palette comes out shorter than asked. It can still
        // repeat a colour: A A A B splits into A A and A B, then A and B, which gives three boxes.
        if (pick == boxes.size()) {
            break;
        }
        Box& b = boxes[pick];
        const auto first = colours.begin() + static_cast<std::ptrdiff_t>(b.begin);
        const auto last = colours.begin() + static_cast<std::ptrdiff_t>(b.end);
        std::sort(first, last, [pickChannel](const Colour8& x, const Colour8& y) {
            // Equal channel values are ordered by the whole colour, so the split does not depend
            // on how std::sort arranges ties.
            return x[pickChannel] != y[pickChannel] ? x[pickChannel] < y[pickChannel] : x < y;
        });
        const size_t middle = b.begin + (b.end - b.begin) / 2;
        boxes.push_back({middle, b.end});
        // Reached by index, because push_back may have moved the boxes and left b dangling.
        boxes[pick].end = middle;
    }
    std::vector<Colour8> palette;
    for (const Box& b : boxes) {
        std::array<uint64_t, 3> sum{};
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += colours[i][c];
            }
        }
        // The lower limit of 1 covers the single empty box of an empty picture. Adding n / 2
        // rounds the mean: 10 and 11 give (21 + 1) / 2 = 11.
        const uint64_t n = std::max<uint64_t>(1, b.end - b.begin);
        palette.push_back({static_cast<uint8_t>((sum[0] + n / 2) / n),
                           static_cast<uint8_t>((sum[1] + n / 2) / n),
                           static_cast<uint8_t>((sum[2] + n / 2) / n)});
    }
    return palette;
}

// Low byte first, as the bitmap format wants: 1078, or 0x0436, goes out as 36 04.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

// The whole file is built in memory and opened only when complete, so the steps before leave an
// existing file alone.
bool WriteBmp8(const std::string& fileName, const Image& image, std::string& error) {
    const int w = image.Width(), h = image.Height();
    const std::vector<uint8_t> rgba = image.ToRgba8();
    std::vector<Colour8> colours(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
    }
    std::vector<Colour8> palette = MedianCut(colours, 256);
    // The header and the pixel offset count on 256 entries, so a short palette is filled up with
    // black.
    palette.resize(256, Colour8{0, 0, 0});

    // Nearest palette entry with error diffusion, so that the gradients of the sky stay smooth.
    std::vector<uint8_t> indices(colours.size());
    // Two rows of carried error, swapped by the parity of y. Pixel x uses cell x + 1; the spare
    // cell at either end takes the error pushed past the border without an edge test.
    std::vector<std::array<float, 3>> carry(static_cast<size_t>(w + 2) * 2);
    for (int y = 0; y < h; ++y) {
        auto* now = &carry[static_cast<size_t>(y % 2) * (w + 2)];
        auto* next = &carry[static_cast<size_t>((y + 1) % 2) * (w + 2)];
        // This row still holds the error used up by the line above and must be emptied before it
        // collects anew.
        std::fill(next, next + w + 2, std::array<float, 3>{});
        for (int x = 0; x < w; ++x) {
            const Colour8& c = colours[static_cast<size_t>(y) * w + x];
            std::array<float, 3> want{};
            for (int k = 0; k < 3; ++k) {
                want[k] = std::clamp(c[k] + now[x + 1][k], 0.0f, 255.0f);
            }
            int best = 0;
            float bestDistance = 1e30f;
            for (int p = 0; p < 256; ++p) {
                float d = 0;
                for (int k = 0; k < 3; ++k) {
                    const float e = want[k] - palette[p][k];
                    d += e * e;
                }
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(best);
            for (int k = 0; k < 3; ++k) {
                // Floyd-Steinberg weights: right, lower left, below, lower right. An error of 16
                // is halved to 8 and handed on as 3.5, 1.5, 2.5 and 0.5.
                const float e = (want[k] - palette[best][k]) * 0.5f; // half strength: less grain
                now[x + 2][k] += e * 7.0f / 16.0f;
                next[x][k] += e * 3.0f / 16.0f;
                next[x + 1][k] += e * 5.0f / 16.0f;
                next[x + 2][k] += e * 1.0f / 16.0f;
            }
        }
    }

    // Bitmap rows are padded to a multiple of four bytes: a width of 381 gives 384, three zero
    // bytes a row.
    const uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3U;
    const uint32_t pixelOffset = 14 + 40 + 256 * 4;
    const uint32_t imageSize = stride * static_cast<uint32_t>(h);
    std::vector<uint8_t> out;
    out.reserve(pixelOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageSize);
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40); // info header size
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h)); // positive: rows from the bottom
    Put16(out, 1);                        // planes
    Put16(out, 8);                        // bits per pixel
    Put32(out, 0);                        // no compression
    Put32(out, imageSize);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 256); // colours used
    Put32(out, 0);   // all of them important
    for (const Colour8& c : palette) {
        // Palette entries are stored blue, green, red and a zero byte.
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(y) * w,
                   indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
        out.resize(out.size() + (stride - static_cast<uint32_t>(w)), 0);
    }
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + fileName;
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The file is closed first, whether or not the write worked; buffered data may fail to reach
    // the disk only at this point.
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + fileName;
        return false;
    }
    return true;
}
