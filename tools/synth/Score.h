#pragma once

// The score: a small line-oriented text format (media/music/README.md describes it) and its
// expansion into timed notes per instrument.

#include <map>
#include <string>
#include <vector>

namespace Synth {

enum class Curve { Linear, Exponential, Smooth };

struct Hit {
    double step = 0.0;   // position in sixteenth notes from the pattern's start
    double length = 1.0; // in sixteenth notes
    int midi = -1;       // -1: the instrument's own pitch (drums)
    double velocity = 1.0;
};

struct PatternRow {
    std::vector<std::string> instruments;
    std::vector<Hit> hits;
};

struct Pattern {
    std::string name;
    int bars = 1;
    std::vector<PatternRow> rows;
};

struct Play {
    std::string pattern;
    double from = 0.0, to = 0.0; // absolute beats, already clipped to the section
    int transpose = 0;
    double velocity = 1.0;
    std::vector<std::string> on; // when set, every row of the pattern plays on these instead
};

struct Section {
    std::string name;
    double begin = 0.0, end = 0.0;
    std::vector<Play> plays;
};

struct Automation {
    std::string instrument, param;
    double beginBeat = 0.0, endBeat = 0.0, from = 0.0, to = 0.0;
    Curve curve = Curve::Linear;
};

struct OneShot {
    std::string instrument;
    double beat = 0.0, length = 1.0, velocity = 1.0; // length in beats
    int midi = -1;
};

struct Setting {
    std::string instrument, param;
    double value = 0.0;
};

struct Score {
    double tempo = 183.0;
    double lengthSeconds = 0.0;
    double fadeBegin = 0.0, fadeEnd = 0.0;
    double swing = 0.0; // fraction of a sixteenth by which odd sixteenths come late
    std::map<std::string, Pattern> patterns;
    std::vector<Section> sections;
    std::vector<Automation> automations;
    std::vector<OneShot> oneShots;
    std::vector<Setting> settings;

    double beatToSeconds(double beat) const { return beat * 60.0 / tempo; }
    double secondsToBeat(double seconds) const { return seconds * tempo / 60.0; }
    // Notes start on whole samples at 44100 per second; the beat file uses the same rounding.
    long long beatToSample(double beat) const;
};

// One note of the arrangement, in beats.
struct Note {
    double beat = 0.0;
    double length = 0.0;
    int midi = -1;
    double velocity = 1.0;
};

// Parses score text. On failure returns false and sets `error` to "name:line: message".
bool parseScore(const std::string& text, const std::string& name, Score& score, std::string& error);

// The known instrument names, in mixing order.
const std::vector<std::string>& instrumentNames();

// Expands sections and one-shots into notes for one instrument, sorted by time.
std::vector<Note> arrange(const Score& score, const std::string& instrument);

// Sample position (44100 per second) of every kick hit, ascending, without duplicates.
std::vector<long long> kickSamplePositions(const Score& score);

} // namespace Synth
