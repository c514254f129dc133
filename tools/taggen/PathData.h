// Path data files: a little-endian unsigned 16-bit point count N followed by N points of two
// signed 16-bit values (x, y). A point (-1, -1) lifts the pen: it ends one stroke and the next
// point starts another. Path units: x 500 is the horizontal centre, y 150 the height that maps to
// 0 in object space, y grows downwards (the painters turn their tags upright), 500 units make one
// object unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace PathData {

struct Point {
    int16_t x = 0;
    int16_t y = 0;
    bool IsPenUp() const { return x == -1 && y == -1; }
    bool operator==(const Point&) const = default;
};

inline constexpr Point kPenUp{-1, -1};
inline constexpr std::size_t kMaxFilePoints = 65535;
// The painters address 8 vertices per point with 16-bit indices, so a tag that is to be drawn
// whole keeps its point count at or below 65536 / 8.
inline constexpr std::size_t kMaxDrawablePoints = 8192;

// The area a tag is laid out in: 0 ... 1000 across, a square of the same size around the
// baseline height vertically.
inline constexpr int kMinX = 0;
inline constexpr int kMaxX = 1000;
inline constexpr int kMinY = 150 - 500;
inline constexpr int kMaxY = 150 + 500;

inline std::vector<uint8_t> Encode(const std::vector<Point>& points) {
    std::vector<uint8_t> bytes;
    if (points.size() > kMaxFilePoints) {
        return bytes;
    }
    bytes.reserve(2 + 4 * points.size());
    auto put16 = [&bytes](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(static_cast<uint16_t>(points.size()));
    for (const Point& p : points) {
        put16(static_cast<uint16_t>(p.x));
        put16(static_cast<uint16_t>(p.y));
    }
    return bytes;
}

// Decodes a whole file image. A file shorter than its count announces is refused rather than
// padded, so that a truncated tag is noticed. Bytes after the last point are ignored.
inline bool Decode(const std::vector<uint8_t>& bytes, std::vector<Point>& points,
                   std::string& error) {
    points.clear();
    if (bytes.size() < 2) {
        error = "file too short for the point count";
        return false;
    }
    auto get16 = [&bytes](std::size_t at) {
        return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    const std::size_t count = get16(0);
    if (bytes.size() < 2 + 4 * count) {
        error = "file holds fewer points than its count of " + std::to_string(count);
        return false;
    }
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int16_t>(get16(2 + 4 * i));
        points[i].y = static_cast<int16_t>(get16(4 + 4 * i));
    }
    return true;
}

inline bool ReadFile(const std::string& fileName, std::vector<Point>& points, std::string& error) {
    points.clear();
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + fileName;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return Decode(bytes, points, error);
}

inline bool WriteFile(const std::string& fileName, const std::vector<Point>& points,
                      std::string& error) {
    if (points.size() > kMaxFilePoints) {
        error = "too many points for a path file: " + std::to_string(points.size());
        return false;
    }
    const std::vector<uint8_t> bytes = Encode(points);
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + fileName;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + fileName;
        return false;
    }
    return true;
}

// Strokes of a path: runs of points between pen-up markers, empty runs left out.
inline std::vector<std::vector<Point>> SplitStrokes(const std::vector<Point>& points) {
    std::vector<std::vector<Point>> strokes(1);
    for (const Point& p : points) {
        if (p.IsPenUp()) {
            if (!strokes.back().empty()) {
                strokes.emplace_back();
            }
        } else {
            strokes.back().push_back(p);
        }
    }
    if (strokes.back().empty()) {
        strokes.pop_back();
    }
    return strokes;
}

} // namespace PathData
