#pragma once

// Tracks with known beats for the beat tracker's tests: clicks, drum patterns rendered by the
// synthesizer, a break, a drifting tempo; and the figures a tracked grid is judged by.

#include "tools/beattrack/AudioDecoder.h"

#include <string>
#include <vector>

namespace BeatTrackTest {

struct TestTrack {
    std::string name;
    BeatTrack::Audio audio;                        // mono, 44100 Hz
    std::vector<double> beats;                     // the true beats, seconds
    double bpm = 0.0;                              // the true (mean) tempo
    std::vector<double> changes = {}, tempos = {}; // abrupt changes (s), each section's tempo
    double breakBegin = 0.0, breakEnd = 0.0;       // a span without drums, if any
};

// Equal clicks on every beat from `first` seconds on.
TestTrack clickTrack(double bpm, double seconds, double first = 0.5);
// Clicks at one tempo for `seconds`, then at another for as long again.
TestTrack tempoChangeTrack(double from, double to, double seconds);
// A score of one drum pattern (grid rows of the synthesizer's format) repeated at `bpm`, with
// an optional break of `breakBeats` beats (pad only) after the first `breakAt` beats.
TestTrack drumTrack(const std::string& name, double bpm, const std::string& pattern, int bars,
                    double beats, double breakAt = 0.0, double breakBeats = 0.0);
// A band: drum rows (grid rows of the synthesizer's format, `bars` bars) with a bass row of as
// many bars and pad chords on top, at `bpm` for `beats` beats after `introBeats` beats of pads
// alone; `settings` are score lines (instrument gains, swing). The true beats are every beat.
struct Band {
    std::string name;
    double bpm = 120.0;
    std::string drums, bass;
    int bars = 1;
    double beats = 64.0, introBeats = 0.0;
    std::string settings;
};
TestTrack bandTrack(const Band& band);
// Bands one after the other, each at its own tempo, each cut on its last beat.
TestTrack bandSequence(const std::vector<Band>& bands);
// Kick, snare and hats from the synthesizer's voices, the tempo moving from `from` to `to`.
TestTrack driftTrack(double from, double to, double seconds);

struct Match {
    double matched = 0.0; // share of the true beats with a tracked beat within the tolerance
    double extra = 0.0;   // tracked beats near no true beat, as a share of the true beats
    size_t matchedInBreak = 0, beatsInBreak = 0;
};
Match match(const std::vector<double>& truth, const std::vector<double>& tracked,
            double tolerance = 0.020, double breakBegin = 0.0, double breakEnd = 0.0);

// Stereo copies of a mono track, as a file of the given kind ("wav", "flac", "ogg", "mp3").
bool writeTrack(const BeatTrack::Audio& audio, const std::string& path, const std::string& kind,
                std::string& error);

} // namespace BeatTrackTest
