// The tracker on tracks whose beats are known: clicks, the synthesizer's drum patterns, a break,
// a drifting tempo, and our own soundtrack against its score.

#include "TestTracks.h"

#include "tools/beattrack/BeatTracker.h"
#include "tools/synth/Score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace BeatTrack;
using namespace BeatTrackTest;

namespace {

struct TrackCase {
    const char* name;
    TestTrack (*make)();
};

// Kicks on every beat, snares on 2 and 4, hats on the eighths; the first with open hats on the
// off-beats as well.
const char* const kFourOnTheFloor = "  kick X...X...X...X...\n  snare ....X.......X...\n"
                                    "  ohat ..x...x...x...x.\n  hat x.x.x.x.x.x.x.x.";
const char* const kBackbeat = "  kick X...X...X...X...\n  snare ....X.......X...\n"
                              "  hat x.x.x.x.x.x.x.x.";

const TrackCase kTracks[] = {
    {"Clicks90", [] { return clickTrack(90.0, 16.0); }},
    {"Clicks128", [] { return clickTrack(128.0, 16.0); }},
    {"Clicks140", [] { return clickTrack(140.0, 16.0); }},
    {"Clicks174", [] { return clickTrack(174.0, 16.0); }},
    {"Clicks200", [] { return clickTrack(200.0, 16.0); }},
    {"FourOnTheFloor128",
     [] { return drumTrack("four on the floor", 128.0, kFourOnTheFloor, 1, 40.0); }},
    // Slow drums whose eighth-note hats fill a grid at twice the tempo, every one of its beats
    // on an onset: the beat is the kick's.
    {"FourOnTheFloor95",
     [] { return drumTrack("four on the floor", 95.0, kFourOnTheFloor, 1, 32.0); }},
    {"Backbeat95", [] { return drumTrack("backbeat", 95.0, kBackbeat, 1, 32.0); }},
    {"Backbeat70", [] { return drumTrack("backbeat", 70.0, kBackbeat, 1, 32.0); }},
    {"Backbeat60", [] { return drumTrack("backbeat", 60.0, kBackbeat, 1, 24.0); }},
    // Nothing between the beats either, but a kick on every one: no slower beat under it.
    {"KickAndSnare128",
     [] {
         return drumTrack("kick and snare", 128.0,
                          "  kick X...X...X...X...\n  snare ....X.......X...", 1, 32.0);
     }},
    {"DrumAndBass174",
     [] {
         // The kick lands on the beat only once in two bars; the snare carries beats 2 and 4.
         return drumTrack("drum and bass", 174.0,
                          "  kick X.........X.....|..X.......X.....\n"
                          "  snare ....X.......X...|....X.......X..g\n"
                          "  hat x.xgx.xgx.xgx.xg|x.xgx.xgx.xgx.xg",
                          2, 64.0);
     }},
    {"Break128", [] { return drumTrack("break", 128.0, kBackbeat, 1, 48.0, 16.0, 16.0); }},
    {"Drift120To128", [] { return driftTrack(120.0, 128.0, 40.0); }},
    {"Change120To132", [] { return tempoChangeTrack(120.0, 132.0, 16.0); }},
};

class BeatTrackerTracks : public ::testing::TestWithParam<TrackCase> {};

} // namespace

TEST_P(BeatTrackerTracks, FindsTheTempoAndTheBeats) {
    const TestTrack track = GetParam().make();
    ASSERT_FALSE(track.beats.empty());
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(track.audio, TrackOptions(), error)) << error;
    if (track.bpm > 0.0) {
        EXPECT_NEAR(tracker.grid().tempo(), track.bpm, 0.5);
    } else {
        EXPECT_NE(tracker.report().find(", between "), std::string::npos) << tracker.report();
    }
    const Match m =
        match(track.beats, tracker.beatSeconds(), 0.020, track.breakBegin, track.breakEnd);
    EXPECT_GE(m.matched, 0.97);
    EXPECT_LE(m.extra, 0.02);
    // Every beat of the break is there, filled in at the tempo around it.
    EXPECT_EQ(m.matchedInBreak, m.beatsInBreak);
    if (m.beatsInBreak > 0) {
        EXPECT_GE(tracker.grid().filled(), m.beatsInBreak);
    }
    EXPECT_GT(tracker.estimate().confidence, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Tracks, BeatTrackerTracks, ::testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

// The styles users bring, each with bass and chords on top of the drums.
Band house(double bpm, const char* hats) {
    return {.name = "house",
            .bpm = bpm,
            .drums = "  kick X...X...X...X...\n  snare ....x.......x...\n  ohat ..x...x...x...x.\n"
                     "  hat x.x.x.x.x.x.x.x.",
            .bass = "  sub : -/2 A1/2 -/2 A1/2 -/2 A1/2 -/2 A1/2",
            .beats = 64.0,
            .settings = hats};
}
const char* const kSoftHats = "";
// Open hats above the kick in the spectral flux, closed ones as loud as it.
const char* const kLoudHats = "set ohat gain 0.9\nset hat gain 0.6";

Band rock(double bpm) {
    return {.name = "rock",
            .bpm = bpm,
            .drums = "  kick X.......X.x.....\n  snare ....X.......X...\n  hat x.x.x.x.x.x.x.x.",
            .bass = "  sub : A1/4 A1/4 F1/4 G1/4",
            .beats = 48.0,
            .settings = ""};
}

// Kicks on the "and" of 2 and of 3, hats on swung sixteenths.
Band hipHop88() {
    return {.name = "hip-hop",
            .bpm = 88.0,
            .drums = "  kick X.....X...X.....\n  snare ....X.......X...\n  hat xgxgxgxgxgxgxgxg",
            .bass = "  sub : A1/6 C2/4 A1/6",
            .beats = 48.0,
            .settings = "swing 0.33"};
}

Band oneDrop(double bpm, double beats) {
    return {.name = "one drop",
            .bpm = bpm,
            .drums = "  kick ........X.......\n  snare ........X.......\n  hat x.x.x.x.x.x.x.x.",
            .bass = "  sub : -/4 A1/4 -/2 A1/2 C2/4",
            .beats = beats,
            .settings = ""};
}

const TrackCase kStyles[] = {
    {"House124SoftHats", [] { return bandTrack(house(124.0, kSoftHats)); }},
    {"House124LoudHats", [] { return bandTrack(house(124.0, kLoudHats)); }},
    {"Techno130",
     [] {
         return bandTrack({"techno", 130.0, "  kick X...X...X...X...\n  hat ggxgggxgggxgggxg",
                           "  sub : -/2 A1/2 -/2 A1/2 -/2 C2/2 -/2 A1/2", 1, 72.0, 0.0,
                           "set hat gain 0.7"});
     }},
    {"Disco118",
     [] {
         return bandTrack({"disco", 118.0,
                           "  kick X...X...X...X...\n  snare ....X.......X...\n"
                           "  ohat ..X...X...X...X.\n  hat xgxgxgxgxgxgxgxg",
                           "  sub : A1/2 A2/2 A1/2 A2/2 F1/2 F2/2 G1/2 G2/2", 1, 64.0, 0.0,
                           "set ohat gain 0.5"});
     }},
    {"HipHop88Swung", [] { return bandTrack(hipHop88()); }},
    // The same kicks without the hats.
    {"HipHop88NoHats",
     [] {
         return bandTrack({"hip-hop", 88.0, "  kick X.....X...X.....\n  snare ....X.......X...",
                           "  sub : A1/6 C2/4 A1/6", 1, 48.0, 0.0, ""});
     }},
    // Two of the three kicks and every open hat off the beat: only the backbeat is on it.
    {"HipHop92OpenHats",
     [] {
         return bandTrack({.name = "hip-hop",
                           .bpm = 92.0,
                           .drums = "  kick X.....X...X.....\n  snare ....X.......X...\n"
                                    "  ohat ..x...x...x...x.",
                           .bass = "  sub : A1/6 C2/4 A1/6",
                           .beats = 48.0,
                           .settings = "set ohat gain 0.9"});
     }},
    {"HipHop94LoudHats",
     [] {
         return bandTrack({"hip-hop", 94.0,
                           "  kick X..x..x...x..x..\n  snare ....X.......X...\n"
                           "  hat x.x.x.x.x.x.x.x.\n  ohat ..............x.",
                           "  sub : A1/3 C2/3 -/4 A1/6", 1, 52.0, 0.0,
                           "swing 0.25\nset hat gain 0.6"});
     }},
    {"Rock100", [] { return bandTrack(rock(100.0)); }},
    {"Rock140", [] { return bandTrack(rock(140.0)); }},
    {"DrumAndBass174Bass",
     [] {
         return bandTrack({"drum and bass", 174.0,
                           "  kick X.........X.....|..X.......X.....\n"
                           "  snare ....X.......X...|....X.......X..g\n"
                           "  hat x.xgx.xgx.xgx.xg|x.xgx.xgx.xgx.xg",
                           "  reese : A1/6 -/2 A1/4 C2/4 | F1/16", 2, 96.0, 0.0, ""});
     }},
    {"Break136",
     [] {
         return bandTrack({"break", 136.0,
                           "  kick X.X.......XX....|X.X.......X.....\n"
                           "  snare ....X..x.x..X..x|....X..x.x....X.\n"
                           "  hat x.x.x.x.x.x.x.x.|x.x.x.x.x.x.x.x.",
                           "  sub : A1/6 -/2 C2/8 | F1/6 -/2 G1/8", 2, 80.0, 0.0, ""});
     }},
    // The kick and the snare together on 3 only; at twice the tempo the same bar has eighths
    // between its beats, and stays there.
    {"OneDrop76", [] { return bandTrack(oneDrop(76.0, 44.0)); }},
    {"OneDrop150", [] { return bandTrack(oneDrop(150.0, 88.0)); }},
    // Four bars of three beats.
    {"Waltz135",
     [] {
         return bandTrack({"waltz", 135.0,
                           "  kick X...........X...........X...........X...........\n"
                           "  snare ....x...x.......x...x.......x...x.......x...x...",
                           "  sub : A1/4 -/8 E1/4 -/8 F1/4 -/8 G1/4 -/8", 3, 72.0, 0.0, ""});
     }},
    // Fourteen seconds of pads before the drums come in.
    {"PadIntroHouse124",
     [] {
         Band band = house(124.0, kLoudHats);
         band.introBeats = 28.0;
         band.beats = 48.0;
         return bandTrack(band);
     }},
    {"Change100To128",
     [] {
         Band before = rock(100.0), after = house(128.0, kSoftHats);
         before.beats = 32.0;
         after.beats = 40.0;
         return bandSequence({before, after});
     }},
    {"Change128To100To128",
     [] {
         Band fast = house(128.0, kLoudHats), slow = rock(100.0);
         fast.beats = 36.0;
         slow.beats = 28.0;
         return bandSequence({fast, slow, fast});
     }},
    {"Ramp90To100", [] { return driftTrack(90.0, 100.0, 36.0); }},
};

class BeatTrackerStyles : public ::testing::TestWithParam<TrackCase> {};

// The tempo of the tracked beats from `from` to `to` seconds.
double tempoBetween(const std::vector<double>& beats, double from, double to) {
    std::vector<double> inside;
    for (double t : beats)
        if (t >= from && t < to)
            inside.push_back(t);
    return inside.size() < 2
               ? 0.0
               : 60.0 * static_cast<double>(inside.size() - 1) / (inside.back() - inside.front());
}

// The quarter-note beats on the kick and the backbeat, whatever the hats do, at each section's
// tempo; the beats filled in over a drumless stretch on the same grid.
TEST_P(BeatTrackerStyles, FindsTheQuarterNotesOnTheKicks) {
    const TestTrack track = GetParam().make();
    ASSERT_FALSE(track.beats.empty());
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(track.audio, TrackOptions(), error)) << error;
    const std::vector<double> beats = tracker.beatSeconds();
    if (!track.changes.empty()) {
        // Two beats of either tempo on each side are left to the change itself.
        for (size_t i = 0; i < track.tempos.size(); ++i) {
            SCOPED_TRACE(i);
            const double from = i == 0 ? 0.0 : track.changes[i - 1] + 120.0 / track.tempos[i];
            const double to =
                i + 1 < track.tempos.size() ? track.changes[i] - 120.0 / track.tempos[i] : 1e9;
            EXPECT_NEAR(tempoBetween(beats, from, to), track.tempos[i], 0.5);
        }
        char range[64];
        std::snprintf(range, sizeof range, ", between %.0f",
                      *std::min_element(track.tempos.begin(), track.tempos.end()));
        EXPECT_NE(tracker.report().find(range), std::string::npos) << tracker.report();
    } else {
        EXPECT_NEAR(tracker.grid().tempo(), track.bpm, 0.5) << tracker.report();
    }
    const Match m = match(track.beats, beats, 0.020, track.breakBegin, track.breakEnd);
    EXPECT_GE(m.matched, 0.95);
    EXPECT_LE(m.extra, 0.05);
    EXPECT_EQ(m.matchedInBreak, m.beatsInBreak);
}

INSTANTIATE_TEST_SUITE_P(Styles, BeatTrackerStyles, ::testing::ValuesIn(kStyles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BeatTrackerTest, AGivenTempoAndOffsetAreHonoured) {
    const TestTrack track = clickTrack(140.0, 12.0);
    TrackOptions options;
    options.bpm = 140.0;
    options.offsetMs = -30.0;
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(track.audio, options, error)) << error;
    std::vector<double> shifted;
    for (double t : track.beats)
        shifted.push_back(t - 0.030);
    const Match m = match(shifted, tracker.beatSeconds(), 0.005);
    EXPECT_GE(m.matched, 0.97);
    EXPECT_LE(m.extra, 0.0);
    EXPECT_NE(tracker.report().find("(given)"), std::string::npos);
}

// A user who hears hip-hop at double time says so, and gets every eighth note.
TEST(BeatTrackerTest, FastKeepsTheFasterReading) {
    const TestTrack track = bandTrack(hipHop88());
    TrackOptions options;
    options.fast = true;
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(track.audio, options, error)) << error;
    EXPECT_NEAR(tracker.grid().tempo(), 2.0 * track.bpm, 0.5) << tracker.report();
    std::vector<double> eighths;
    for (size_t i = 0; i + 1 < track.beats.size(); ++i) {
        eighths.push_back(track.beats[i]);
        eighths.push_back(0.5 * (track.beats[i] + track.beats[i + 1]));
    }
    const Match m = match(eighths, tracker.beatSeconds());
    EXPECT_GE(m.matched, 0.95);
    EXPECT_LE(m.extra, 0.05);
}

TEST(BeatTrackerTest, SilenceGivesNoBeats) {
    Audio audio;
    audio.rate = 44100;
    audio.mono.assign(44100 * 3, 0.0f);
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(audio, TrackOptions(), error)) << error;
    EXPECT_TRUE(tracker.beatSeconds().empty());
    EXPECT_NE(tracker.report().find("no beats"), std::string::npos);
}

TEST(BeatTrackerTest, ReportStatesTempoConfidenceFirstBeatAndCounts) {
    const TestTrack track = drumTrack(
        "break", 128.0, "  kick X...X...X...X...\n  hat x.x.x.x.x.x.x.x.", 1, 24.0, 8.0, 8.0);
    BeatTracker tracker;
    std::string error;
    ASSERT_TRUE(tracker.track(track.audio, TrackOptions(), error)) << error;
    const std::string report = tracker.report();
    EXPECT_NE(report.find("tempo 128.0 BPM, confidence "), std::string::npos) << report;
    EXPECT_NE(report.find("first beat at 0.000 s (sample 0)"), std::string::npos) << report;
    char counts[64];
    std::snprintf(counts, sizeof counts, "%zu beats: %zu on onsets, %zu filled in",
                  tracker.grid().beats().size(), tracker.grid().onOnsets(),
                  tracker.grid().filled());
    EXPECT_NE(report.find(counts), std::string::npos) << report;
    EXPECT_GE(tracker.grid().filled(), 8u);
}

// Each beat of the score's tempo wherever a drum pattern plays.
TEST(BeatTrackerTest, FollowsTheSoundtracksScore) {
    std::ifstream in(KVT_SCORE);
    std::stringstream text;
    text << in.rdbuf();
    Synth::Score score;
    std::string error;
    ASSERT_TRUE(Synth::parseScore(text.str(), "score.txt", score, error)) << error;
    auto drums = [&](const Synth::Play& play) {
        auto p = score.patterns.find(play.pattern);
        if (p == score.patterns.end() || !play.on.empty())
            return false;
        for (const Synth::PatternRow& row : p->second.rows)
            for (const std::string& i : row.instruments)
                if (i == "kick" || i == "snare" || i == "hat")
                    return true;
        return false;
    };
    std::vector<double> grid;
    for (int b = 0; score.beatToSeconds(b) < score.lengthSeconds; ++b) {
        bool covered = false;
        for (const Synth::Section& s : score.sections)
            for (const Synth::Play& play : s.plays)
                covered = covered || (drums(play) && b >= play.from && b < play.to);
        if (covered)
            grid.push_back(static_cast<double>(score.beatToSample(b)) / 44100.0);
    }
    ASSERT_GT(grid.size(), 600u);

    Audio audio;
    ASSERT_TRUE(AudioDecoder::decode(std::string(KVT_OUTPUT_DIR) + "/soundtrack.mp3", audio, error))
        << error;
    BeatTracker tracker;
    ASSERT_TRUE(tracker.track(audio, TrackOptions(), error)) << error;
    EXPECT_NEAR(tracker.grid().tempo(), score.tempo, 0.5);
    EXPECT_GE(match(grid, tracker.beatSeconds()).matched, 0.97);
}
