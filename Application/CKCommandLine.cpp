/*
 * Turns the argument array into an sCommandLine in two stages. The first walks the arguments, has
 * small parsers check each value against its range, stores the results and notes in local flags
 * which options appeared. The second goes through those flags in a fixed order, refuses
 * combinations that do not belong together and settles the mode. A problem in either stage ends
 * the parse at once with status 2 and a reason, which CommandLineErrorText wraps for printing. The
 * remaining functions supply the defaults, the help and version texts and the mapping from quality
 * level to detail factor.
 */
#include "Application/CKCommandLine.h"

#include "Application/ProgramVersion.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBadInput = 2;
constexpr int kMaxJobs = 256;
constexpr int kMaxSlices = 100000;
constexpr int kMaxSize = 8192;

// Accepts a whole decimal number within low to high and nothing after it: "12x" stops at the x, so
// ptr is not end and it is refused. Empty text and numbers too large for an int fail through `ec`.
// `value` is written only on success, so a default stored there survives bad input.
bool ParseInt(const char* text, int low, int high, int& value) {
    const char* end = text + std::strlen(text);
    int parsed = 0;
    // from_chars does not take a leading plus sign, so it is stepped over here.
    const auto [ptr, ec] = std::from_chars(text[0] == '+' ? text + 1 : text, end, parsed);
    if (ec != std::errc() || ptr != end || text[0] == '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSeconds(const char* text, float& value) {
    // strtod would read nothing from an empty string and leave `end` on its terminator, which the
    // test below would take for a valid 0.
    if (text[0] == '\0') {
        return false;
    }
    char* end = nullptr;
    // strtod reports overflow only through errno and does not clear it on success, so an old value
    // has to be removed first.
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // The end test refuses trailing text such as "5s", and isfinite refuses "inf" and "nan", which
    // strtod reads without an error. Zero is allowed; callers that need more than 0 test for it
    // themselves.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1.0e6) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

bool ParseSize(const char* text, int& width, int& height) {
    const char* x = std::strchr(text, 'x');
    if (!x) {
        return false;
    }
    // Splits at the first x: "640x480" gives "640" and "480". A second x ends up in the height
    // part and makes ParseInt refuse it. The width may already be stored when the height fails, so
    // the caller must not use either after false.
    const std::string w(text, x);
    return ParseInt(w.c_str(), 16, kMaxSize, width) && ParseInt(x + 1, 16, kMaxSize, height);
}

// Seconds separated by commas, at least one, in any order.
// "K/N": slice K (1 to N) of N.
bool ParseSlice(const char* text, int& slice, int& slices) {
    // The bounds are checked one by one and then against each other: "2/4" is accepted as slice 2
    // of 4, while "5/4" passes both ParseInt calls and fails the last comparison. Both numbers are
    // at least 1, so a `slices` of 0 can stand for no --slice given.
    const char* slash = std::strchr(text, '/');
    if (!slash) {
        return false;
    }
    const std::string first(text, slash);
    return ParseInt(first.c_str(), 1, kMaxSlices, slice) &&
           ParseInt(slash + 1, 1, kMaxSlices, slices) && slice <= slices;
}

bool ParseSecondsList(const char* text, std::vector<float>& values) {
    std::vector<float> parsed;
    const std::string all = text;
    std::size_t start = 0;
    while (true) {
        // Without a further comma find returns npos, and min turns that into the text's length,
        // which marks the last item. For "5,20" the ends are 1 and then 4.
        const std::size_t end = std::min(all.find(',', start), all.size());
        float seconds = 0.0f;
        if (!ParseSeconds(all.substr(start, end - start).c_str(), seconds)) {
            return false;
        }
        parsed.push_back(seconds);
        if (end == all.size()) {
            break;
        }
        // After a trailing comma, start equals the length and substr gives an empty item, which
        // ParseSeconds refuses; so "5," is an error, as is "5,,20".
        start = end + 1;
    }
    // Assigned only once the whole list has been read, so a bad item leaves the caller's list as
    // it was.
    values = parsed;
    return true;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    // The length test must come first, since the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

// The usage text repeats the size, window and vsync defaults, so change both together. A detail
// factor of 1.0 is what DetailFactorForQuality gives for level 0, the default level in the help.
sDisplaySettings sCommandLine::DefaultSettings() {
    sDisplaySettings settings;
    settings.width = 1024;
    settings.height = 768;
    settings.refreshRate = 85;
    settings.windowed = 1;
    settings.verticalSync = VSYNC_DEFAULT;
    settings.detailFactor = 1.0f;
    return settings;
}

std::vector<float> sCommandLine::DefaultBenchmarkWindows() {
    // The opening, every scene after it, and the end.
    return {5, 20, 40, 60, 70, 85, 100, 115, 125, 138, 150, 180, 210, 238};
}

bool sCommandLine::CaptureToVideo() const {
    // Goes by the ending alone and minds the case: "clip.mp4" is a video, "clip.MP4" is not.
    return EndsWith(captureTarget, ".mp4") || EndsWith(captureTarget, ".mkv") ||
           EndsWith(captureTarget, ".webm");
}

float DetailFactorForQuality(int quality) {
    static constexpr float kFactors[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    // Checked before the table is touched, since the level becomes an index. Levels outside the
    // range get the neutral factor of level 0.
    if (quality < -2 || quality > 3) {
        return 1.0f;
    }
    // The shift by 2 puts level -2 at index 0: level 0 reads index 2, 1.0, and level 3 reads index
    // 5, 3.0.
    return kFactors[quality + 2];
}

const char* CommandLineUsage() {
    return "usage: kvt [options]\n"
           "  --help                 this text\n"
           "  --version              the program's version\n"
           "  --no-launcher          start without the dialog, with the settings below\n"
           "  --windowed | --fullscreen  (default --windowed)\n"
           "  --size WxH             back-buffer size (default 1024x768)\n"
           "  --refresh HZ           full-screen refresh rate\n"
           "  --vsync on|off|default\n"
           "  --aniso N              anisotropic filtering: 0 (off), 1, 2, 4, 8 or 16\n"
           "  --quality Q            detail level -2 .. 3 (default 0)\n"
           "  --ref                  software rasteriser\n"
           "  --mute                 play the music at volume 0\n"
           "  --loop                 start again at the end of the music\n"
           "  --dev                  development mode: console, timeline view, free camera,\n"
           "                         statistics\n"
           "  --exec 'LINE'          run a console line on the demo without a window (repeatable;\n"
           "                         '-' reads lines from standard input)\n"
           "  --capture DIR --fps N [--from S] [--to S] [--size WxH] [--quality Q] [--overwrite]\n"
           "                         render offline: numbered PNG frames and the sound as WAV;\n"
           "                         a name ending in .mp4, .mkv or .webm streams a video into\n"
           "                         ffmpeg; .y4m, or - for standard output, a YUV4MPEG2 stream\n"
           "  --jobs N               render in N processes at once (default: one per 3 cores;\n"
           "                         1 renders in this process)\n"
           "  --slice K/N            render slice K of N of the range into DIR, a piece without\n"
           "                         sound, for --join\n"
           "  --join OUT PIECE...    join the pieces of all N slices into OUT (a folder, video or\n"
           "                         stream, as for --capture) with the sound of the whole range\n"
           "  --overwrite            replace an existing video, or the frames in DIR\n"
           "  --screenshot FILE.png --at S [--size WxH] [--quality Q] [--hide NAME ...]\n"
           "                         render the one frame at S seconds, optionally without\n"
           "                         the scene objects named (\"titleTag\", \"flowersA\",\n"
           "                         \"greetingsTags[30]\")\n"
           "  --contact-sheet FILE.png [--every S] [--size WxH] [--quality Q]\n"
           "                         one small frame every S seconds (default 5) of the whole\n"
           "                         production in a grid, each with its time under it\n"
           "  --benchmark [--size WxH] [--quality Q] [--seconds S] [--at T1,T2,...]\n"
           "              [--windowed|--fullscreen] [--out FILE.csv] [--hide NAME ...]\n"
           "              [--cores N] [--parts]\n"
           "                         time windows of S seconds (default 2) from each T (default\n"
           "                         5,20,40,60,70,85,100,115,125,138,150,180,210,238) at 60\n"
           "                         frames a second, offscreen unless a window is chosen; with\n"
           "                         the floor of each frame (constant-colour shading); --hide\n"
           "                         leaves scene objects out, to see what they cost; --cores\n"
           "                         runs on the first N cores with N rasteriser threads, as a\n"
           "                         machine of N cores would; --parts adds what each part of\n"
           "                         the frame takes (each scene object, the glow, the "
           "composite)\n";
}

std::string CommandLineErrorText(const std::string& error) {
    return "kvt: " + error + "\nTry 'kvt --help'.\n";
}

std::string CommandLineVersion() {
    std::string text = std::string("kvt ") + ProgramVersion();
    const std::string revision = ProgramRevision();
    // The brackets are left out along with an empty revision, so the line never ends in "()".
    if (!revision.empty()) {
        text += " (" + revision + ")";
    }
    return text + "\n";
}

// Options may come in any order, since nothing that depends on another option is judged until all
// of them are read. When an option is repeated the last value stands, except for the lists
// (--exec, --hide, --join pieces), which grow, and the window choice, which may be made only once.
// After a failure `out` holds whatever was read up to then and must not be used.
int ParseCommandLine(int argc, const char* const* argv, sCommandLine& out, std::string& error) {
    // Starts from the defaults, so an `out` used before carries nothing over.
    out = sCommandLine();
    bool windowChoice = false;
    bool displayOption = false;
    bool captureOption = false;
    bool atGiven = false;
    bool fpsGiven = false;
    bool toGiven = false;
    bool fromGiven = false;
    bool capture = false;
    bool join = false;
    bool jobsGiven = false;
    bool screenshot = false;
    bool contactSheet = false;
    bool everyGiven = false;
    // Display options other than the window choice.
    bool otherDisplayOption = false;
    bool benchmark = false;
    bool secondsGiven = false;
    bool outGiven = false;
    bool partsOrCoresGiven = false;
    // Points into argv and is parsed after the loop, so argv must stay in place during the call.
    const char* atText = nullptr;
    bool help = false;
    bool version = false;

    auto fail = [&](const std::string& reason) {
        error = reason;
        return kBadInput;
    };

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Options with a value take the next argument.
        auto value = [&](const char*& text) {
            if (i + 1 >= argc) {
                return false;
            }
            // Moves the loop's own index on, so the value is not read again as an option. It is
            // taken whatever it looks like, which lets "-" and "-2" be values.
            text = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (option == "--help" || option == "-h") {
            help = true;
        } else if (option == "--version") {
            version = true;
        } else if (option == "--no-launcher") {
            out.noLauncher = true;
        } else if (option == "--windowed" || option == "--fullscreen") {
            // Also refuses the same choice given twice.
            if (windowChoice) {
                return fail("choose one of --windowed and --fullscreen");
            }
            windowChoice = true;
            displayOption = true;
            out.settings.windowed = option == "--windowed" ? 1 : 0;
        } else if (option == "--size") {
            if (!value(text) || !ParseSize(text, out.settings.width, out.settings.height)) {
                return fail("--size takes WxH, each 16 to 8192");
            }
            // Kept apart from displayOption because the runs without a window take a size too,
            // whereas the options that set displayOption are refused there.
            out.sizeGiven = true;
        } else if (option == "--refresh") {
            if (!value(text) || !ParseInt(text, 1, 1000, out.settings.refreshRate)) {
                return fail("--refresh takes a rate in Hz, 1 to 1000");
            }
            displayOption = true;
            otherDisplayOption = true;
        } else if (option == "--vsync") {
            if (!value(text)) {
                return fail("--vsync takes on, off or default");
            }
            const std::string choice = text;
            if (choice == "on") {
                out.settings.verticalSync = VSYNC_ON;
            } else if (choice == "off") {
                out.settings.verticalSync = VSYNC_OFF;
            } else if (choice == "default") {
                out.settings.verticalSync = VSYNC_DEFAULT;
            } else {
                return fail("--vsync takes on, off or default");
            }
            displayOption = true;
            otherDisplayOption = true;
        } else if (option == "--aniso") {
            int level = 0;
            // A power of two has a single bit set, so level & (level - 1) is 0: 8 & 7 is 0, but 6
            // & 5 is 4 and is refused. 0 passes as well and means off.
            if (!value(text) || !ParseInt(text, 0, 16, level) || (level & (level - 1)) != 0) {
                return fail("--aniso takes 0, 1, 2, 4, 8 or 16");
            }
            out.settings.maxAnisotropy = level;
            displayOption = true;
            otherDisplayOption = true;
        } else if (option == "--quality") {
            int quality = 0;
            if (!value(text) || !ParseInt(text, -2, 3, quality)) {
                return fail("--quality takes a level from -2 to 3");
            }
            out.settings.detailFactor = DetailFactorForQuality(quality);
            // Despite its name this flag records only that --quality was given; the checks below
            // use it to refuse a quality where none applies.
            captureOption = true;
        } else if (option == "--ref") {
            out.settings.referenceDevice = 1;
            displayOption = true;
            otherDisplayOption = true;
        } else if (option == "--mute") {
            out.settings.mute = 1;
        } else if (option == "--loop") {
            out.settings.loop = 1;
        } else if (option == "--dev") {
            out.development = true;
        } else if (option == "--exec") {
            if (!value(text)) {
                return fail("--exec takes a console line");
            }
            out.execLines.emplace_back(text);
        } else if (option == "--capture") {
            // text is read only after value() has succeeded; before that it is still null, so the
            // order of the two tests matters.
            if (!value(text) || text[0] == '\0') {
                return fail("--capture takes a folder, a video file or -");
            }
            out.captureTarget = text;
            capture = true;
        } else if (option == "--join") {
            if (!value(text) || text[0] == '\0') {
                return fail("--join takes the output, then the pieces");
            }
            out.captureTarget = text;
            join = true;
            // The pieces: every argument up to the next option.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
                // "--join out.mp4 a b --mute" takes a and b as pieces and leaves --mute to the
                // outer loop. Only a leading "--" ends the list, so a piece folder whose name
                // begins that way needs a path in front, such as "./--a".
                out.joinPieces.emplace_back(argv[++i]);
            }
        } else if (option == "--jobs") {
            if (!value(text) || !ParseInt(text, 1, kMaxJobs, out.jobs)) {
                return fail("--jobs takes a count of processes, 1 to " + std::to_string(kMaxJobs));
            }
            jobsGiven = true;
        } else if (option == "--slice") {
            if (!value(text) || !ParseSlice(text, out.slice, out.slices)) {
                return fail("--slice takes K/N, slice K of N (1 <= K <= N <= " +
                            std::to_string(kMaxSlices) + ")");
            }
        } else if (option == "--overwrite") {
            out.overwrite = true;
        } else if (option == "--fps") {
            if (!value(text) || !ParseInt(text, 1, 1000, out.framesPerSecond)) {
                return fail("--fps takes frames per second, 1 to 1000");
            }
            fpsGiven = true;
        } else if (option == "--from") {
            if (!value(text) || !ParseSeconds(text, out.from)) {
                return fail("--from takes seconds");
            }
            fromGiven = true;
        } else if (option == "--to") {
            if (!value(text) || !ParseSeconds(text, out.to)) {
                return fail("--to takes seconds");
            }
            toGiven = true;
        } else if (option == "--screenshot") {
            if (!value(text) || text[0] == '\0') {
                return fail("--screenshot takes a PNG file name");
            }
            out.screenshotPath = text;
            screenshot = true;
        } else if (option == "--contact-sheet") {
            if (!value(text) || text[0] == '\0') {
                return fail("--contact-sheet takes a PNG file name");
            }
            out.contactSheetPath = text;
            contactSheet = true;
        } else if (option == "--every") {
            // The last test looks at the stored float: it catches a plain 0, and also a value such
            // as 1e-60 that is above 0 as a double but becomes 0 when narrowed.
            if (!value(text) || !ParseSeconds(text, out.every) || !(out.every > 0.0f)) {
                return fail("--every takes seconds above 0");
            }
            everyGiven = true;
        } else if (option == "--hide") {
            if (!value(text) || text[0] == '\0') {
                return fail("--hide takes the name of a scene object");
            }
            out.hidden.emplace_back(text);
        } else if (option == "--at") {
            // Seconds for a screenshot, a list of them for a benchmark: read once the run is known.
            if (!value(text)) {
                return fail("--at takes seconds");
            }
            // A comma list is valid for a benchmark and wrong for a screenshot, and --benchmark
            // may still follow, so the text is kept unread.
            atText = text;
            atGiven = true;
        } else if (option == "--benchmark") {
            benchmark = true;
        } else if (option == "--seconds") {
            if (!value(text) || !ParseSeconds(text, out.benchmarkSeconds) ||
                !(out.benchmarkSeconds > 0.0f)) {
                return fail("--seconds takes seconds above 0");
            }
            secondsGiven = true;
        } else if (option == "--out") {
            if (!value(text) || text[0] == '\0') {
                return fail("--out takes a CSV file name");
            }
            out.benchmarkCsvPath = text;
            outGiven = true;
        } else if (option == "--cores") {
            if (!value(text) || !ParseInt(text, 1, 1024, out.benchmarkCores)) {
                return fail("--cores takes a whole number of cores from 1 to 1024");
            }
            partsOrCoresGiven = true;
        } else if (option == "--parts") {
            out.benchmarkParts = true;
            partsOrCoresGiven = true;
        } else {
            return fail("unknown option " + option);
        }
    }

    // Help and version win over every combination check below, and help wins over version. They
    // are looked at only after the loop, so an unknown option or a bad value beside --help is
    // still an error.
    if (help) {
        out.mode = sCommandLine::eMode::HELP;
        return 0;
    }
    if (version) {
        out.mode = sCommandLine::eMode::VERSION;
        return 0;
    }
    // Counts the kinds of run, not the options: several --exec lines add 1 in total. After the
    // next check at most one of these kinds is set, and the branches below rely on that.
    const int offline = (capture ? 1 : 0) + (screenshot ? 1 : 0) + (contactSheet ? 1 : 0) +
                        (out.execLines.empty() ? 0 : 1) + (benchmark ? 1 : 0) + (join ? 1 : 0);
    if (offline > 1) {
        return fail("--capture, --join, --screenshot, --contact-sheet, --benchmark and --exec are "
                    "separate runs");
    }
    // slices is above 0 only when --slice was read, so it needs no flag of its own.
    if ((jobsGiven || out.slices > 0) && !capture) {
        return fail("--jobs and --slice belong to --capture");
    }
    // Join returns before the general checks, so everything it refuses from its own list has to be
    // named here.
    if (join) {
        if (out.joinPieces.empty()) {
            return fail("--join takes the output, then the pieces");
        }
        if (fpsGiven || fromGiven || toGiven || out.sizeGiven || captureOption || out.noLauncher ||
            displayOption || out.development || !out.hidden.empty() || atGiven || everyGiven) {
            return fail("--join takes only --overwrite and --mute: the pieces hold the rest");
        }
        out.mode = sCommandLine::eMode::JOIN;
        return 0;
    }
    // Has to stand before the benchmark branch returns, and keeps the timing options out of the
    // runs further down.
    if ((secondsGiven || outGiven || partsOrCoresGiven) && !benchmark) {
        return fail("--seconds, --out, --cores and --parts belong to --benchmark");
    }
    if (benchmark) {
        // Only otherDisplayOption is tested, not displayOption, because a window choice is welcome
        // here. For the same reason this branch must stay above the general check that refuses
        // every display option for a run without the launcher's window.
        if (out.noLauncher || otherDisplayOption) {
            return fail("--benchmark takes only --windowed or --fullscreen of the display options");
        }
        if (fpsGiven || fromGiven || toGiven || everyGiven || out.development) {
            return fail("--benchmark takes --size, --quality, --seconds, --at, --windowed, "
                        "--fullscreen, --out, --hide, --cores and --parts");
        }
        // Without --at the default windows stay; a list given replaces them all and adds to none.
        if (atGiven && !ParseSecondsList(atText, out.benchmarkWindows)) {
            return fail("--at takes seconds separated by commas");
        }
        // Making the choice at all is what counts: --windowed alone moves the benchmark from
        // offscreen to a window, although windowed is already the default setting.
        out.benchmarkOnWindow = windowChoice;
        out.mode = sCommandLine::eMode::BENCHMARK;
        return 0;
    }
    // The benchmark has returned by now, so --at must be a single time and "5,20" is refused here.
    if (atGiven && !ParseSeconds(atText, out.at)) {
        return fail("--at takes seconds");
    }
    if (everyGiven && !contactSheet) {
        return fail("--every belongs to --contact-sheet");
    }
    if (!out.hidden.empty() && !screenshot && !benchmark) {
        return fail("--hide belongs to --screenshot and --benchmark");
    }
    // offline is 1 here for a capture, screenshot, contact sheet or --exec run. --size and
    // --quality do not set displayOption, so they pass and are judged by each run.
    if (offline == 1 && (out.noLauncher || displayOption)) {
        return fail("the display options belong to a run with a window");
    }
    if (capture) {
        if (!fpsGiven) {
            return fail("--capture needs --fps");
        }
        // Compared only when --to was given, since its default of -1 means the end of the music
        // and would fail against any start.
        if (toGiven && out.to <= out.from) {
            return fail("--to must lie after --from");
        }
        // A piece has to be a folder, so the three kinds of single output are ruled out: a video
        // file, standard output and a .y4m stream.
        if (out.slices > 0 && (out.CaptureToVideo() || out.captureTarget == "-" ||
                               EndsWith(out.captureTarget, ".y4m"))) {
            return fail("--slice writes a piece into a folder; join the pieces into a video "
                        "with --join");
        }
        out.mode = sCommandLine::eMode::CAPTURE;
        return 0;
    }
    // A capture has returned above, so the range options and --overwrite have no run left to
    // belong to and are refused instead of silently ignored.
    if (fpsGiven || fromGiven || toGiven) {
        return fail("--fps, --from and --to belong to --capture");
    }
    if (out.overwrite) {
        return fail("--overwrite belongs to --capture");
    }
    if (contactSheet) {
        if (atGiven) {
            return fail("--at belongs to --screenshot");
        }
        out.mode = sCommandLine::eMode::CONTACT_SHEET;
        return 0;
    }
    if (screenshot) {
        // The time has no usable default: `at` starts at -1, which ParseSeconds would never
        // accept.
        if (!atGiven) {
            return fail("--screenshot needs --at");
        }
        out.mode = sCommandLine::eMode::SCREENSHOT;
        return 0;
    }
    if (atGiven) {
        return fail("--at belongs to --screenshot");
    }
    if (!out.execLines.empty()) {
        // --size and --quality passed the general display check, so they are refused here
        // separately, together with --dev.
        if (out.sizeGiven || captureOption || out.development) {
            return fail("--exec takes only console lines");
        }
        out.mode = sCommandLine::eMode::EXEC;
        return 0;
    }
    // Without --no-launcher the dialog supplies the display settings, so values from the line are
    // refused. --mute, --loop and --dev set none of these flags and are accepted either way.
    if (!out.noLauncher && (displayOption || out.sizeGiven || captureOption)) {
        return fail("the display options need --no-launcher");
    }
    out.mode = sCommandLine::eMode::RUN;
    return 0;
}
