// kvt_synth: renders the soundtrack from its score, encodes it, and writes the beat file,
// a spectrogram and a report of the mix.

#include "tools/ToolCommandLine.h"
#include "tools/synth/Analysis.h"
#include "tools/synth/BeatFile.h"
#include "tools/synth/Mixer.h"
#include "tools/synth/Mp3.h"
#include "tools/synth/Score.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const char* const kTool = "kvt_synth";
const char* const kUsage =
    "usage: kvt_synth SCORE [--mp3 FILE] [--beats FILE] [--spectrogram PNG] [--report FILE]\n"
    "                       [--threads N] [--bitrate KBPS] [--from BEAT] [--to BEAT] [--hash]\n"
    "  Renders the soundtrack from its SCORE (format: media/music/README.md).\n"
    "  --mp3 FILE          the rendered music, MP3\n"
    "  --beats FILE        the demo's beat file\n"
    "  --spectrogram PNG   a spectrogram with the sections and the music level marked\n"
    "  --report FILE       per-section loudness and level distribution\n"
    "  --threads N         render on N threads (1 to 64, default 4)\n"
    "  --bitrate KBPS      192, 224, 256 (the default) or 320\n"
    "  --from BEAT, --to BEAT  render an excerpt\n"
    "  --hash              print a hash of the samples\n"
    "  --help              this text\n"
    "  --version           the tool's version\n";

// Empty file names mean that output is skipped, and only the score is mandatory. The beats start
// at -1 to mean "not given", because 0 is a valid --from.
struct Options {
    std::string score, mp3, beats, spectrogram, report;
    int threads = 4, bitrate = 256;
    double fromBeat = -1.0, toBeat = -1.0;
    bool hash = false;
};

// Each condition matches the option's name, then consumes and checks its value, so several
// branches have nothing left to do. A failed check drops through the chain to the last branch:
// "--threads 65" reads 65, fails the range, matches no other name, starts with a dash and is
// refused. The message still names the option, since `a` is not overwritten by the value.
bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        // The whole text has to be numeric: "12x" leaves `end` on the x and fails. Empty text
        // needs its own test, because `end` then already points at the terminator.
        auto number = [&](double& out) {
            std::string text;
            if (!value(text))
                return false;
            char* end = nullptr;
            out = std::strtod(text.c_str(), &end);
            return *end == '\0' && !text.empty();
        };
        double n = 0.0;
        if (a == "--mp3" && value(o.mp3)) {
        } else if (a == "--beats" && value(o.beats)) {
        } else if (a == "--spectrogram" && value(o.spectrogram)) {
        } else if (a == "--report" && value(o.report)) {
        } else if (a == "--threads" && number(n) && n >= 1 && n <= 64) {
            // The cast drops a fraction, so 2.7 gives 2 threads.
            o.threads = static_cast<int>(n);
        } else if (a == "--bitrate" && number(n) &&
                   (n == 192 || n == 224 || n == 256 || n == 320)) {
            o.bitrate = static_cast<int>(n);
        } else if (a == "--from" && number(o.fromBeat) && o.fromBeat >= 0) {
        } else if (a == "--to" && number(o.toBeat) && o.toBeat > 0) {
        } else if (a == "--hash") {
            o.hash = true;
        } else if (o.score.empty() && !a.empty() && a[0] != '-') {
            // The first argument without a dash becomes the score; a second one finds it set and
            // is refused.
            o.score = a;
        } else {
            ToolCommandLine::BadArguments(kTool, "bad argument \"" + a + "\"");
            return false;
        }
    }
    if (o.score.empty()) {
        ToolCommandLine::BadArguments(kTool, "give the score to render");
        return false;
    }
    return true;
}

// The steady clock keeps durations right when the system time is changed during a render.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Returns the exit status, so main can write `return fail(...)`. Status 1 marks a failed run, 2
// bad arguments.
int fail(const std::string& message) {
    std::fprintf(stderr, "kvt_synth: %s\n", message.c_str());
    return 1;
}

} // namespace

// Parses the score and renders it to one buffer, which the analysis thread and the encoder then
// both read. The outputs are written in turn, and the first failure ends the run, leaving files
// already written in place.
int main(int argc, char** argv) {
    // A negative answer means neither help nor version was asked for and the run goes on.
    if (const int answered = ToolCommandLine::AnswerHelpOrVersion(kTool, kUsage, argc, argv);
        answered >= 0)
        return answered;
    Options o;
    if (!parseArgs(argc, argv, o))
        return 2;
    auto t0 = std::chrono::steady_clock::now();
    std::ifstream file(o.score, std::ios::binary);
    if (!file)
        return fail("cannot read the score " + o.score);
    std::stringstream text;
    text << file.rdbuf();
    Synth::Score score;
    std::string error;
    if (!Synth::parseScore(text.str(), o.score, score, error))
        return fail(error);

    Synth::RenderOptions render;
    render.threads = o.threads;
    // At a tempo of 183, beat 61 lies at 61 * 60 / 183 = 20 s, which is sample 882000.
    if (o.fromBeat >= 0.0)
        render.firstSample = score.beatToSample(o.fromBeat);
    if (o.toBeat > 0.0)
        render.endSample = score.beatToSample(o.toBeat);
    // Compared after rounding to samples, so two different beats that land on the same sample are
    // refused too: the excerpt would be empty.
    if (render.endSample >= 0 && render.endSample <= render.firstSample)
        return fail("--to must lie after --from");
    if (render.firstSample >= std::llround(score.lengthSeconds * 44100.0))
        return fail("--from lies past the end of the song");
    Synth::MasterReport master;
    Synth::StereoBuffer song = Synth::renderSong(score, render, master);
    std::printf("rendered %.3f s in %.2f s: %.2f LUFS integrated, sample peak %.2f dBFS, bus "
                "gain %.1f dB\n",
                song.size() / 44100.0, since(t0), master.loudnessLufs, master.peakDb,
                master.busGainDb);
    std::printf("  tracks %.2f s, effects %.2f s, mastering %.2f s\n", master.tracksSeconds,
                master.effectsSeconds, master.masteringSeconds);
    std::printf("  instruments (RMS while sounding, before the compressor and limiter):\n");
    for (size_t i = 0; i < Synth::instrumentNames().size(); ++i)
        std::printf("    %-7s %6.1f dB over %5.1f s\n", Synth::instrumentNames()[i].c_str(),
                    master.trackRmsDb[i], master.trackSeconds[i]);
    if (o.hash)
        std::printf("pcm hash %016" PRIx64 "\n", Synth::hashSamples(song));

    // The report and the spectrogram are made while the encoder runs.
    std::string table, spectrogramError;
    bool spectrogramOk = true;
    // The lambda writes table, spectrogramOk and spectrogramError by reference, so nothing else
    // may touch them before the join; the encoder reports through `error` instead. The early
    // returns below rely on jthread joining in its destructor, where a plain std::thread would
    // terminate the program. It is declared after everything it captures, so it is joined before
    // those are destroyed.
    std::jthread analysis([&] {
        table = Synth::sectionReport(score, song.left.data(), song.right.data(), song.size(),
                                     song.first);
        if (!o.spectrogram.empty())
            spectrogramOk =
                Synth::writeSpectrogram(o.spectrogram, score, song.left.data(), song.right.data(),
                                        song.size(), spectrogramError, song.first);
    });
    if (!o.mp3.empty()) {
        auto t1 = std::chrono::steady_clock::now();
        std::vector<unsigned char> mp3;
        if (!Synth::encodeMp3(song.left.data(), song.right.data(), song.size(), o.bitrate, mp3,
                              error) ||
            !Synth::writeFileAtomically(o.mp3, mp3.data(), mp3.size(), error))
            return fail(error);
        // Reads the finished file back, so the loudness and peak printed are those of the encoded
        // music, not of the render.
        Synth::DecodedAudio decoded;
        if (!Synth::decodeMp3(o.mp3, decoded, error))
            return fail(error);
        std::printf(
            "encoded %s at %d kbit/s in %.2f s: decodes to %zu samples (rendered %zu), "
            "%.2f LUFS, peak %.2f dBFS\n",
            o.mp3.c_str(), o.bitrate, since(t1), decoded.left.size(), song.size(),
            Synth::integratedLoudness(decoded.left.data(), decoded.right.data(),
                                      decoded.left.size(), 44100.0),
            Synth::samplePeakDb(decoded.left.data(), decoded.right.data(), decoded.left.size()));
        // MP3 stores whole frames, so the encoder's padding has to be trimmed on decoding for the
        // lengths to match. Extra samples at the start would shift the music against the beat
        // file.
        if (decoded.left.size() != song.size())
            return fail("the MP3 does not decode gaplessly to the rendered length");
    }
    if (!o.beats.empty()) {
        // The positions come from the score alone, so --from and --to do not change the beat file.
        std::string beats = Synth::formatBeatFile(Synth::kickSamplePositions(score));
        if (!Synth::writeFileAtomically(o.beats, beats.data(), beats.size(), error))
            return fail(error);
    }
    // From here on the thread's results may be read. A spectrogram error therefore shows up only
    // after the MP3 and the beat file are written.
    analysis.join();
    if (!spectrogramOk)
        return fail(spectrogramError);
    std::printf("%s", table.c_str());
    if (!o.report.empty()) {
        char head[256];
        std::snprintf(head, sizeof head, "%.2f LUFS integrated, sample peak %.2f dBFS\n",
                      master.loudnessLufs, master.peakDb);
        // The report is the loudness line followed by the same table that was just printed.
        std::string all = head + table;
        if (!Synth::writeFileAtomically(o.report, all.data(), all.size(), error))
            return fail(error);
    }
    std::printf("done in %.2f s\n", since(t0));
    return 0;
}
