// kvt_beattrack: writes a beat file for any soundtrack, for authors who bring their own music.
// The beats come from aubio's tempo tracker; positions are written at 44100 per second
// whatever the file's own rate.

#include "tools/synth/BeatFile.h"
#include "tools/synth/Mp3.h"

#include <aubio/aubio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: kvt_beattrack SOUNDTRACK.mp3 BEATFILE [--skip SECONDS] [--method NAME]\n"
    "       [--fast]\n"
    "  Tracks the beats of SOUNDTRACK.mp3 and writes them to BEATFILE\n"
    "  (first line the count, then one sample position at 44100 per second a\n"
    "  line). --skip leaves out beats before the given time; --method picks\n"
    "  aubio's onset function (default, energy, hfc, complex, phase, specdiff,\n"
    "  kl, mkl, specflux); --fast analyses as if the music ran at half speed,\n"
    "  for fast styles (above about 150 BPM) whose beat the tracker would\n"
    "  otherwise take at two thirds or half the tempo.\n";

// These deleters let the early returns in main release the aubio objects. A unique_ptr does not
// call its deleter for null, so an object that could not be made needs no special case.
struct TempoDeleter {
    void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
};
struct VectorDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};

} // namespace

// Returns 2 for a bad command line and 1 when decoding, tracking or writing fails.
int main(int argc, char** argv) {
    std::vector<std::string> paths;
    double skip = 0.0;
    std::string method = "default";
    bool fast = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, matches none of the option branches and ends up
        // in the bad argument message.
        if (a == "--skip" && i + 1 < argc) {
            char* end = nullptr;
            skip = std::strtod(argv[++i], &end);
            // Text after the number is refused. The negated comparison also catches NaN, which
            // "skip < 0.0" would let through.
            if (*end != '\0' || !(skip >= 0.0)) {
                std::fprintf(stderr, "kvt_beattrack: bad --skip value\n%s", kUsage);
                return 2;
            }
        } else if (a == "--fast") {
            fast = true;
        } else if (a == "--method" && i + 1 < argc) {
            method = argv[++i];
        } else if (!a.empty() && a[0] != '-' && paths.size() < 2) {
            paths.push_back(a);
        } else {
            std::fprintf(stderr, "kvt_beattrack: bad argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    Synth::DecodedAudio audio;
    std::string error;
    if (!Synth::decodeMp3(paths[0], audio, error)) {
        std::fprintf(stderr, "kvt_beattrack: %s\n", error.c_str());
        return 1;
    }
    // Claiming half the rate halves every tempo the tracker sees; positions stay in samples.
    const uint_t rate = static_cast<uint_t>(fast ? audio.rate / 2 : audio.rate);
    const uint_t window = 1024, hop = 512;
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo(
        new_aubio_tempo(method.c_str(), window, hop, rate));
    std::unique_ptr<fvec_t, VectorDeleter> input(new_fvec(hop)), output(new_fvec(1));
    if (!tempo || !input || !output) {
        std::fprintf(stderr, "kvt_beattrack: cannot start the beat tracker\n");
        return 1;
    }
    std::vector<long long> positions;
    const size_t n = audio.left.size();
    // The tracker takes exactly one hop at a time. The last block is filled up with zeros so that
    // the end of the music is analysed as well.
    for (size_t at = 0; at < n; at += hop) {
        for (uint_t i = 0; i < hop; ++i) {
            size_t k = at + i;
            // Both channels are averaged into the one the tracker listens to.
            input->data[i] = k < n ? 0.5f * (audio.left[k] + audio.right[k]) : 0.0f;
        }
        aubio_tempo_do(tempo.get(), input.get(), output.get());
        // Zero means that no beat fell into this hop.
        if (output->data[0] == 0.0f)
            continue;
        // The position counts samples of the file, so it is divided by the true rate even with
        // --fast. Sample 96000 of a 48000 Hz file is 2 seconds and is written as 88200.
        double seconds = static_cast<double>(aubio_tempo_get_last(tempo.get())) / audio.rate;
        long long p = std::llround(seconds * 44100.0);
        // Positions must rise strictly: a beat reported again, or one rounding to the same sample,
        // is dropped.
        if (seconds >= skip && (positions.empty() || p > positions.back()))
            positions.push_back(p);
    }
    std::string text = Synth::formatBeatFile(positions);
    if (!Synth::writeFileAtomically(paths[1], text.data(), text.size(), error)) {
        std::fprintf(stderr, "kvt_beattrack: %s\n", error.c_str());
        return 1;
    }
    // With --fast the tracker's tempo is half the real one, so it is doubled for the message.
    std::printf("%zu beats, tempo %.1f BPM, written to %s\n", positions.size(),
                aubio_tempo_get_bpm(tempo.get()) * (fast ? 2.0 : 1.0), paths[1].c_str());
    aubio_cleanup();
    return 0;
}
