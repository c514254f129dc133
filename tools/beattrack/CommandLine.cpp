/*
 * Turns the argument list into the two paths and the options of a run, in one pass from left to
 * right. Options may stand before, between or after the paths, and a repeated option overwrites
 * its earlier value. The first bad argument ends the pass with a message, and a request for help
 * ends it at once; fields set up to then keep their values.
 */
#include "tools/beattrack/CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace BeatTrack {

namespace {

// A name accepted here reaches aubio unchanged, so the list has to agree with aubio's own names
// and with the usage text.
const char* const kMethods[] = {"default",  "energy", "hfc", "complex",  "phase",
                                "specdiff", "kl",     "mkl", "specflux", "wphase"};

} // namespace

const char* CommandLine::usage() {
    return "usage: kvt_beattrack MUSIC BEATFILE [--bpm N] [--offset MS] [--skip SECONDS]\n"
           "                     [--plot FILE.png] [--force] [--method NAME] [--fast]\n"
           "       kvt_beattrack --help | --version\n"
           "  Finds the beats of MUSIC (MP3, WAV, FLAC or OGG) and writes them to BEATFILE:\n"
           "  the count on the first line, then one position a line in samples at 44100\n"
           "  per second, whatever the music's own rate.\n"
           "  --bpm N         the tempo, when you know it (otherwise it is found)\n"
           "  --offset MS     move every beat by MS milliseconds (negative: earlier)\n"
           "  --skip SECONDS  leave out the beats before this time\n"
           "  --plot FILE     draw the onset strength with the beats into a PNG\n"
           "  --force         replace BEATFILE (and the plot) if they exist\n"
           "  --method NAME   aubio's onset function: specflux (the default), default, energy,\n"
           "                  hfc, complex, phase, wphase, specdiff, kl, mkl\n"
           "  --fast          the music is heard at the faster of two tempos an octave apart\n"
           "                  (drum and bass, hip-hop counted in eighths): that one wins more\n"
           "                  easily\n"
           "  --help          this text\n"
           "  --version       the tool's version\n";
}

// `value` is written before the checks, so after a failure it holds the rejected number, or 0 for
// text that is no number. Both limits are allowed values.
bool CommandLine::number(const std::string& name, const std::string& text, double low, double high,
                         double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test because strtod stops at its terminator, just as after a full
    // match; "12x" stops at the x. strtod also accepts "nan" and "inf", which isfinite refuses.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < low || value > high) {
        m_error = "bad " + name + " value \"" + text + "\"";
        return false;
    }
    return true;
}

CommandLine::Result CommandLine::parse(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // as a bad argument.
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--help" || a == "-h") {
            return Result::Help;
        } else if (a == "--force") {
            force = true;
        } else if (a == "--fast") {
            options.fast = true;
        } else if (hasValue && a == "--bpm") {
            // The increment consumes the value, so the loop does not see it as an argument. 0 is
            // refused here, as it stands for an estimated tempo in the options.
            if (!number(a, arguments[++i], 30.0, 300.0, options.bpm))
                return Result::Bad;
        } else if (hasValue && a == "--offset") {
            // The value is taken whatever it starts with, so "--offset -20" works.
            if (!number(a, arguments[++i], -10000.0, 10000.0, options.offsetMs))
                return Result::Bad;
        } else if (hasValue && a == "--skip") {
            if (!number(a, arguments[++i], 0.0, 1e6, options.skip))
                return Result::Bad;
        } else if (hasValue && a == "--plot") {
            // The next argument is taken as the name even if it looks like an option: "--plot
            // --force" plots to a file called --force.
            plotFile = arguments[++i];
        } else if (hasValue && a == "--method") {
            options.method = arguments[++i];
            bool known = false;
            for (const char* m : kMethods)
                known = known || options.method == m;
            if (!known) {
                m_error = "unknown --method \"" + options.method + "\"";
                return Result::Bad;
            }
        } else if (!a.empty() && a[0] != '-' && paths.size() < 2) {
            paths.push_back(a);
        } else {
            m_error = "bad argument \"" + a + "\"";
            return Result::Bad;
        }
    }
    // Too many paths were refused in the loop, so this catches none or one.
    if (paths.size() != 2) {
        m_error = "give the music and the beat file";
        return Result::Bad;
    }
    music = paths[0];
    beatFile = paths[1];
    return Result::Run;
}

} // namespace BeatTrack
