// A picture being painted: straight (not premultiplied) RGBA in floats from 0 to 1, rows from the
// top, and the few painting operations the generators share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator*(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
    return a * (1.0f - t) + b * t;
}
inline float Luma(Rgb c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

struct Vec2 {
    float x = 0, y = 0;
};

float Clamp01(float v);
float Smoothstep(float edge0, float edge1, float v);

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb colour = {}, float alpha = 0.0f);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float* At(int x, int y) { return &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4]; }
    const float* At(int x, int y) const {
        return &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    }
    Rgb ColourAt(int x, int y) const {
        const float* p = At(x, y);
        return {p[0], p[1], p[2]};
    }
    void Set(int x, int y, Rgb c, float a = 1.0f);

    // Lays a colour of the given opacity over the pixel (source over, straight alpha).
    void BlendOver(int x, int y, Rgb c, float a);
    // Adds light to the pixel's colour.
    void AddLight(int x, int y, Rgb c);

    // A line through the points, radius r with an edge of the given softness (both in pixels),
    // laid over the picture once, so that its joints do not darken.
    void StrokePolyline(const std::vector<Vec2>& points, float radius, float softness, Rgb c,
                        float alpha);
    // A soft round spot.
    void Splat(Vec2 centre, float radius, Rgb c, float alpha);

    // 8-bit RGBA, rows from the top.
    std::vector<uint8_t> ToRgba8() const;
    float MeanAlpha() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_pixels;
};

// Separable box blur of a one-channel plane, repeated for a near-Gaussian result.
void BlurPlane(std::vector<float>& plane, int width, int height, int radius, int passes);

// Writers; each returns false with a message on failure.
bool WriteTga(const std::string& fileName, const Image& image, std::string& error);
bool WritePng(const std::string& fileName, const Image& image, std::string& error);
// An 8-bit palettised Windows bitmap: the colours are reduced to at most 256 by median cut.
bool WriteBmp8(const std::string& fileName, const Image& image, std::string& error);
