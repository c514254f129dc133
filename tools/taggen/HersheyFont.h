// A Hershey stroke font read from a .jhf file: one glyph per printable ASCII character, each a
// list of strokes in the order they were drawn, in font units (y downwards, 'R' is 0).
#pragma once

#include <array>
#include <string>
#include <vector>

struct HersheyGlyph {
    int left = 0; // the glyph's left and right bearings
    int right = 0;
    std::vector<std::vector<std::array<int, 2>>> strokes;
};

class HersheyFont {
public:
    // Reads the file; false with a message when it cannot be read or holds no glyphs.
    bool Load(const std::string& fileName, std::string& error);
    // The glyph of a printable ASCII character, or nullptr.
    const HersheyGlyph* Glyph(char c) const;

    static constexpr char kFirstChar = ' ';
    static constexpr char kLastChar = '~';

private:
    std::vector<HersheyGlyph> m_glyphs;
};
