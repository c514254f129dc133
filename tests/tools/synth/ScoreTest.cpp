/*
 * Checks how score text becomes notes. Most tests parse the small score kSmall, or a variant of
 * it, and ask arrange for the notes of one instrument, whose beats, pitches, velocities and
 * lengths are worked out by hand from the text. Others turn kicks into sample positions, feed in
 * broken scores and look for the line and reason in the error, and parse the production score to
 * hold its sections to fixed beats.
 */
#include "tools/synth/Score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace Synth;

namespace {

// A bar is 16 steps, four to a beat, so the section of 6 beats holds one and a half bars. Note
// lengths count steps too: 4 + 4 + 8 fill the bar of `line`. Several tests count notes from this
// text, so a change here moves their numbers.
const char* kSmall = R"(tempo 120
length 10
swing 0.2
pattern drums 1
  kick  X.......x.......
  snare ....X..g....X...  # a comment after the grid
end
pattern line 1
  lead,pluck : A4/4 -/4 C#5+E5/8*0.5
end
section one 0 6
  play drums
  play line from 2 transpose -12
end
hit impact 5.5 2 0.8
)";

// The name "s" is what error messages start with. A failed parse is only recorded, and the test
// goes on with whatever score it got.
Score parse(const std::string& text) {
    Score score;
    std::string error;
    EXPECT_TRUE(parseScore(text, "s", score, error)) << error;
    return score;
}

} // namespace

TEST(ScoreTest, ExpandsPatternsRepeatedAndClippedToTheSection) {
    Score score = parse(kSmall);
    std::vector<Note> kicks = arrange(score, "kick");
    // The one-bar pattern repeats from beat 0 and 4; the second bar is cut at beat 6.
    ASSERT_EQ(kicks.size(), 3u);
    EXPECT_DOUBLE_EQ(kicks[0].beat, 0.0);
    // The x is step 8, and 8 / 4 = 2 beats.
    EXPECT_DOUBLE_EQ(kicks[1].beat, 2.0);
    EXPECT_DOUBLE_EQ(kicks[1].velocity, 0.72);
    EXPECT_DOUBLE_EQ(kicks[2].beat, 4.0);

    std::vector<Note> snares = arrange(score, "snare");
    // Beats 1, 1.75 (a ghost), 3, then 5 and 5.75; beat 7 lies past the section.
    ASSERT_EQ(snares.size(), 5u);
}

TEST(ScoreTest, SwingDelaysOddSixteenthsOnly) {
    Score score = parse(kSmall);
    std::vector<Note> snares = arrange(score, "snare");
    // Step 7 is odd: 7/4 beats plus a fifth of a sixteenth.
    std::vector<double> ghosts;
    // Only the g steps are this quiet, so the velocity picks them out.
    for (const Note& n : snares)
        if (n.velocity < 0.5)
            ghosts.push_back(n.beat);
    ASSERT_EQ(ghosts.size(), 2u);
    // That is 1.75 + 0.05 = 1.8.
    EXPECT_DOUBLE_EQ(ghosts[0], 7.0 / 4.0 + 0.2 * 0.25);
    EXPECT_DOUBLE_EQ(ghosts[1], 4.0 + 7.0 / 4.0 + 0.2 * 0.25);
    EXPECT_DOUBLE_EQ(snares.front().beat, 1.0); // step 4 is even: on time
}

TEST(ScoreTest, NotesChordsTransposeAndInstrumentLists) {
    Score score = parse(kSmall);
    std::vector<Note> lead = arrange(score, "lead"), pluck = arrange(score, "pluck");
    ASSERT_EQ(lead.size(), 3u);
    ASSERT_EQ(pluck.size(), 3u);
    // The pattern starts at beat 2 because of `from 2`. A4 lasts one beat and the rest another,
    // which puts the chord on beat 4.
    EXPECT_DOUBLE_EQ(lead[0].beat, 2.0);
    // A4 is MIDI note 69, and the transpose takes it down an octave to 57.
    EXPECT_EQ(lead[0].midi, 69 - 12);
    EXPECT_DOUBLE_EQ(lead[1].beat, 4.0);
    EXPECT_EQ(lead[1].midi, 73 - 12); // C#5: the sharp is not a comment
    // The second note of the chord, listed after the first and on the same beat.
    EXPECT_EQ(lead[2].midi, 76 - 12);
    EXPECT_DOUBLE_EQ(lead[1].velocity, 0.5);
    EXPECT_DOUBLE_EQ(lead[1].length, 2.0); // eight sixteenths, within the section
    std::vector<Note> impact = arrange(score, "impact");
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_DOUBLE_EQ(impact[0].beat, 5.5);
    // The hit runs to beat 7.5, past the section's end at 6, and keeps its full length: only what
    // a section plays is clipped to it.
    EXPECT_DOUBLE_EQ(impact[0].length, 2.0);
}

TEST(ScoreTest, PlayOnRetargetsEveryRow) {
    Score score = parse(std::string(kSmall) + "section two 8 12\n  play line on sub\nend\n");
    std::vector<Note> sub = arrange(score, "sub");
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_DOUBLE_EQ(sub[0].beat, 8.0);
    // Retargeting affects that one play: the lead keeps its three notes from section one and gains
    // none from section two.
    EXPECT_EQ(arrange(score, "lead").size(), 3u);
}

TEST(ScoreTest, KickPositionsAreRoundedSamples) {
    Score score = parse("tempo 183\nlength 5\npattern k 1\n  kick X...X...X...X...\nend\n"
                        "section a 0 8\n  play k\nend\n");
    std::vector<long long> kicks = kickSamplePositions(score);
    ASSERT_EQ(kicks.size(), 8u);
    for (size_t i = 0; i < kicks.size(); ++i)
        EXPECT_EQ(kicks[i], std::llround(i * 60.0 / 183.0 * 44100.0));
}

TEST(ScoreTest, BadInputIsReportedWithItsLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"length 5\nbogus 1\n", "s:2: unknown statement"},
        {"length 5\npattern p 1\n  kick X...\nend\n", "s:3: grid row has 4 steps"},
        {"length 5\npattern p 1\n  lead : A4/4 B4/4\nend\n", "s:3: note row lasts 8"},
        {"length 5\npattern p 1\n  lead : H4/16\nend\n", "s:3: bad note"},
        {"length 5\npattern p 1\n  drum X...............\nend\n", "unknown instrument \"drum\""},
        {"length 5\npattern p 1\n  kick X..............Q\nend\n", "unknown grid character"},
        {"length 5\nsection a 0 4\n  play nothing\nend\n", "s:3: unknown pattern"},
        {"length 5\nsection a 4 2\nend\n", "s:2: expected \"section"},
        {"length 5\nsection a 0 4\nend\nsection b 2 6\nend\n", "overlaps"},
        {"length 5\npattern p 1\n  kick X...............\n", "missing \"end\""},
        {"length 5\nauto pad colour 0 4 1 2\n", "unknown parameter"},
        {"length 5\nauto pad cutoff 0 4 0 2 exp\n", "curve must be"},
        {"length 5\ntempo 1e999\n", "needs a number"},
        {"tempo 120\n", "needs a \"length\""},
        {"length 5\nset master cutoff 3\n", "only a \"gain\""},
        {"length 5\npattern p 0\nend\n", "1 to 64 bars"},
        // Numbers that would expand into endless repeats or notes.
        {"length 5\nsection a 0 1e12\nend\n", "expected \"section"},
        {"length 5\nhit riser 4 1e9\n", "bad length"},
        {"length 5\nauto pad gain 0 1e9 1 2\n", "bad automation"},
        // Parameters outside their documented ranges.
        {"length 5\nset pad gain 5\n", "s:2: \"gain\" 5 is outside its range 0 to 4"},
        {"length 5\nset master gain -1\n", "s:2: \"gain\" -1 is outside its range"},
        {"length 5\nset pad pan -1.5\n", "s:2: \"pan\" -1.5 is outside its range -1 to 1"},
        {"length 5\nset lead resonance 0\n", "\"resonance\" 0 is outside its range 0.1 to 10"},
        {"length 5\n\nauto pad cutoff 0 4 10 500\n", "s:3: \"cutoff\" 10 is outside its range"},
        {"length 5\nauto pad duck 0 4 0 1.5 smooth\n", "\"duck\" 1.5 is outside its range"},
        {"length 5\nset pad width 3\n", "\"width\" 3 is outside its range 0 to 2"},
        {"length 5\nset hat reverb 1.1\n", "\"reverb\" 1.1 is outside"},
        {"length 5\nset hat delay -0.1\n", "\"delay\" -0.1 is outside"},
        // A dense pattern over a long section: the notes are counted before they are made.
        {"length 5\npattern p 1\n  kick XXXXXXXXXXXXXXXX\nend\nsection a 0 100000\n  play p\nend\n",
         "s:6: the score expands to more than 200000 notes"},
        {"length 5\npattern p 1\n  kick,snare,hat XXXXXXXXXXXXXXXX\nend\nsection a 0 20000\n"
         "  play p from 0 to 5000\n  play p from 5000 to 10000\n  play p from 10000\nend\n",
         "s:8: the score expands to more than 200000 notes"},
    };
    for (const Case& c : cases) {
        // A fresh score and error for each case, so nothing left by one failure can satisfy the
        // next.
        Score score;
        std::string error;
        EXPECT_FALSE(parseScore(c.text, "s", score, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(ScoreTest, TheProductionScoreParses) {
    FILE* f = std::fopen(KVT_SCORE, "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    Score score;
    std::string error;
    ASSERT_TRUE(parseScore(text, "score.txt", score, error)) << error;
    EXPECT_DOUBLE_EQ(score.tempo, 183.0);
    EXPECT_NEAR(score.lengthSeconds, 246.0, 1.0);
    EXPECT_GE(score.fadeBegin, 240.0);
    // The sections follow the picture's beats.
    const double boundaries[] = {0, 32, 92, 160, 222, 280, 287, 320, 340, 360, 400, 431, 438};
    for (double b : boundaries) {
        bool found = false;
        for (const Section& s : score.sections)
            found = found || s.begin == b;
        EXPECT_TRUE(found) << "no section starts at beat " << b;
    }
}
