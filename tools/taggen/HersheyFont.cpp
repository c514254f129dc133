/*
 * Reads a stroke font into a list of glyphs whose position alone says which character they belong
 * to. Load takes the first line of each record and ParseRecord draws any continuation lines from
 * the same stream, so the next read starts on a new record. Glyph then looks characters up by
 * their offset from the space, and finds none until a Load has succeeded.
 */
#include "tools/taggen/HersheyFont.h"

#include <fstream>
#include <sstream>

namespace {

// A glyph record: columns 0-4 the glyph number, 5-7 the count of coordinate pairs (the bearings
// included), then the pairs, each character's code minus 'R'. Long records may go on over
// several lines; " R" lifts the pen.
bool ParseRecord(std::istream& in, const std::string& firstLine, HersheyGlyph& glyph) {
    if (firstLine.size() < 8) {
        return false;
    }
    int pairs = 0;
    try {
        pairs = std::stoi(firstLine.substr(5, 3));
    } catch (...) {
        return false;
    }
    // The bearings are a pair themselves, so a blank glyph such as the space still counts 1.
    if (pairs < 1) {
        return false;
    }
    std::string data = firstLine.substr(8);
    std::string more;
    while (data.size() < static_cast<size_t>(2 * pairs) && std::getline(in, more)) {
        if (!more.empty() && more.back() == '\r') {
            more.pop_back();
        }
        data += more;
    }
    if (data.size() < static_cast<size_t>(2 * pairs)) {
        return false;
    }
    // For "JZ" this gives -8 and 8, an advance of 16 units.
    glyph.left = data[0] - 'R';
    glyph.right = data[1] - 'R';
    glyph.strokes.assign(1, {});
    for (int i = 1; i < pairs; ++i) {
        const char cx = data[2 * i];
        const char cy = data[2 * i + 1];
        if (cx == ' ' && cy == 'R') {
            glyph.strokes.emplace_back();
            continue;
        }
        glyph.strokes.back().push_back({cx - 'R', cy - 'R'});
    }
    // Pen lifts at either end or in a row leave empty strokes behind.
    std::erase_if(glyph.strokes, [](const auto& s) { return s.empty(); });
    return true;
}

} // namespace

bool HersheyFont::Load(const std::string& fileName, std::string& error) {
    m_glyphs.clear();
    std::ifstream in(fileName);
    if (!in) {
        error = "cannot open font " + fileName;
        return false;
    }
    std::string line;
    // Stops after 95 glyphs, space to '~'; whatever follows in the file is not read.
    while (m_glyphs.size() < static_cast<size_t>(kLastChar - kFirstChar + 1) &&
           std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        HersheyGlyph glyph;
        if (!ParseRecord(in, line, glyph)) {
            error =
                "malformed glyph record " + std::to_string(m_glyphs.size() + 1) + " in " + fileName;
            m_glyphs.clear();
            return false;
        }
        m_glyphs.push_back(std::move(glyph));
    }
    if (m_glyphs.size() < static_cast<size_t>(kLastChar - kFirstChar + 1)) {
        error = "font " + fileName + " lacks glyphs of the printable ASCII range";
        m_glyphs.clear();
        return false;
    }
    return true;
}

// The pointer refers into m_glyphs and is invalid after another Load. 'A' (65) finds entry 33.
const HersheyGlyph* HersheyFont::Glyph(char c) const {
    if (c < kFirstChar || c > kLastChar || m_glyphs.empty()) {
        return nullptr;
    }
    return &m_glyphs[static_cast<size_t>(c - kFirstChar)];
}
