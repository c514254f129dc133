// Lays a line of text out as a hand-written tag: the strokes of a Hershey font in writing order,
// resampled to an even spacing, slightly shaken by a seeded hand, in path units.
#pragma once

#include "tools/taggen/HersheyFont.h"
#include "tools/taggen/PathData.h"

#include <cstdint>
#include <string>
#include <vector>

struct TagStyle {
    double capHeight = 300.0; // height of a capital in path units, unless the width forbids it
    double maxWidth = 920.0;  // the text is narrowed to fit this width around x 500
    double spacing = 6.0;     // distance between successive points of a stroke
    double jitter = 1.6;      // amplitude of the hand's tremor in path units
    double wobble = 0.05;     // amplitude of each letter's own tilt (radians) and scale
};

// The tag's points with pen-up markers between strokes; empty with a message when the text holds
// a character the font lacks or nothing to draw.
std::vector<PathData::Point> LayoutTag(const HersheyFont& font, const std::string& text,
                                       uint32_t seed, const TagStyle& style, std::string& error);

// The tag file name (without folder and extension) of a display name: lower case, every run of
// characters other than a-z and 0-9 becomes one '_', and no '_' at either end. Empty when
// nothing is left.
std::string TagFileName(const std::string& displayName);

// A stable seed for a tag, taken from its file name.
uint32_t TagSeed(const std::string& fileName);

// The display names of a names file: one a line, blank lines and lines starting with '#' skipped,
// surrounding blanks trimmed. Fails on unprintable characters and on names whose tag file names
// are empty or collide.
bool ReadNamesFile(const std::string& fileName, std::vector<std::string>& names,
                   std::string& error);
// The same rules for the text of a list; fileName names it in the error.
bool ParseNames(const std::string& text, const std::string& fileName,
                std::vector<std::string>& names, std::string& error);
