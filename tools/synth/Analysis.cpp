/*
 * Measures a stereo buffer and presents the result as numbers, a text table or a PNG. The
 * loudness, peak and RMS functions are independent passes over the samples, while everything about
 * the frame level goes through LevelMeter::spectrum, which fills the meter's own scratch buffers
 * and returns 1024 scaled magnitudes. The report and the picture each create a meter, compute the
 * levels for the whole buffer, then place sections and impacts by asking the score for a time and
 * subtracting `first`. That subtraction is what lets an excerpt line up with a score written for
 * the whole song.
 */
#include "tools/synth/Analysis.h"

#include "tools/synth/Dsp.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_EASY_FONT_IMPLEMENTATION
#include <stb/stb_easy_font.h>

namespace Synth {

namespace {

// The two K-weighting stages designed for any sample rate from their analogue prototypes.
void kWeighting(double fs, Biquad& shelf, Biquad& highPass) {
    double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent pre-warps the corner for the bilinear transform, so it lands on f0 at whatever
    // fs is given.
    double k = std::tan(kPi * f0 / fs);
    double vh = std::pow(10.0, gainDb / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf.set((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
              (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(kPi * f0 / fs);
    a0 = 1.0 + k / q + k * k;
    // The numerator is a double zero at DC and, unlike the shelf's, is not divided by a0. The gain
    // far above the corner is therefore a0 itself, about 1.005 at 44100 Hz.
    highPass.set(1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
}

// Takes its own copy because sorting would otherwise disturb the caller's frame order. The rank is
// rounded to the nearest element with no interpolation: for four values and p = 0.5 the index is
// floor(0.5 * 3 + 0.5) = 2, the upper of the two middle ones.
double percentile(std::vector<float> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t i = static_cast<size_t>(std::floor(p * (values.size() - 1) + 0.5));
    return values[std::min(i, values.size() - 1)];
}

constexpr size_t kFftSize = 2048;
// The real FFT yields 1025 bins; the last one, at half the sample rate, is left out.
constexpr size_t kBins = 1024;
constexpr size_t kFrameHop = 735; // 60 frames per second

} // namespace

double integratedLoudness(const float* left, const float* right, size_t n, double fs) {
    const float* channels[2] = {left, right};
    // At 44100 Hz a block is 17640 samples and a step 4410, so a block is four whole steps.
    const size_t block = static_cast<size_t>(0.4 * fs), step = static_cast<size_t>(0.1 * fs);
    if (n < block)
        return -INFINITY;
    // Mean square of the weighted signal per 100 ms step, per channel.
    size_t steps = n / step;
    // Each entry holds a sum of squares over one step with both channels added at equal weight;
    // the division comes later, per block. Samples after the last whole step are ignored.
    std::vector<double> energy(steps, 0.0);
    for (const float* x : channels) {
        // Fresh filters for each channel, so the right one does not start with the left one's
        // history. Within a channel the state must run on across steps, otherwise each step would
        // begin with a filter transient.
        Biquad shelf, highPass;
        kWeighting(fs, shelf, highPass);
        for (size_t s = 0; s < steps; ++s) {
            double sum = 0.0;
            for (size_t i = s * step; i < (s + 1) * step; ++i) {
                double y = highPass.tick(shelf.tick(x[i]));
                sum += y * y;
            }
            energy[s] += sum;
        }
    }
    const size_t perBlock = block / step;
    std::vector<double> blocks;
    // Blocks start one step apart, which gives the 75 % overlap without filtering or squaring a
    // sample twice.
    for (size_t s = 0; s + perBlock <= steps; ++s) {
        double sum = 0.0;
        for (size_t k = 0; k < perBlock; ++k)
            sum += energy[s + k];
        // Divides by the samples of one channel, not two, because the loudness formula adds the
        // channel powers. Identical signals in both channels thus read about 3 dB louder than one
        // alone.
        blocks.push_back(sum / static_cast<double>(perBlock * step));
    }
    auto loudness = [](double z) { return -0.691 + 10.0 * std::log10(z); };
    double sum = 0.0;
    size_t count = 0;
    // The z > 0 test comes first so that digital silence never reaches the logarithm.
    for (double z : blocks)
        if (z > 0.0 && loudness(z) > -70.0) {
            sum += z;
            ++count;
        }
    if (count == 0)
        return -INFINITY;
    // The mean is taken over power, not over decibels. If the blocks that passed the absolute gate
    // average -14, the second pass drops those at or below -24.
    const double relative = loudness(sum / count) - 10.0;
    sum = 0.0;
    count = 0;
    for (double z : blocks)
        if (z > 0.0 && loudness(z) > -70.0 && loudness(z) > relative) {
            sum += z;
            ++count;
        }
    return count ? loudness(sum / count) : -INFINITY;
}

double samplePeakDb(const float* left, const float* right, size_t n) {
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    // Peaks between samples are not estimated. Silence comes out as -600 dB, since gainToDb clamps
    // its input at 1e-30.
    return gainToDb(peak);
}

// The range is not checked against the buffer, so callers must clamp `end` first, as sectionReport
// does.
double rmsDb(const float* left, const float* right, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    // Averages over both channels, so a full-scale sine in both reads about -3 dB. The 1e-30 keeps
    // the logarithm finite and makes silence read -300, the same value as an empty range.
    return end > begin ? 10.0 * std::log10(sum / (2.0 * (end - begin)) + 1e-30) : -300.0;
}

// Holds the FFT plan together with the scratch buffers that every spectrum() call overwrites, so
// one meter must not be used from two threads at once.
struct LevelMeter::Impl {
    kiss_fftr_cfg fft = nullptr;
    std::vector<float> window, input;
    std::vector<kiss_fft_cpx> output;
};

LevelMeter::LevelMeter() : m_impl(new Impl) {
    m_impl->fft = kiss_fftr_alloc(static_cast<int>(kFftSize), 0, nullptr, nullptr);
    m_impl->window.resize(kFftSize);
    // Dividing by N and not N - 1 makes the window periodic and its sum exactly N / 2, which the
    // scale in spectrum() depends on.
    for (size_t i = 0; i < kFftSize; ++i)
        m_impl->window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kFftSize));
    m_impl->input.resize(kFftSize);
    m_impl->output.resize(kFftSize / 2 + 1);
}

LevelMeter::~LevelMeter() {
    kiss_fftr_free(m_impl->fft);
    delete m_impl;
}

void LevelMeter::spectrum(const float* left, const float* right, size_t n, size_t start,
                          std::vector<float>& magnitudes) {
    for (size_t i = 0; i < kFftSize; ++i) {
        size_t at = start + i;
        // Averaging the channels means that a sound in one channel alone reads half, and that
        // opposite-phase content cancels.
        float mono = at < n ? 0.5f * (left[at] + right[at]) : 0.0f;
        m_impl->input[i] = mono * m_impl->window[i];
    }
    kiss_fftr(m_impl->fft, m_impl->input.data(), m_impl->output.data());
    // A sine of amplitude A centred on a bin gives |X| = A * sum(window) / 2 = A * N / 4.
    const float scale = 4.0f / kFftSize;
    magnitudes.resize(kBins);
    for (size_t k = 0; k < kBins; ++k)
        magnitudes[k] = std::hypot(m_impl->output[k].r, m_impl->output[k].i) * scale;
}

float LevelMeter::level(const float* left, const float* right, size_t n, size_t start) {
    std::vector<float> magnitudes;
    spectrum(left, right, n, start, magnitudes);
    float sum = 0.0f;
    for (float m : magnitudes)
        sum += m;
    // The sum runs over bins, so the level reflects how widely the spectrum is filled as well as
    // how loud it is. A full-scale sine centred on a bin reads 1 there and 0.5 in each neighbour,
    // giving 2 / 1024 * 50, or about 0.1.
    return sum * (1.0f / 1024.0f) * 50.0f;
}

std::vector<float> LevelMeter::levels(const float* left, const float* right, size_t n, size_t hop) {
    std::vector<float> out;
    // Yields one value per started hop, so the last windows reach past the end and are padded with
    // zeros. `hop` must not be zero or the loop would not advance.
    for (size_t start = 0; start < n; start += hop)
        out.push_back(level(left, right, n, start));
    return out;
}

std::string sectionReport(const Score& score, const float* left, const float* right, size_t n,
                          long long first) {
    LevelMeter meter;
    // Per frame: the level, and how much of it comes from below 250 Hz, 250 Hz - 4 kHz and above.
    const size_t bandEdges[2] = {12, 186};
    std::vector<float> frames, magnitudes;
    std::vector<std::array<double, 3>> bands;
    for (size_t start = 0; start < n; start += kFrameHop) {
        meter.spectrum(left, right, n, start, magnitudes);
        std::array<double, 3> b = {0.0, 0.0, 0.0};
        float sum = 0.0f;
        for (size_t k = 0; k < kBins; ++k) {
            sum += magnitudes[k];
            // Bins are 44100 / 2048 = 21.5 Hz apart, so edge 12 lies at 258 Hz and edge 186 at
            // 4005 Hz. The shares are sums of magnitude, not of energy.
            b[k < bandEdges[0] ? 0 : k < bandEdges[1] ? 1 : 2] += magnitudes[k];
        }
        // Repeats the formula of LevelMeter::level because the magnitudes are also needed for the
        // bands; the two must change together.
        frames.push_back(sum * (1.0f / 1024.0f) * 50.0f);
        bands.push_back(b);
    }
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%-10s %7s %7s %8s %7s %7s %7s %7s %5s %5s %5s\n", "section",
                  "beats", "to", "RMS dBFS", "min", "median", "p90", "max", "low%", "mid%",
                  "high%");
    out << line;
    auto row = [&](const std::string& name, double b0, double b1) {
        // The difference is clamped at zero before the cast, because a section that begins before
        // the excerpt gives a negative number that would become a huge size_t. With `first` =
        // 44100, a section at sample 0 starts at index 0. One wholly outside the buffer collapses
        // to s0 == s1 and gets no row.
        size_t s0 = std::min(n, static_cast<size_t>(std::max(0ll, score.beatToSample(b0) - first)));
        size_t s1 = std::min(n, static_cast<size_t>(std::max(0ll, score.beatToSample(b1) - first)));
        std::vector<float> part;
        std::array<double, 3> b = {0.0, 0.0, 0.0};
        // A frame is assigned by where its window starts. The first may begin up to 734 samples
        // before the section, and the last windows reach into whatever follows.
        for (size_t f = s0 / kFrameHop; f < frames.size() && f * kFrameHop < s1; ++f) {
            part.push_back(frames[f]);
            for (int k = 0; k < 3; ++k)
                b[k] += bands[f][k];
        }
        if (part.empty() || s1 <= s0)
            return;
        // The tiny term turns 0 / 0 into 0 % for a silent section.
        double total = b[0] + b[1] + b[2] + 1e-30;
        std::snprintf(line, sizeof line,
                      "%-10s %7.1f %7.1f %8.1f %7.3f %7.3f %7.3f %7.3f %5.0f %5.0f %5.0f\n",
                      name.c_str(), b0, b1, rmsDb(left, right, s0, s1), percentile(part, 0.0),
                      percentile(part, 0.5), percentile(part, 0.9), percentile(part, 1.0),
                      100.0 * b[0] / total, 100.0 * b[1] / total, 100.0 * b[2] / total);
        out << line;
    };
    for (const Section& s : score.sections)
        row(s.name, s.begin, s.end);
    // The buffer's own bounds are turned into beats so that the same row code can convert them
    // back.
    row("whole", score.secondsToBeat(first / kSampleRate),
        score.secondsToBeat((first + static_cast<long long>(n)) / kSampleRate));
    size_t inside = 0;
    for (float f : frames)
        inside += f >= 0.05f && f <= 0.4f;
    std::snprintf(line, sizeof line, "frames with a level in 0.05 - 0.4: %.1f %%\n",
                  frames.empty() ? 0.0 : 100.0 * inside / frames.size());
    out << line;
    return out.str();
}

namespace {

// A black RGB canvas, stored row by row from the top. put() drops points outside it, and the
// drawing code relies on that for labels and marker columns that run over the edge.
struct Image {
    int width, height;
    std::vector<unsigned char> rgb;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    void put(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    void text(int x, int y, const char* s) {
        // Each quad takes 64 bytes, so there is room for 937 of them. The buffer is static and
        // shared by all calls, so text() is not reentrant.
        static char buffer[60000];
        int quads =
            stb_easy_font_print(0.0f, 0.0f, const_cast<char*>(s), nullptr, buffer, sizeof buffer);
        const float* v = reinterpret_cast<const float*>(buffer);
        for (int q = 0; q < quads; ++q) {
            const float* quad = v + q * 16; // four vertices of x, y, z, colour
            // Floats 0 and 1 are the first corner; floats 8 and 9 belong to the third vertex, the
            // one diagonally opposite.
            int x0 = static_cast<int>(quad[0]), y0 = static_cast<int>(quad[1]);
            int x1 = static_cast<int>(quad[8]), y1 = static_cast<int>(quad[9]);
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    put(x + xx, y + yy, 255, 255, 255);
        }
    }
};

void heat(double t, unsigned char* c) {
    static const double kStops[6][3] = {{0, 0, 0},     {20, 10, 90},   {120, 20, 140},
                                        {220, 50, 60}, {250, 160, 30}, {255, 250, 200}};
    // Maps 0 to 1 onto the five gaps between six colours. For t = 0.5 this gives 2.5, halfway
    // between stops 2 and 3: (170, 35, 100).
    t = std::fmin(1.0, std::fmax(0.0, t)) * 5.0;
    // Without the limit, t = 1 would select stop 5 and read a sixth one past the table; with it, f
    // becomes 1 and the last colour results.
    int i = std::min(4, static_cast<int>(t));
    double f = t - i;
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<unsigned char>(kStops[i][k] + (kStops[i + 1][k] - kStops[i][k]) * f);
}

} // namespace

bool writeSpectrogram(const std::string& path, const Score& score, const float* left,
                      const float* right, size_t n, std::string& error, long long first) {
    const int width = 1800, specHeight = 400, top = 26, gap = 18, levelHeight = 110;
    const int height = top + specHeight + gap + levelHeight + 4;
    Image image(width, height);
    LevelMeter meter;
    std::vector<float> magnitudes, power(kBins);
    const double fLow = 30.0, fHigh = 20000.0;
    for (int x = 0; x < width; ++x) {
        size_t s0 = static_cast<size_t>(static_cast<double>(n) * x / width);
        size_t s1 = static_cast<size_t>(static_cast<double>(n) * (x + 1) / width);
        std::fill(power.begin(), power.end(), 0.0f);
        const int windows = 3;
        for (int w = 0; w < windows; ++w) {
            // Three windows start at 0, 1/3 and 2/3 of the column. In a ten-minute track a column
            // spans 14700 samples, so these are spot checks and a short event between them can be
            // missed.
            meter.spectrum(left, right, n, s0 + (s1 - s0) * w / windows, magnitudes);
            for (size_t k = 0; k < kBins; ++k)
                power[k] += magnitudes[k] * magnitudes[k] / windows;
        }
        for (int y = 0; y < specHeight; ++y) {
            // Rows are spaced by equal frequency ratios from 20 kHz at the top to 30 Hz at the
            // bottom, which puts about 775 Hz in the middle.
            double fTop = fLow * std::pow(fHigh / fLow, 1.0 - static_cast<double>(y) / specHeight);
            double fBottom =
                fLow * std::pow(fHigh / fLow, 1.0 - static_cast<double>(y + 1) / specHeight);
            // Near the bottom several rows share one bin, while the top row spans bins 913 to 928.
            // Taking the loudest bin keeps a narrow tone visible where averaging would dim it.
            size_t k0 = static_cast<size_t>(fBottom * kFftSize / kSampleRate);
            size_t k1 = std::max(k0, static_cast<size_t>(fTop * kFftSize / kSampleRate));
            float p = 0.0f;
            for (size_t k = k0; k <= k1 && k < kBins; ++k)
                p = std::max(p, power[k]);
            double db = 10.0 * std::log10(p + 1e-20);
            unsigned char c[3];
            // -96 dB and below is black, and -2 dB reaches the brightest colour.
            heat((db + 96.0) / 94.0, c);
            image.put(x, top + y, c[0], c[1], c[2]);
        }
    }
    // The frame level under the spectrogram, with guides at 0.05, 0.2 and 0.4.
    std::vector<float> frames = meter.levels(left, right, n, kFrameHop);
    const int base = top + specHeight + gap;
    // Level 0 sits on the strip's bottom row, and 0.6 or more on its top row. With base = 444, a
    // level of 0.2 lands on row 444 + 109 - 36 = 517.
    auto levelY = [&](double level) {
        return base + levelHeight - 1 -
               static_cast<int>(std::fmin(level, 0.6) / 0.6 * (levelHeight - 1));
    };
    for (int x = 0; x < width; ++x)
        for (int y = base; y < base + levelHeight; ++y)
            image.put(x, y, 24, 24, 28);
    for (double guide : {0.05, 0.2, 0.4})
        for (int x = 0; x < width; x += 2)
            image.put(x, levelY(guide), 110, 110, 110);
    for (int x = 0; x < width && !frames.empty(); ++x) {
        // f1 is at least f0 + 1, so a track with fewer frames than columns repeats frames and
        // leaves no gaps.
        size_t f0 = frames.size() * x / width,
               f1 = std::max(f0 + 1, frames.size() * (x + 1) / width);
        float lo = frames[f0], hi = frames[f0];
        for (size_t f = f0; f < f1 && f < frames.size(); ++f) {
            lo = std::min(lo, frames[f]);
            hi = std::max(hi, frames[f]);
        }
        // A higher level has a smaller y, so the bar runs from hi down to lo and is at least one
        // pixel tall.
        for (int y = levelY(hi); y <= levelY(lo); ++y)
            image.put(x, y, 90, 230, 120);
    }
    image.text(4, base + 2, "level 0 - 0.6 (guides 0.05, 0.2, 0.4)");
    // Section boundaries in white with their names; impacts (the flashes) in red.
    const double seconds = n / kSampleRate;
    auto columnOf = [&](double beat) {
        double t = score.beatToSeconds(beat) - first / kSampleRate;
        // Times before the buffer need their own test, because the cast truncates towards zero and
        // would move -0.5 into column 0.
        return t < 0.0 ? -1 : static_cast<int>(t / seconds * width);
    };
    for (size_t i = 0; i < score.sections.size(); ++i) {
        const Section& s = score.sections[i];
        int x = columnOf(s.begin);
        if (x < 0 || x >= width)
            continue;
        for (int y = 0; y < height; y += (y < top ? 1 : 3))
            image.put(x, y, 255, 255, 255);
        image.text(x + 3, i % 2 == 0 ? 2 : 13, s.name.c_str()); // alternate rows: short ones
    }
    // No range check is needed here: columns of -1 or past the right edge are dropped by put().
    for (const OneShot& h : score.oneShots)
        if (h.instrument == "impact")
            for (int y = top; y < base + levelHeight; y += 2)
                image.put(columnOf(h.beat), y, 255, 40, 40);
    if (!stbi_write_png(path.c_str(), width, height, 3, image.rgb.data(), width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace Synth
