/*
 * Draws a track's onset strength, beats and picked onsets into an RGB buffer and encodes it as PNG
 * bytes. Time runs left to right and wraps into rows; the curve, the beats and the onsets turn
 * seconds into a row and a column through the same two lambdas, so they line up. Later layers
 * paint over earlier ones, so the order is panels, curve, beats, onset marks. The encoder hands
 * its output to a callback that appends it to the caller's string.
 */
#include "tools/beattrack/BeatPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_EASY_FONT_IMPLEMENTATION
#include <stb/stb_easy_font.h>

namespace BeatTrack {

namespace {

struct Colour {
    unsigned char r, g, b;
};
constexpr Colour kPanel{24, 24, 28}, kGuide{110, 110, 110}, kCurve{90, 230, 120},
    kOnBeat{255, 255, 255}, kFilledBeat{250, 160, 30}, kOnset{255, 40, 40}, kText{255, 255, 255};

class Canvas {
public:
    // The picture starts black; the cast comes first so that the product is computed in size_t,
    // not int.
    Canvas(int width, int height)
        : m_width(width), m_height(height), m_rgb(static_cast<size_t>(width) * height * 3, 0) {}
    int width() const { return m_width; }
    int height() const { return m_height; }
    const unsigned char* data() const { return m_rgb.data(); }

    // Pixels outside the picture are dropped, so labels and marks may run over an edge without a
    // check of their own.
    void put(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        unsigned char* p = &m_rgb[(static_cast<size_t>(y) * m_width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // x1 and y1 are exclusive, so a range with x1 <= x0 draws nothing.
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                put(x, y, c);
    }
    void text(int x, int y, const std::string& s, Colour c) {
        // The font needs 64 bytes a quad and stops once the buffer is full, so this size limits
        // how much of a text appears.
        std::vector<char> buffer(s.size() * 270 + 64);
        const int quads = stb_easy_font_print(0.0f, 0.0f, const_cast<char*>(s.c_str()), nullptr,
                                              buffer.data(), static_cast<int>(buffer.size()));
        const float* v = reinterpret_cast<const float*>(buffer.data());
        for (int q = 0; q < quads; ++q) {
            const float* quad = v + q * 16; // four vertices of x, y, z and a packed colour
            // Floats 0 and 1 are the first corner, 8 and 9 the one diagonally opposite, enough for
            // an upright rectangle.
            fill(x + static_cast<int>(quad[0]), y + static_cast<int>(quad[1]),
                 x + static_cast<int>(quad[8]), y + static_cast<int>(quad[9]), c);
        }
    }

private:
    int m_width, m_height;
    std::vector<unsigned char> m_rgb;
};

// `context` is the string passed to stbi_write_png_to_func; the bytes must be copied here, as stb
// frees its buffer afterwards.
void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

} // namespace

// Twenty seconds a row keeps even fast beats apart; very long tracks get longer rows so that
// the picture stays under about 60 rows.
double BeatPlot::secondsPerRow(double seconds) {
    // For 1500 s, 1500 / 60 / 20 = 1.25 rounds up to 2, giving 40 s a row and 38 rows; up to 1200
    // s a row stays at 20 s.
    return std::max(20.0, std::ceil(seconds / 60.0 / 20.0) * 20.0);
}

bool BeatPlot::render(const OnsetFunction& onsets, const std::vector<Beat>& beats,
                      const std::string& title, std::string& png, std::string& error) {
    // Keeps the length positive, so an empty track still gets one row.
    const double total = std::max(onsets.seconds(), 1e-3);
    const double perRow = secondsPerRow(total);
    const int rows = std::max(1, static_cast<int>(std::ceil(total / perRow)));
    Canvas canvas(kWidth, kTop + rows * kRowHeight);
    canvas.text(4, 2, title, kText);
    canvas.text(4, 13,
                "onset strength (green), beats on onsets (white), filled beats (orange), "
                "picked onsets (red)",
                kText);
    // The clamp keeps a time at the very end in the last row. With 20 s rows, 47 s falls in row 2,
    // column (47 - 40) / 20 * 1800 = 630.
    auto rowOf = [&](double t) { return std::min(rows - 1, static_cast<int>(t / perRow)); };
    auto columnOf = [&](double t) {
        return static_cast<int>((t - rowOf(t) * perRow) / perRow * kWidth);
    };
    auto panelTop = [&](int row) { return kTop + row * kRowHeight; };
    for (int row = 0; row < rows; ++row) {
        const int top = panelTop(row);
        canvas.fill(0, top, kWidth, top + kPanelHeight, kPanel);
        for (int x = 0; x < kWidth; x += 2)
            canvas.put(x, top + kPanelHeight / 4, kGuide); // a typical onset's strength
        for (int s = 0; s < static_cast<int>(perRow); s += 5) {
            const double t = row * perRow + s;
            const int x = columnOf(t);
            for (int y = top + kPanelHeight; y < top + kPanelHeight + 4; ++y)
                canvas.put(x, y, kGuide);
            char label[32];
            std::snprintf(label, sizeof label, "%.0f s", t);
            canvas.text(x + 2, top + kPanelHeight + 4, label, kText);
        }
    }
    // The strongest frame of each column, scaled so that a typical onset reaches a quarter.
    const std::vector<float>& v = onsets.values();
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = onsets.timeOf(static_cast<double>(i));
        if (t < 0.0 || t >= total)
            continue;
        const int top = panelTop(rowOf(t));
        // Strength 1 gives 0.25 * 75 = 18.75, cut to 18; from 4 up the bar fills the panel. Bars
        // only add pixels, so where frames share a column the tallest shows.
        const int h = static_cast<int>(std::min(1.0f, v[i] / 4.0f) * (kPanelHeight - 1));
        for (int y = top + kPanelHeight - 1; y >= top + kPanelHeight - 1 - h; --y)
            canvas.put(columnOf(t), y, kCurve);
    }
    for (const Beat& b : beats) {
        if (b.seconds < 0.0 || b.seconds >= total)
            continue;
        const int top = panelTop(rowOf(b.seconds));
        // The gaps let the curve show through, and their width tells filled beats apart as well as
        // the colour does.
        for (int y = top; y < top + kPanelHeight; y += b.onOnset ? 2 : 3)
            canvas.put(columnOf(b.seconds), y, b.onOnset ? kOnBeat : kFilledBeat);
    }
    for (double t : onsets.onsets()) {
        if (t < 0.0 || t >= total)
            continue;
        const int top = panelTop(rowOf(t));
        canvas.fill(columnOf(t), top, columnOf(t) + 1, top + 6, kOnset);
    }
    // The callback only appends, so earlier contents must go first.
    png.clear();
    if (!stbi_write_png_to_func(appendBytes, &png, canvas.width(), canvas.height(), 3,
                                canvas.data(), canvas.width() * 3)) {
        error = "cannot encode the plot";
        return false;
    }
    return true;
}

} // namespace BeatTrack
