/*
 * Turns text into a shaken pen path and turns display names into file names and seeds. LayoutTag
 * places the letters in font units, fits all strokes into the path frame, then resamples, shakes
 * and rounds them into points. The shake is a pure hash of seed and indices with no state kept
 * between calls, so equal input gives an equal path. TagFileName serves both the collision check
 * in ParseNames and the naming of listed tags, whose names TagSeed hashes; changing its rule
 * therefore renames those files and can redraw them.
 */
#include "tools/taggen/TagLayout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace {

// Holds font units first and path units later, in place; rounding to integers waits until the
// points are emitted.
struct Vec {
    double x = 0;
    double y = 0;
};
using Stroke = std::vector<Vec>;

// Each step can be undone, so different inputs give different results. Zero maps to zero.
uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// A value in [-1, 1] that depends on the seed and two indices only.
double Signed(uint32_t seed, uint32_t a, uint32_t b) {
    // Hashing b before a is mixed in keeps swapped indices apart, and the added constant keeps b =
    // 0 from hashing to zero.
    const uint32_t h = Mix(seed ^ Mix(a * 0x9E3779B9U ^ Mix(b + 0x632BE5ABU)));
    // h = 0 gives -1 and h = 4294967295 gives 4294967295 / 2147483647.5 - 1 = 1.
    return static_cast<double>(h) / 2147483647.5 - 1.0;
}

// Smooth 1D noise along a stroke: random knots joined by cosine steps.
double Smooth(uint32_t seed, uint32_t channel, double t) {
    const double k = std::floor(t);
    const double f = t - k;
    // The weight is 0 at a knot and 0.5 halfway, with no slope at the knots, so the curve passes
    // through them without a kink and stays in [-1, 1].
    const double w = (1.0 - std::cos(f * 3.14159265358979)) * 0.5;
    const auto knot = static_cast<uint32_t>(static_cast<int64_t>(k) & 0xFFFFFFFF);
    return Signed(seed, channel, knot) * (1.0 - w) + Signed(seed, channel, knot + 1) * w;
}

// Extent of a glyph's points, in font units.
bool GlyphExtent(const HersheyGlyph& g, double& minY, double& maxY) {
    // The bounds start inverted, so a glyph without points leaves minY above maxY and the function
    // returns false.
    minY = std::numeric_limits<double>::max();
    maxY = std::numeric_limits<double>::lowest();
    for (const auto& s : g.strokes) {
        for (const auto& p : s) {
            minY = std::min(minY, static_cast<double>(p[1]));
            maxY = std::max(maxY, static_cast<double>(p[1]));
        }
    }
    return minY <= maxY;
}

// Points at an even spacing along the polyline, its two ends included. A stroke without length
// becomes a short dash so that it still paints.
Stroke Resample(const Stroke& in, double spacing) {
    // Needs at least one point in the stroke, and returns at least two.
    double length = 0;
    for (size_t i = 1; i < in.size(); ++i) {
        length += std::hypot(in[i].x - in[i - 1].x, in[i].y - in[i - 1].y);
    }
    if (length < spacing * 0.5) {
        const Vec a = in.front();
        return {a, {a.x + spacing * 0.5, a.y + spacing * 0.5}};
    }
    // The step is stretched to fit a whole number of times: length 20 at spacing 6 gives
    // lround(3.33) = 3 steps of 6.67, hence 4 points.
    const int steps = std::max(1, static_cast<int>(std::lround(length / spacing)));
    const double step = length / steps;
    Stroke out;
    out.push_back(in.front());
    double along = 0;   // distance walked up to the start of segment i
    double next = step; // distance of the next point to emit
    // Stops at steps points and leaves the last to the push after the loop, so rounding in the
    // sums can neither lose nor double the end.
    for (size_t i = 1; i < in.size() && static_cast<int>(out.size()) < steps; ++i) {
        const double seg = std::hypot(in[i].x - in[i - 1].x, in[i].y - in[i - 1].y);
        // Repeated input points make a segment of length 0, which would divide by zero below.
        while (seg > 0 && next <= along + seg && static_cast<int>(out.size()) < steps) {
            const double f = (next - along) / seg;
            out.push_back({in[i - 1].x + (in[i].x - in[i - 1].x) * f,
                           in[i - 1].y + (in[i].y - in[i - 1].y) * f});
            next += step;
        }
        along += seg;
    }
    out.push_back(in.back());
    return out;
}

} // namespace

std::vector<PathData::Point> LayoutTag(const HersheyFont& font, const std::string& text,
                                       uint32_t seed, const TagStyle& style, std::string& error) {
    // The cap height and baseline come from the font's 'H', so that every font sits alike.
    const HersheyGlyph* reference = font.Glyph('H');
    double capTop = 0;
    double baseline = 0;
    if (reference == nullptr || !GlyphExtent(*reference, capTop, baseline)) {
        error = "the font has no usable 'H'";
        return {};
    }

    // Strokes in font units, each letter tilted and scaled a little about its foot.
    std::vector<Stroke> strokes;
    double cursor = 0;
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    for (size_t i = 0; i < text.size(); ++i) {
        const HersheyGlyph* g = font.Glyph(text[i]);
        if (g == nullptr) {
            error = "no glyph for character code " +
                    std::to_string(static_cast<unsigned char>(text[i]));
            return {};
        }
        // Puts the glyph's left edge on the cursor: with left -8, right 8 and cursor 20, the
        // origin and the foot are at 28 and the next cursor is 36.
        const double origin = cursor - g->left;
        const double footX = origin + (g->left + g->right) * 0.5;
        // The second argument separates the random channels: 1 to 3 here, 10 and 11 for the
        // tremor. The index i makes a repeated letter differ from its first use.
        const double tilt = Signed(seed, 1, static_cast<uint32_t>(i)) * style.wobble;
        const double size = 1.0 + Signed(seed, 2, static_cast<uint32_t>(i)) * style.wobble;
        const double lift = Signed(seed, 3, static_cast<uint32_t>(i)) * (baseline - capTop) * 0.04;
        const double c = std::cos(tilt) * size;
        const double s = std::sin(tilt) * size;
        for (const auto& fontStroke : g->strokes) {
            Stroke stroke;
            for (const auto& p : fontStroke) {
                const double dx = origin + p[0] - footX;
                const double dy = p[1] - baseline;
                const Vec v{footX + dx * c - dy * s, baseline + dx * s + dy * c + lift};
                // Measured after the tilt, and from drawn points only, so blanks at either end do
                // not push the tag off centre.
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                stroke.push_back(v);
            }
            strokes.push_back(std::move(stroke));
        }
        // Advances by the untouched glyph width, so one letter's tilt and size do not move the
        // letters after it.
        cursor += g->right - g->left;
    }
    // Reached by an empty text, or by one whose glyphs have no strokes.
    if (strokes.empty()) {
        error = "nothing to draw in \"" + text + "\"";
        return {};
    }

    // A text that is one upright line may have no width; the floor of 1 keeps the division below
    // finite.
    const double fontWidth = std::max(maxX - minX, 1.0);
    // The tighter limit wins. With a 21 unit capital, a 200 unit wide text and the default style,
    // min(300 / 21, 920 / 200) = 4.6, so capitals come out 96.6 high.
    const double scale =
        std::min(style.capHeight / (baseline - capTop), style.maxWidth / fontWidth);
    const double centre = (minX + maxX) * 0.5;
    for (Stroke& stroke : strokes) {
        for (Vec& v : stroke) {
            v = {500.0 + (v.x - centre) * scale, 150.0 + (v.y - baseline) * scale};
        }
    }

    // Letters narrowed to fit the width keep their shape: spacing and tremor shrink with them
    // (the spacing by half at most). A text too long to be drawn whole then gets wider-spaced
    // points.
    const double shrink = std::min(1.0, scale * (baseline - capTop) / style.capHeight);
    // In that example shrink is 96.6 / 300 = 0.322: spacing stops at half, 3.0, while jitter falls
    // to about 0.52.
    double spacing = style.spacing * std::max(0.5, shrink);
    const double jitter = style.jitter * shrink;
    // Each pass starts again from the unchanged strokes, so wider spacing does not add up rounding
    // or tremor from the pass before.
    for (;;) {
        std::vector<PathData::Point> points;
        double walked = 0;
        for (size_t k = 0; k < strokes.size(); ++k) {
            const Stroke even = Resample(strokes[k], spacing);
            // Markers go between strokes only, never at the start or end of the path.
            if (!points.empty()) {
                points.push_back(PathData::kPenUp);
            }
            const size_t strokeStart = points.size();
            for (size_t j = 0; j < even.size(); ++j) {
                // One noise knot per 40 path units. walked carries on over the strokes, so the
                // tremor does not restart with each one.
                const double t = (walked + j * spacing) / 40.0;
                const double x = even[j].x + Smooth(seed, 10, t) * jitter;
                const double y = even[j].y + Smooth(seed, 11, t) * jitter;
                // Clamping x to 0 or more also means that no drawn point can equal the pen-up
                // marker (-1, -1).
                const PathData::Point p{static_cast<int16_t>(std::clamp<long>(
                                            std::lround(x), PathData::kMinX, PathData::kMaxX)),
                                        static_cast<int16_t>(std::clamp<long>(
                                            std::lround(y), PathData::kMinY, PathData::kMaxY))};
                // Rounding may land two points on one spot; a repeat adds nothing to the stroke.
                if (points.size() > strokeStart && points.back() == p && j + 1 < even.size()) {
                    // The first and last points are never skipped, so even a tiny stroke keeps two
                    // points.
                    continue;
                }
                points.push_back(p);
            }
            walked += even.size() * spacing;
        }
        // The painters join no segment to the path's very first point; repeating it keeps the
        // first stroke whole.
        points.insert(points.begin(), points.front());
        if (points.size() <= PathData::kMaxDrawablePoints) {
            return points;
        }
        spacing *= 1.25;
    }
}

// The '_' is held back until another kept character follows, which leaves none at either end: " MC
// Ray-9!" gives "mc_ray_9". Bytes outside ASCII count as gaps.
std::string TagFileName(const std::string& displayName) {
    std::string out;
    bool gap = false;
    for (const char ch : displayName) {
        const char c = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (gap && !out.empty()) {
                out += '_';
            }
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// FNV-1a over the bytes, then mixed. The unsigned cast gives the same seed whether char is signed
// or not. Any change here redraws the tags.
uint32_t TagSeed(const std::string& fileName) {
    uint32_t h = 2166136261U;
    for (const char c : fileName) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return Mix(h);
}

bool ReadNamesFile(const std::string& fileName, std::vector<std::string>& names,
                   std::string& error) {
    names.clear();
    // Binary mode may leave a '\r' at line ends, which ParseNames trims.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        error = "cannot open " + fileName;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseNames(text.str(), fileName, names, error);
}

// Stops at the first bad line; names then still holds the entries accepted before it.
bool ParseNames(const std::string& text, const std::string& fileName,
                std::vector<std::string>& names, std::string& error) {
    names.clear();
    std::istringstream in(text);
    // Compares file names, not display names: "MC Ray" and "mc-ray" both give mc_ray, and the
    // second would overwrite the first.
    std::set<std::string> files;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        const std::string name = line.substr(first, last - first + 1);
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        // Bytes above 127 fail either way, as negative values or as values above '~'. A tab inside
        // a name fails too, which keeps the two columns of --list apart.
        if (std::any_of(name.begin(), name.end(), [](char c) { return c < ' ' || c > '~'; })) {
            error = where + "a name holds a character other than printable ASCII";
            return false;
        }
        const std::string file = TagFileName(name);
        if (file.empty()) {
            error = where + "\"" + name + "\" gives an empty tag file name";
            return false;
        }
        if (!files.insert(file).second) {
            error =
                where + "\"" + name + "\" gives the tag file name \"" + file + "\" a second time";
            return false;
        }
        names.push_back(name);
    }
    return true;
}
