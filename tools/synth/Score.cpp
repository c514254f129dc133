/*
 * Reads a line-based text score into a Score and expands it into the notes of one instrument.
 * Parser works line by line, keeps track of whether a pattern or a section is open, and stops at
 * the first error with its line number. Patterns are looked up by name, so the names and the size
 * of the expansion are checked once all lines are read. arrange() relies on those checks and
 * expects a score that parseScore accepted. Sections and notes count in beats, pattern rows in
 * sixteenths, four to a beat; only the last functions turn beats into samples.
 */
#include "tools/synth/Score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <sstream>

namespace Synth {

namespace {

// instrumentNames() hands this order out, and the per-instrument figures of MasterReport follow
// it, so moving a name moves its figures.
const std::vector<std::string> kInstruments = {"kick",  "snare", "hat",   "ohat", "crash",
                                               "sub",   "reese", "pad",   "lead", "pluck",
                                               "noise", "riser", "impact"};
// A new parameter needs an entry here and in kParamRanges; with only the name here, rangeOf would
// give it the range of "gain".
const std::set<std::string> kParams = {"gain",  "cutoff", "resonance", "reverb",
                                       "delay", "duck",   "pan",       "width"};

// The 4.0 in countNotes and arrange (beats per bar, and sixteenths per beat) goes with this 16 and
// has to change with it.
constexpr int kStepsPerBar = 16;
// No song is this long (about 9 hours at 183 beats per minute); larger numbers are typing errors
// that would otherwise expand into endless repeats or notes.
constexpr double kMaxBeat = 100000.0;
constexpr double kMaxHitBeats = 256.0;
// Far more notes than a song holds (the production has about 5 000): more is a typing error.
constexpr double kMaxNotes = 200000.0;

// The documented range of each instrument parameter.
struct ParamRange {
    const char* name;
    double lo, hi;
};
constexpr ParamRange kParamRanges[] = {
    {"gain", 0.0, 4.0},  {"cutoff", 20.0, 20000.0}, {"resonance", 0.1, 10.0}, {"reverb", 0.0, 1.0},
    {"delay", 0.0, 1.0}, {"duck", 0.0, 1.0},        {"pan", -1.0, 1.0},       {"width", 0.0, 2.0},
};

// The fallback to the first entry is not a check: callers pass the name through instrumentAndParam
// first, which refuses unknown parameters.
const ParamRange& rangeOf(const std::string& param) {
    for (const ParamRange& range : kParamRanges)
        if (param == range.name)
            return range;
    return kParamRanges[0];
}

bool isBeat(double b) {
    return b >= 0.0 && b <= kMaxBeat;
}

bool isInstrument(const std::string& name) {
    return std::find(kInstruments.begin(), kInstruments.end(), name) != kInstruments.end();
}

// A comment starts with '#' at the start of a line or after a blank; elsewhere '#' is a sharp.
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// The >> operator skips a carriage return as a blank, so lines with Windows endings split cleanly.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// An empty part between separators is kept, and the callers refuse it as an unknown name. A
// separator at the very end adds no part: "kick," gives just "kick".
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// A whole-token number; rejects trailing junk, infinities and NaN.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod stops at the first character it can't use, so the end pointer shows whether the whole
    // token was a number. The value is written even when the result is false: "12x" leaves 12 in
    // it. An overflow such as 1e999 becomes infinite and is refused.
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool parseInt(const std::string& text, int& value) {
    double v = 0.0;
    // Going through a double accepts "16.0" as 16 and refuses "1.5". The limit of a million keeps
    // the cast within an int, and value is left alone on failure.
    if (!parseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e6)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "A1", "C#4", "Bb3" -> MIDI note number.
bool parseNoteName(const std::string& text, int& midi) {
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    int pc = kPitchClass[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#') {
        ++pc;
        ++i;
    } else if (text[i] == 'b') {
        --pc;
        ++i;
    }
    int octave = 0;
    if (i >= text.size() || !parseInt(text.substr(i), octave) || octave < 0 || octave > 9)
        return false;
    // Octave 4 starts at 60, so "C#4" is 12 * 5 + 1 = 61 and "A4" is 69, the 440 Hz note of
    // midiToHz. The lowest result, "Cb0", is 11, so a parsed note can't be mistaken for the -1
    // that stands for no pitch.
    midi = 12 * (octave + 1) + pc;
    return true;
}

// Fills the caller's score by reference as it reads, so after an error the score holds whatever
// came before it.
class Parser {
public:
    Parser(const std::string& name, Score& score) : m_name(name), m_score(score) {}

    bool run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++m_line;
            std::string line = stripComment(raw);
            std::vector<std::string> words = splitWords(line);
            if (words.empty())
                continue;
            // The handlers get the words and also the line itself, because a grid row is read
            // character by character.
            if (!handle(words, line))
                return false;
        }
        // A pattern is stored only at its "end", so one still open here would otherwise be lost
        // without a message.
        if (m_pattern || m_section)
            return fail("missing \"end\" at the end of the score");
        return finish();
    }

    const std::string& error() const { return m_error; }

private:
    // Returns false so that a caller can report and leave in one statement. The message carries
    // m_line, which the checks after the last line set back to the statement at fault where they
    // know it.
    bool fail(const std::string& message) {
        std::ostringstream out;
        out << m_name << ":" << m_line << ": " << message;
        m_error = out.str();
        return false;
    }

    bool handle(const std::vector<std::string>& w, const std::string& line) {
        // An open block takes each line until "end", so a top-level statement inside it is read as
        // a row or a play line and fails there. The first word can be read without a test because
        // run() skips lines without words.
        if (m_pattern)
            return w[0] == "end" ? endPattern() : patternRow(w, line);
        if (m_section)
            return w[0] == "end" ? endSection() : sectionLine(w);
        const std::string& key = w[0];
        if (key == "tempo")
            return number(w, 1, m_score.tempo, 40.0, 400.0);
        if (key == "length")
            return number(w, 1, m_score.lengthSeconds, 1.0, 1200.0);
        if (key == "swing")
            return number(w, 1, m_score.swing, 0.0, 0.9);
        if (key == "fade") {
            if (!number(w, 1, m_score.fadeBegin, 0.0, 1200.0) ||
                !number(w, 2, m_score.fadeEnd, 0.0, 1200.0))
                return false;
            if (m_score.fadeEnd <= m_score.fadeBegin)
                return fail("the fade must end after it begins");
            return true;
        }
        if (key == "pattern")
            return beginPattern(w);
        if (key == "section")
            return beginSection(w);
        if (key == "auto")
            return automation(w);
        if (key == "set")
            return setting(w);
        if (key == "hit")
            return oneShot(w);
        return fail("unknown statement \"" + key + "\"");
    }

    bool number(const std::vector<std::string>& w, size_t index, double& value, double lo,
                double hi) {
        // The number goes straight into the caller's variable, often a score field, before the
        // range is checked. That does no harm only because a failure ends the parse.
        if (index >= w.size() || !parseNumber(w[index], value))
            return fail("\"" + w[0] + "\" needs a number");
        if (value < lo || value > hi) {
            std::ostringstream out;
            out << "\"" << w[0] << "\" must lie in " << lo << " to " << hi;
            return fail(out.str());
        }
        return true;
    }

    bool instrumentAndParam(const std::string& instrument, const std::string& param) {
        // "master" is not in kInstruments, so it has to be caught before the lookup. It can be set
        // and automated, but no pattern, play or hit can name it.
        if (instrument == "master")
            return param == "gain" ? true : fail("the master has only a \"gain\"");
        if (!isInstrument(instrument))
            return fail("unknown instrument \"" + instrument + "\"");
        if (!kParams.count(param))
            return fail("unknown parameter \"" + param + "\"");
        return true;
    }

    bool beginPattern(const std::vector<std::string>& w) {
        int bars = 0;
        // 64 bars are 1024 sixteenths, the same as the longest note that noteRow accepts.
        if (w.size() != 3 || !parseInt(w[2], bars) || bars < 1 || bars > 64)
            return fail("expected \"pattern NAME BARS\" with 1 to 64 bars");
        if (m_score.patterns.count(w[1]))
            return fail("pattern \"" + w[1] + "\" is defined twice");
        m_current = Pattern{};
        m_current.name = w[1];
        m_current.bars = bars;
        m_pattern = true;
        return true;
    }

    bool endPattern() {
        m_score.patterns[m_current.name] = m_current;
        m_pattern = false;
        return true;
    }

    bool patternRow(const std::vector<std::string>& w, const std::string& line) {
        PatternRow row;
        // The instrument list is the first word, so it has no blanks inside, and a note row needs
        // a blank before its colon: "sub : C2/16".
        for (const std::string& name : splitOn(w[0], ',')) {
            if (!isInstrument(name))
                return fail("unknown instrument \"" + name + "\"");
            row.instruments.push_back(name);
        }
        const int steps = m_current.bars * kStepsPerBar;
        // A colon anywhere in the line makes it a note row; without one, the text after the
        // instrument list is read as a grid.
        size_t colon = line.find(':');
        bool ok = colon == std::string::npos
                      ? gridRow(line.substr(line.find(w[0]) + w[0].size()), steps, row)
                      : noteRow(splitWords(line.substr(colon + 1)), steps, row);
        if (!ok)
            return false;
        m_current.rows.push_back(row);
        return true;
    }

    bool gridRow(const std::string& grid, int steps, PatternRow& row) {
        int step = 0;
        for (char c : grid) {
            // Bars and blanks are for layout and take no step. The carriage return has to be
            // skipped too, since this text comes from the raw line and not from the words.
            if (c == '|' || c == ' ' || c == '\t' || c == '\r')
                continue;
            double velocity = 0.0;
            if (c == 'X')
                velocity = 1.0;
            else if (c == 'x')
                velocity = 0.72;
            else if (c == 'g')
                velocity = 0.3;
            else if (c >= '1' && c <= '9')
                velocity = (c - '0') / 9.0;
            else if (c != '.' && c != '-')
                return fail(std::string("unknown grid character '") + c + "'");
            // Rests store nothing but still move the step on. A grid hit lasts one sixteenth and
            // has no pitch (-1). A digit counts in ninths, so 9 equals X and 5 is about 0.56.
            if (velocity > 0.0)
                row.hits.push_back(Hit{static_cast<double>(step), 1.0, -1, velocity});
            ++step;
        }
        if (step != steps)
            return fail("grid row has " + std::to_string(step) + " steps, the pattern " +
                        std::to_string(steps));
        return true;
    }

    bool noteRow(const std::vector<std::string>& tokens, int steps, PatternRow& row) {
        // The length carries over to the following tokens until another is given, starting at one
        // beat; the velocity goes back to 1 for each token. "C2/8 E2 G2/16*0.5" puts notes at 0, 8
        // and 16 and lasts 32 sixteenths, or two bars.
        double position = 0.0, length = 4.0;
        for (const std::string& token : tokens) {
            if (token == "|")
                continue;
            std::string body = token;
            double velocity = 1.0;
            // The velocity is cut off first and the length second, so a token has to read
            // NOTE/LENGTH*VELOCITY; the other way round, "0.5/8" would be refused as a velocity.
            size_t star = body.find('*');
            if (star != std::string::npos) {
                if (!parseNumber(body.substr(star + 1), velocity) || velocity < 0.0 ||
                    velocity > 2.0)
                    return fail("bad velocity in \"" + token + "\"");
                body = body.substr(0, star);
            }
            size_t slash = body.find('/');
            if (slash != std::string::npos) {
                if (!parseNumber(body.substr(slash + 1), length) || length <= 0.0 ||
                    length > 1024.0)
                    return fail("bad length in \"" + token + "\"");
                body = body.substr(0, slash);
            }
            if (body != "-" && body != ".") {
                // Notes joined by '+' form a chord with the same position, length and velocity. A
                // rest skips this but still advances the position below.
                for (const std::string& name : splitOn(body, '+')) {
                    int midi = 0;
                    if (!parseNoteName(name, midi))
                        return fail("bad note \"" + name + "\" in \"" + token + "\"");
                    row.hits.push_back(Hit{position, length, midi, velocity});
                }
            }
            position += length;
        }
        // The tolerance covers the rounding of sums: ten lengths of 0.1 come out a hair under 1.
        // It does not cover shortened fractions, as three lengths of 1.3333 miss 4 by 0.0001.
        if (std::fabs(position - steps) > 1e-9) {
            std::ostringstream out;
            out << "note row lasts " << position << " sixteenths, the pattern " << steps;
            return fail(out.str());
        }
        return true;
    }

    bool beginSection(const std::vector<std::string>& w) {
        Section s;
        if (w.size() != 4 || !parseNumber(w[2], s.begin) || !parseNumber(w[3], s.end) ||
            !isBeat(s.begin) || !isBeat(s.end) || s.end <= s.begin)
            return fail("expected \"section NAME FIRST_BEAT END_BEAT\"");
        // Sections have to come in beat order and may touch or leave gaps. The end beat is not
        // part of the section, so 0 to 32 can be followed by 32 to 64.
        if (!m_score.sections.empty() && s.begin < m_score.sections.back().end - 1e-9)
            return fail("section \"" + w[1] + "\" overlaps the one before");
        s.name = w[1];
        // Added at its first line, unlike a pattern, because sectionLine puts the plays into the
        // last section of the score.
        m_score.sections.push_back(s);
        m_section = true;
        return true;
    }

    bool endSection() {
        m_section = false;
        return true;
    }

    bool sectionLine(const std::vector<std::string>& w) {
        Section& s = m_score.sections.back();
        if (w[0] != "play" || w.size() < 2)
            return fail("expected \"play PATTERN [from B] [to B] [on INSTRUMENTS] [transpose N] "
                        "[velocity V]\"");
        Play play;
        play.pattern = w[1];
        play.from = s.begin;
        play.to = s.end;
        // Options come as pairs of keyword and value in any order; a repeated number option
        // replaces the earlier one, while a repeated "on" adds to the list.
        for (size_t i = 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size())
                return fail("\"" + w[i] + "\" needs a value");
            if (w[i] == "on") {
                for (const std::string& name : splitOn(w[i + 1], ',')) {
                    if (!isInstrument(name))
                        return fail("unknown instrument \"" + name + "\"");
                    play.on.push_back(name);
                }
                continue;
            }
            double value = 0.0;
            if (!parseNumber(w[i + 1], value))
                return fail("\"" + w[i] + "\" needs a number");
            // Beats are counted from the start of the song, not of the section, and are clipped to
            // it: in a section from 64 to 96, "from 80 to 120" plays 80 to 96.
            if (w[i] == "from")
                play.from = std::max(value, s.begin);
            else if (w[i] == "to")
                play.to = std::min(value, s.end);
            else if (w[i] == "transpose" && value == std::floor(value) && std::fabs(value) <= 48)
                play.transpose = static_cast<int>(value);
            else if (w[i] == "velocity" && value >= 0.0 && value <= 2.0)
                play.velocity = value;
            else
                return fail("bad option \"" + w[i] + " " + w[i + 1] + "\"");
        }
        // Checked after the clipping, so a range wholly outside the section is caught as well.
        if (play.to <= play.from)
            return fail("\"play " + play.pattern + "\" covers no beats of its section");
        // Both lists grow together; countNotes walks them in step to find the line of a play.
        m_plays.push_back({m_line, play.pattern});
        s.plays.push_back(play);
        return true;
    }

    bool inRange(const std::string& param, std::initializer_list<double> values) {
        const ParamRange& range = rangeOf(param);
        for (const double value : values) {
            if (value < range.lo || value > range.hi) {
                std::ostringstream out;
                out << "\"" << param << "\" " << value << " is outside its range " << range.lo
                    << " to " << range.hi;
                return fail(out.str());
            }
        }
        return true;
    }

    bool automation(const std::vector<std::string>& w) {
        Automation a;
        if (w.size() < 7 || w.size() > 8)
            return fail("expected \"auto INSTRUMENT PARAM FROM_BEAT TO_BEAT FROM TO [curve]\"");
        if (!instrumentAndParam(w[1], w[2]))
            return false;
        a.instrument = w[1];
        a.param = w[2];
        if (!parseNumber(w[3], a.beginBeat) || !parseNumber(w[4], a.endBeat) ||
            !parseNumber(w[5], a.from) || !parseNumber(w[6], a.to) || !isBeat(a.beginBeat) ||
            !isBeat(a.endBeat) || a.endBeat <= a.beginBeat)
            return fail("bad automation range or values");
        // "exp" needs both ends above zero, so a fade to a gain of 0 has to use another curve even
        // though 0 is within the range of gain.
        if (w.size() == 8) {
            if (w[7] == "linear")
                a.curve = Curve::Linear;
            else if (w[7] == "exp" && a.from > 0.0 && a.to > 0.0)
                a.curve = Curve::Exponential;
            else if (w[7] == "smooth")
                a.curve = Curve::Smooth;
            else
                return fail("curve must be linear, smooth or exp (exp needs positive values)");
        }
        if (!inRange(a.param, {a.from, a.to}))
            return false;
        // Kept in the order of the file; nothing here sorts the segments or compares them with one
        // another.
        m_score.automations.push_back(a);
        return true;
    }

    bool setting(const std::vector<std::string>& w) {
        Setting s;
        if (w.size() != 4 || !parseNumber(w[3], s.value))
            return fail("expected \"set INSTRUMENT PARAM VALUE\"");
        // The order matters: inRange can only look up the right range once the parameter name is
        // known to exist.
        if (!instrumentAndParam(w[1], w[2]) || !inRange(w[2], {s.value}))
            return false;
        s.instrument = w[1];
        s.param = w[2];
        m_score.settings.push_back(s);
        return true;
    }

    bool oneShot(const std::vector<std::string>& w) {
        OneShot h;
        // The values after the beat are optional but positional, so a velocity needs a length
        // before it. Those left out keep the defaults of OneShot.
        if (w.size() < 3 || w.size() > 6 || !isInstrument(w[1]) || !parseNumber(w[2], h.beat) ||
            !isBeat(h.beat))
            return fail("expected \"hit INSTRUMENT BEAT [LENGTH_BEATS [VELOCITY [NOTE]]]\"");
        if (w.size() > 3 &&
            (!parseNumber(w[3], h.length) || h.length <= 0.0 || h.length > kMaxHitBeats))
            return fail("bad length (more than 0, at most 256 beats)");
        if (w.size() > 4 &&
            (!parseNumber(w[4], h.velocity) || h.velocity < 0.0 || h.velocity > 2.0))
            return fail("bad velocity");
        if (w.size() > 5 && !parseNoteName(w[5], h.midi))
            return fail("bad note");
        h.instrument = w[1];
        m_score.oneShots.push_back(h);
        return true;
    }

    bool finish() {
        // Looking names up only now lets a section play a pattern that is defined further down.
        // The line number goes back to the play statement for the message.
        for (const auto& [line, name] : m_plays) {
            if (!m_score.patterns.count(name)) {
                m_line = line;
                return fail("unknown pattern \"" + name + "\"");
            }
        }
        // A "length" statement gives at least 1, so a value of 0 or less means there was none.
        if (m_score.lengthSeconds <= 0.0)
            return fail("the score needs a \"length\"");
        return countNotes();
    }

    // The expansion is counted before anything is expanded: a few play lines of a dense pattern
    // over a long section ask for millions of notes.
    bool countNotes() {
        double notes = static_cast<double>(m_score.oneShots.size());
        std::size_t index = 0;
        for (const Section& section : m_score.sections) {
            for (const Play& play : section.plays) {
                const Pattern& pattern = m_score.patterns.at(play.pattern);
                double perCycle = 0.0;
                for (const PatternRow& row : pattern.rows) {
                    perCycle += static_cast<double>(row.hits.size()) *
                                static_cast<double>(play.on.empty() ? row.instruments.size()
                                                                    : play.on.size());
                }
                // Counts a last, shortened cycle in full, so the result is an upper bound for what
                // arrange makes. A two-bar pattern over 12 beats needs ceil(12 / 8) = 2 cycles;
                // with 10 hits for 2 instruments that is 40 notes. Using doubles keeps huge
                // requests from overflowing the count.
                notes += std::ceil((play.to - play.from) / (pattern.bars * 4.0)) * perCycle;
                if (notes > kMaxNotes) {
                    m_line = m_plays[index].first;
                    return fail("the score expands to more than " +
                                std::to_string(static_cast<long long>(kMaxNotes)) + " notes");
                }
                ++index;
            }
        }
        // The test in the loop runs only when there is a play, so a score made of one-shots alone
        // is caught here.
        if (notes > kMaxNotes) {
            return fail("the score expands to more than " +
                        std::to_string(static_cast<long long>(kMaxNotes)) + " notes");
        }
        return true;
    }

    std::string m_name;
    Score& m_score;
    std::string m_error;
    int m_line = 0;
    bool m_pattern = false, m_section = false;
    Pattern m_current;
    std::vector<std::pair<int, std::string>> m_plays;
};

} // namespace

bool parseScore(const std::string& text, const std::string& name, Score& score,
                std::string& error) {
    // Anything the caller had in the score is dropped. When the result is false the score may be
    // half filled and should not be used; error is written only then.
    score = Score{};
    Parser parser(name, score);
    if (parser.run(text))
        return true;
    error = parser.error();
    return false;
}

const std::vector<std::string>& instrumentNames() {
    return kInstruments;
}

std::vector<Note> arrange(const Score& score, const std::string& instrument) {
    std::vector<Note> notes;
    for (const Section& section : score.sections) {
        for (const Play& play : section.plays) {
            const Pattern& pattern = score.patterns.at(play.pattern);
            const double cycle = pattern.bars * 4.0;
            // Restarts the pattern until the range is full. The small margin keeps rounding in the
            // repeated sum from adding one more cycle right at the end.
            for (double start = play.from; start < play.to - 1e-9; start += cycle) {
                for (const PatternRow& row : pattern.rows) {
                    const std::vector<std::string>& targets =
                        play.on.empty() ? row.instruments : play.on;
                    if (std::find(targets.begin(), targets.end(), instrument) == targets.end())
                        continue;
                    for (const Hit& hit : row.hits) {
                        double beat = start + hit.step / 4.0;
                        // Swing delays the odd whole sixteenths by a share of a sixteenth: at 0.2,
                        // step 3 moves from beat 0.75 to 0.80. Fractional steps stay put. With
                        // swing limited to 0.9 the delay is at most 0.225 beats, so a swung note
                        // stays ahead of the next even sixteenth.
                        bool offbeat = hit.step == std::floor(hit.step) &&
                                       static_cast<long long>(hit.step) % 2 == 1;
                        if (offbeat)
                            beat += score.swing * 0.25;
                        // Tested after the swing, which can push a hit past the end. It also drops
                        // the rest of a pattern that is longer than the range.
                        if (beat >= play.to - 1e-9)
                            continue;
                        Note n;
                        n.beat = beat;
                        // A note is cut at the end of its play range, so it does not ring into the
                        // next section.
                        n.length = std::min(hit.length / 4.0, play.to - beat);
                        // Hits without pitch keep their -1; transposing them would turn the marker
                        // into a note number.
                        n.midi = hit.midi < 0 ? -1 : hit.midi + play.transpose;
                        n.velocity = hit.velocity * play.velocity;
                        notes.push_back(n);
                    }
                }
            }
        }
    }
    // One-shots are taken as written: no swing, no transposing and no cut at a section's end.
    for (const OneShot& h : score.oneShots)
        if (h.instrument == instrument)
            notes.push_back(Note{h.beat, h.length, h.midi, h.velocity});
    // Notes on the same beat stay in the order they were added, one-shots last, which a plain sort
    // would not promise. Sound summed in a fixed order is what lets a render repeat bit for bit.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.beat < b.beat; });
    return notes;
}

long long Score::beatToSample(double beat) const {
    // Rounds to the nearest sample, so half a second is 22050. The rate is the same as kSampleRate
    // and has to stay equal to it.
    return std::llround(beatToSeconds(beat) * 44100.0);
}

std::vector<long long> kickSamplePositions(const Score& score) {
    std::vector<long long> positions;
    const double end = score.lengthSeconds * 44100.0;
    for (const Note& n : arrange(score, "kick")) {
        long long p = score.beatToSample(n.beat);
        // Leaves out kicks at or past the end of the song and silent ones, such as those of a play
        // with velocity 0.
        if (p < end && n.velocity > 0.0)
            positions.push_back(p);
    }
    std::sort(positions.begin(), positions.end());
    // Two patterns, or a pattern and a one-shot, can put a kick on the same sample; it is listed
    // once. unique only joins neighbours, hence the sort before it.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace Synth
