/*
 * Converts camera keys between a line-based text source and Catmull-Rom spline slices, in both
 * directions. Parse reads the text into a Script and checks it, BuildSplines makes one slice for
 * each set and spline kind from that Script, and Write turns a slice list back into text. The
 * source counts in beats and degrees while the slices hold float seconds and radians, so both
 * directions share BeatToSeconds and DegreesToRadians to arrive at the same floats. BuildSplines
 * does no checking and needs a Script that Parse accepted. Write runs Parse on its own output
 * before handing it over.
 */
#include "tools/camgen/CameraScript.h"

#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/CameraSplines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace CameraScript {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The loader starts a slice at the smaller of this and its first key, so later keys would be
// read back with a wrong start.
constexpr double kLastSecond = 10000.0;
// The largest position or angle in degrees a key may have.
constexpr double kLargestValue = 1.0e6;

// The column a camera spline kind is keyed in.
int ColumnOfKind(std::int32_t kindFlags) {
    // The whole flag word has to match, position or rotation plus one axis. A word with a further
    // bit set ends at -1, which Write reports as no known kind.
    switch (kindFlags) {
        case kSplinePosition | kSplinePositionX:
            return kX;
        case kSplinePosition | kSplinePositionY:
            return kY;
        case kSplinePosition | kSplinePositionZ:
            return kZ;
        case kSplineRotation | kSplineRotationX:
            return kRx;
        case kSplineRotation | kSplineRotationY:
            return kRy;
        case kSplineRotation | kSplineRotationZ:
            return kRz;
        default:
            return -1;
    }
}

// Indexed by column, in the order of the values on a key line: ParseKey fills column c from token
// 1 + c.
const char* const kColumnNames[kColumnCount] = {"x", "y", "z", "rx", "ry", "rz"};

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a title cuts it
    // too: "set 3 Intro #2" yields the tokens set, 3 and Intro.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

bool ParseNumber(const std::string& token, double* value) {
    if (token.empty())
        return false;
    // strtod sets errno on overflow but does not clear it, so a value left by an earlier call
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // The end pointer rejects trailing characters as in "12x", errno rejects "1e999", and isfinite
    // rejects "inf" and "nan", which strtod reads without an error. The caller's value stays
    // untouched on failure.
    if (errno != 0 || end != token.c_str() + token.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The result is false in every case, so a check can report and leave in one return statement.
bool Fail(std::string* error, int line, const std::string& message) {
    *error = "line " + std::to_string(line) + ": " + message;
    return false;
}

// Runs once a set is complete, at the next set line or at the end of the text. BuildSplines
// depends on the two keys per column: it takes the first and last as ends and the range between
// them, which would be reversed with one key and read an empty vector with none.
bool CheckShot(const Shot& shot, std::string* error) {
    if (shot.keys.empty())
        return Fail(error, shot.line, "set " + std::to_string(shot.set) + " has no keys");
    for (int c = 0; c < kColumnCount; ++c) {
        const auto keyed = std::count_if(shot.keys.begin(), shot.keys.end(),
                                         [c](const Key& key) { return key.values[c].has_value(); });
        if (keyed < 2)
            return Fail(error, shot.line,
                        "set " + std::to_string(shot.set) + " needs at least two keys of " +
                            kColumnNames[c]);
    }
    return true;
}

bool ParseKey(const std::vector<std::string>& tokens, int line, const Shot& shot, double tempo,
              Key* key, std::string* error) {
    if (tokens.size() != 1 + kColumnCount)
        return Fail(error, line, "a key is a beat and six values (x y z rx ry rz), '-' for none");
    if (!ParseNumber(tokens[0], &key->beat))
        return Fail(error, line, "'" + tokens[0] + "' is not a beat");
    // The limit applies to seconds, not beats: at tempo 120, beat 19999 is 9999.5 s and passes,
    // while beat 20000 is 10000 s and is refused.
    const double seconds = key->beat * 60.0 / tempo;
    if (seconds < 0.0 || seconds >= kLastSecond)
        return Fail(error, line, "beat " + tokens[0] + " lies outside the music's time");
    // Compared as the float seconds a slice stores, since different beats can round to one time.
    // At tempo 60, beats 5000 and 5000.0001 both become 5000 s, which would make a segment of no
    // length.
    if (!shot.keys.empty() &&
        BeatToSeconds(key->beat, tempo) <= BeatToSeconds(shot.keys.back().beat, tempo))
        return Fail(error, line, "beats must increase within a set");
    for (int c = 0; c < kColumnCount; ++c) {
        const std::string& token = tokens[1 + c];
        // The optional stays empty, so this column has no key at this beat and its curve runs on
        // between its neighbouring keys.
        if (token == "-")
            continue;
        double value = 0.0;
        if (!ParseNumber(token, &value) || std::fabs(value) > kLargestValue)
            return Fail(error, line, "'" + token + "' is not a value of " + kColumnNames[c]);
        key->values[c] = value;
    }
    key->line = line;
    return true;
}

// The shortest fixed-point text of a value that reads back as the same stored float.
template <typename Back>
std::string Shortest(double value, Back back, float stored) {
    char text[64];
    // Adds decimals until the text, converted by back as a reader would convert it, gives the
    // stored float. For a stored 0.1f, "0" fails and "0.1" matches, so the digits of the float's
    // rounding error are not written.
    for (int digits = 0; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, value);
        if (back(std::strtod(text, nullptr)) == stored) {
            // "-0" reads as 0 and back; write it plainly.
            return std::string(text) == "-0" ? "0" : text;
        }
    }
    // Reached when nine decimals are not enough, as for 1e-12, which prints as zeros. Seventeen
    // significant digits reproduce a double, and ParseNumber also reads the exponent form.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The splines of one set as Write gathers them, null where a column has none yet. The pointers are
// borrowed from the slice list.
struct SetSplines {
    std::int32_t set = 0;
    const CKTimeLineSlice<float>* columns[kColumnCount] = {};
};

// Refuses a slice that the text could not carry. The source has no words for mode, enabled state
// or colour, so a differing one would be lost without notice on the way through.
bool CheckSpline(const CKTimeLineSlice<float>* slice, std::string* error) {
    const std::string what = "the spline of set " + std::to_string(slice->m_splineSet);
    if (slice->m_mode != kSliceModeCatmullRom) {
        *error = what + " is not Catmull-Rom (mode " + std::to_string(slice->m_mode) + ")";
        return false;
    }
    if (!slice->m_enabled) {
        *error = what + " is disabled";
        return false;
    }
    const sCameraSplineKind* kind = nullptr;
    for (const sCameraSplineKind& k : kCameraSplineKinds)
        kind = k.kindFlags == slice->m_kindFlags ? &k : kind;
    if (kind == nullptr || !std::equal(kind->colour, kind->colour + 4, slice->m_colour)) {
        *error = what + " has a colour other than its kind's";
        return false;
    }
    // Has to precede SplineKeys, which reads the last segment without checking that there is one.
    if (slice->SegmentCount() < 1) {
        *error = what + " has no keys";
        return false;
    }
    const bool angle = ColumnOfKind(slice->m_kindFlags) >= kRx;
    for (std::int32_t i = 0; i < slice->SegmentCount(); ++i) {
        const sSliceSegment<float>& s = slice->SegmentAt(i);
        // The source lists keys, not segments, so each segment must start at the time and value
        // where the one before ended. A gap or a jump would need two keys where the text can give
        // only one.
        const bool joined =
            i == 0 || (s.t0 == slice->SegmentAt(i - 1).t1 && s.k0 == slice->SegmentAt(i - 1).k1);
        // Written as a negated "less than" so that a NaN time is refused along with empty and
        // reversed segments.
        if (!(s.t0 < s.t1) || !joined) {
            *error = what + " has keys that do not follow one another";
            return false;
        }
        // What the source can say: the parser's time range and value limit.
        if (s.t0 < 0.0f || s.t1 >= kLastSecond) {
            *error = what + " has a key at " + std::to_string(s.t0 < 0.0f ? s.t0 : s.t1) +
                     " s, outside the music's time (0 to " + std::to_string(int(kLastSecond)) +
                     " s)";
            return false;
        }
        for (const float value : {s.k0, s.k1}) {
            // Angles are stored in radians but limited in degrees, as in ParseKey: 20000 radians
            // is about 1145916 degrees and is refused. The negation catches NaN as well.
            if (!(std::fabs(angle ? value * 180.0 / kPi : value) <= kLargestValue)) {
                *error = what + " has a key value " + std::to_string(value) + " beyond " +
                         (angle ? "1e6 degrees" : "1e6");
                return false;
            }
        }
    }
    return true;
}

// The keys of a spline: (t0, k0) of every segment, then (t1, k1) of the last.
std::map<float, float> SplineKeys(const CKTimeLineSlice<float>* slice) {
    // Segments 0 to 1 and 1 to 3 give the keys 0, 1 and 3. Dropping the end value of all but the
    // last segment loses nothing, because CheckSpline has made sure that it equals the next start.
    std::map<float, float> keys;
    for (std::int32_t i = 0; i < slice->SegmentCount(); ++i)
        keys[slice->SegmentAt(i).t0] = slice->SegmentAt(i).k0;
    const sSliceSegment<float>& last = slice->SegmentAt(slice->SegmentCount() - 1);
    keys[last.t1] = last.k1;
    return keys;
}

} // namespace

// Parser, builder and writer all convert here, rounding to float once at the end. A second formula
// elsewhere could round differently and break the exact comparisons in ParseKey and Shortest.
float BeatToSeconds(double beat, double tempo) {
    return static_cast<float>(beat * 60.0 / tempo);
}

float DegreesToRadians(double degrees) {
    return static_cast<float>(degrees * (kPi / 180.0));
}

// Works line by line, with the last shot in the script as the open set that key lines go to. The
// script is reset first, so after a failure it holds what was read up to the bad line and should
// not be used.
bool Parse(const std::string& text, Script* script, std::string* error) {
    *script = Script{};
    std::set<std::int32_t> sets;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        const std::vector<std::string> tokens = Tokens(raw);
        if (tokens.empty())
            continue;
        if (tokens[0] == "tempo") {
            double tempo = 0.0;
            if (tokens.size() != 2 || !ParseNumber(tokens[1], &tempo) || tempo < 1.0 ||
                tempo > 1000.0)
                return Fail(error, line, "tempo takes one number of beats per minute");
            // ParseKey has already checked times and their order with the tempo then in force; a
            // later change would make those checks worthless. Before the first set, a repeated
            // tempo line replaces the earlier one.
            if (!script->shots.empty())
                return Fail(error, line, "the tempo comes before the first set");
            script->tempo = tempo;
        } else if (tokens[0] == "set") {
            double number = -1.0;
            // Read as a double and then tested for being whole, so "3.0" is set 3 and "2.5" is
            // refused. The upper bound keeps the cast to a 32-bit integer exact.
            if (tokens.size() < 2 || !ParseNumber(tokens[1], &number) || number < 0.0 ||
                number > 1.0e6 || number != std::floor(number))
                return Fail(error, line, "set takes a whole number from 0, then its title");
            // A new set closes the one before. The last set has no successor and is checked after
            // the loop instead.
            if (!script->shots.empty() && !CheckShot(script->shots.back(), error))
                return false;
            Shot shot;
            shot.set = static_cast<std::int32_t>(number);
            shot.line = line;
            if (!sets.insert(shot.set).second)
                return Fail(error, line, "set " + tokens[1] + " is given twice");
            // The title is put together from tokens, so runs of spaces in the source shrink to
            // one.
            for (std::size_t i = 2; i < tokens.size(); ++i)
                shot.title += (i > 2 ? " " : "") + tokens[i];
            script->shots.push_back(shot);
        } else {
            // Any other first word is taken for a key, so a misspelt keyword is reported as a bad
            // key line, or as a key without a set.
            if (script->shots.empty())
                return Fail(error, line, "keys belong to a set: start one with 'set N'");
            Shot& shot = script->shots.back();
            Key key;
            if (!ParseKey(tokens, line, shot, script->tempo, &key, error))
                return false;
            shot.keys.push_back(key);
        }
    }
    if (script->shots.empty())
        return Fail(error, line, "no set of keys");
    return CheckShot(script->shots.back(), error);
}

// Relies on CheckShot for at least two keys in each column and on ParseKey for increasing times;
// neither is tested again here.
void BuildSplines(const Script& script, sSliceList* list) {
    for (const Shot& shot : script.shots) {
        for (const sCameraSplineKind& kind : kCameraSplineKinds) {
            const int column = ColumnOfKind(kind.kindFlags);
            std::vector<std::pair<float, float>> keys;
            for (const Key& key : shot.keys) {
                if (!key.values[column])
                    continue;
                const bool angle = column >= kRx;
                keys.emplace_back(BeatToSeconds(key.beat, script.tempo),
                                  angle ? DegreesToRadians(*key.values[column])
                                        : static_cast<float>(*key.values[column]));
            }
            auto* slice = new CKTimeLineSlice<float>();
            // The slice is set up from the first and last key alone, and insertKeys adds those
            // between. Keys at 0, 2 and 5 s give a span from 0 to 5 with 2 inserted; with just two
            // keys the inserted range is empty.
            initValueSlice(nullptr, slice, list, keys.front().first, keys.back().first,
                           keys.front().second, keys.back().second, kSliceModeCatmullRom);
            slice->insertKeys({keys.begin() + 1, keys.end() - 1});
            // Colour, kind and set number are what Write later uses to recognise the slice, and
            // CheckSpline demands exactly this colour for the kind.
            std::copy(kind.colour, kind.colour + 4, slice->m_colour);
            slice->m_kindFlags = kind.kindFlags;
            slice->m_splineSet = shot.set;
        }
    }
}

// Gathers and checks the splines by set, then prints one row for each key time. Sets keep the
// order in which the list first mentions them, and the text is assigned only on success, so a
// failure leaves the caller's string as it was.
bool Write(const sSliceList* list, double tempo, std::string* text, std::string* error) {
    std::vector<SetSplines> sets;
    for (std::int32_t i = 0; i < list->SliceCount(); ++i) {
        const auto* slice = dynamic_cast<const CKTimeLineSlice<float>*>(list->SliceAt(i));
        // Slices of other value types and those that are not camera splines are passed over, not
        // treated as errors.
        if (slice == nullptr || !slice->IsCameraSpline())
            continue;
        const int column = ColumnOfKind(slice->m_kindFlags);
        if (slice->m_splineSet < 0 || column < 0) {
            *error = "camera spline " + std::to_string(i) +
                     (column < 0 ? " is of no known kind" : " belongs to no spline set");
            return false;
        }
        if (!CheckSpline(slice, error))
            return false;
        auto found = std::find_if(sets.begin(), sets.end(), [slice](const SetSplines& s) {
            return s.set == slice->m_splineSet;
        });
        if (found == sets.end()) {
            sets.push_back(SetSplines{slice->m_splineSet, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            found = sets.end() - 1;
        }
        if (found->columns[column] != nullptr) {
            *error = "set " + std::to_string(found->set) + " holds two splines of " +
                     kColumnNames[column];
            return false;
        }
        found->columns[column] = slice;
    }
    std::ostringstream out;
    out << "tempo "
        << Shortest(
               tempo, [](double v) { return static_cast<float>(v); }, static_cast<float>(tempo))
        << "\n";
    for (const SetSplines& s : sets) {
        std::map<float, float> keys[kColumnCount];
        // The union of the six columns' key times. With x keyed at 0, 2 and 4 s and y at 0 and 4 s
        // there are three rows, and y shows '-' in the middle one.
        std::set<float> times;
        for (int c = 0; c < kColumnCount; ++c) {
            if (s.columns[c] == nullptr || s.columns[c]->SegmentCount() < 1) {
                *error = "set " + std::to_string(s.set) + " has no spline of " + kColumnNames[c];
                return false;
            }
            keys[c] = SplineKeys(s.columns[c]);
            for (const auto& key : keys[c])
                times.insert(key.first);
        }
        out << "\nset " << s.set << "\n";
        out << "#   beat         x         y         z        rx        ry        rz\n";
        for (float t : times) {
            char line[256];
            // The beat is chosen by converting it back to seconds: 0.5 s at tempo 120 is written
            // as "1", since that gives exactly 0.5 again.
            const std::string beat = Shortest(
                static_cast<double>(t) * tempo / 60.0,
                [tempo](double b) { return BeatToSeconds(b, tempo); }, t);
            std::snprintf(line, sizeof line, "%8s", beat.c_str());
            out << line;
            for (int c = 0; c < kColumnCount; ++c) {
                std::string value = "-";
                // Looking up a float by equality works because t was copied from these same maps.
                const auto key = keys[c].find(t);
                if (key != keys[c].end()) {
                    value = c >= kRx
                                ? Shortest(static_cast<double>(key->second) * 180.0 / kPi,
                                           DegreesToRadians, key->second)
                                : Shortest(
                                      key->second, [](double v) { return static_cast<float>(v); },
                                      key->second);
                }
                std::snprintf(line, sizeof line, " %9s", value.c_str());
                out << line;
            }
            out << "\n";
        }
    }
    // Tested before the read-back so that the author gets this message and not the parser's
    // complaint about a text with only a tempo line.
    if (sets.empty()) {
        *error = "it holds no camera spline set";
        return false;
    }
    // Whatever slipped through the checks above must not reach the author as a source that the
    // build then refuses.
    Script readBack;
    std::string readError;
    if (!Parse(out.str(), &readBack, &readError)) {
        *error = "the source made of it would not read back (" + readError + ")";
        return false;
    }
    *text = out.str();
    return true;
}

} // namespace CameraScript
