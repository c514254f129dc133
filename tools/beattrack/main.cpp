// kvt_beattrack: writes a beat file for any soundtrack, for authors who bring their own music.

#include "tools/ToolCommandLine.h"
#include "tools/beattrack/AudioDecoder.h"
#include "tools/beattrack/BeatFileWriter.h"
#include "tools/beattrack/BeatPlot.h"
#include "tools/beattrack/BeatTracker.h"
#include "tools/beattrack/CommandLine.h"

#include <aubio/aubio.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace BeatTrack;

namespace {

// Returns 1 so that callers can write "return fail(...)"; run passes it on to main as the exit
// status.
int fail(const std::string& message) {
    std::fprintf(stderr, "kvt_beattrack: %s\n", message.c_str());
    return 1;
}

// Two names of one file (the music given again as the beat file).
bool sameFile(const std::string& a, const std::string& b) {
    char ra[PATH_MAX], rb[PATH_MAX];
    // realpath resolves links and relative parts, so "./a.ogg" and "a.ogg" compare equal. It fails
    // for a path that does not exist, which makes a target still to be created differ from the
    // music.
    return realpath(a.c_str(), ra) && realpath(b.c_str(), rb) && std::string(ra) == rb;
}

// Nothing is analysed when a file could not be written afterwards anyway.
bool checkTargets(const CommandLine& args, std::string& error) {
    for (const std::string* target : {&args.beatFile, &args.plotFile}) {
        if (target->empty())
            continue;
        // Tested apart from args.force, which goes only to canWrite: forcing an overwrite never
        // extends to the music itself.
        if (sameFile(args.music, *target)) {
            error = "will not write over the music " + args.music;
            return false;
        }
        if (!BeatFileWriter::canWrite(*target, args.force, error))
            return false;
    }
    return true;
}

int run(const CommandLine& args) {
    std::string error;
    if (!checkTargets(args, error))
        return fail(error);
    Audio audio;
    if (!AudioDecoder::decode(args.music, audio, error))
        return fail(error);
    BeatTracker tracker;
    const bool tracked = tracker.track(audio, args.options, error);
    // Comes before the test of tracked so that a failed analysis also releases aubio's global
    // memory.
    aubio_cleanup();
    if (!tracked)
        return fail(error);
    std::printf("%s: %.1f s at %ld Hz, %zu onsets\n%s", args.music.c_str(), audio.seconds(),
                audio.rate, tracker.onsets().onsets().size(), tracker.report().c_str());
    if (!args.plotFile.empty()) {
        std::string png;
        char title[256];
        // snprintf cuts the title at 255 characters. The path comes first, so a very long one
        // pushes out the tempo and confidence rather than overrunning the buffer.
        std::snprintf(title, sizeof title, "%s  tempo %.1f BPM  confidence %.2f",
                      args.music.c_str(), tracker.grid().tempo(), tracker.estimate().confidence);
        // The image is rendered in memory and writeFile runs only if that succeeded. The plot
        // comes before the test for beats, so a track without any still gets its plot to look at.
        if (!BeatPlot::render(tracker.onsets(), tracker.grid().beats(), title, png, error) ||
            !BeatFileWriter::writeFile(args.plotFile, png, args.force, error))
            return fail(error);
        std::printf("plot written to %s\n", args.plotFile.c_str());
    }
    // An empty beat file would silence the demo's pulses, perhaps over a good file.
    if (tracker.grid().beats().empty())
        return fail("no beats in " + args.music + "; " + args.beatFile + " not written");
    if (!BeatFileWriter::write(args.beatFile, tracker.beatSeconds(), args.force, error))
        return fail(error);
    std::printf("written to %s\n", args.beatFile.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Zero or more is the exit status of a question already answered; a negative value means the
    // arguments still have to be parsed.
    if (const int answered =
            ToolCommandLine::AnswerHelpOrVersion("kvt_beattrack", CommandLine::usage(), argc, argv);
        answered >= 0) {
        return answered;
    }
    CommandLine args;
    switch (args.parse(std::vector<std::string>(argv + 1, argv + argc))) {
        case CommandLine::Result::Help:
            std::printf("%s", CommandLine::usage());
            return 0;
        case CommandLine::Result::Bad:
            return ToolCommandLine::BadArguments("kvt_beattrack", args.error());
        case CommandLine::Result::Run:
            break;
    }
    return run(args);
}
