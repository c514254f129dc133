/*
 * Makes test audio together with the times of its beats, compares such times with a tracked grid
 * and writes the audio to files. Sound comes from clicks computed sample by sample, from score
 * text that is put together, parsed and rendered, or from single synthesizer voices placed one by
 * one. Beat times are taken from the same positions that place the sound, in seconds from the
 * first sample. A score the parser refuses ends in a track without samples, so callers must look
 * at the audio before relying on the beats.
 */
#include "TestTracks.h"

#include "tools/synth/Instruments.h"
#include "tools/synth/Mixer.h"
#include "tools/synth/Mp3.h"
#include "tools/synth/Score.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace BeatTrackTest {

namespace {

// Turns seconds into sample positions and back, so it must agree with the 44100 written into each
// track's rate.
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

BeatTrack::Audio silence(double seconds) {
    BeatTrack::Audio audio;
    audio.rate = 44100;
    audio.mono.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return audio;
}

// A short 1.5 kHz ping with a noise edge, like a metronome's.
void addClick(BeatTrack::Audio& audio, double at, unsigned& seed) {
    // Rounded to the nearest sample, so the click lies within half a sample of the beat time
    // stored for it. The loop stops after about 27 ms, or at the buffer's end.
    const auto start = static_cast<size_t>(std::llround(at * kRate));
    for (size_t i = 0; i < 1200 && start + i < audio.mono.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The seed is the caller's, so the noise runs on from click to click instead of repeating,
        // yet is the same in every run. Unsigned overflow wraps and is intended here.
        seed = seed * 1664525u + 1013904223u;
        // With a 32-bit seed the shift leaves 24 bits, 0 to 16777215; dividing by 2^23 and taking
        // 1 off gives noise from -1 up to just under 1.
        const double noise = (seed >> 8) / 8388608.0 - 1.0;
        const double s = 0.6 * std::sin(2.0 * kPi * 1500.0 * t) * std::exp(-t / 0.008) +
                         0.3 * noise * std::exp(-t / 0.002);
        audio.mono[start + i] += static_cast<float>(s);
    }
}

} // namespace

TestTrack clickTrack(double bpm, double seconds, double first) {
    char name[32];
    std::snprintf(name, sizeof name, "clicks %.0f", bpm);
    TestTrack track{name, silence(seconds), {}, bpm};
    unsigned seed = 1;
    // The last 0.1 s stays free, so a click is never cut by the end. At 120 bpm, 10 s and a first
    // beat at 0.5 s, the beats run from 0.5 to 9.5, 19 in all. The tempo has to be above zero for
    // the loop to advance properly.
    for (double t = first; t < seconds - 0.1; t += 60.0 / bpm) {
        addClick(track.audio, t, seed);
        track.beats.push_back(t);
    }
    return track;
}

TestTrack tempoChangeTrack(double from, double to, double seconds) {
    TestTrack track = clickTrack(from, seconds), second = clickTrack(to, seconds, 0.0);
    // Measured in samples before the second half is appended; taken later, it would give the end
    // of the joined audio. The second half's first click is at 0.0, so it falls exactly on the
    // joint.
    const double start = static_cast<double>(track.audio.mono.size()) / kRate;
    for (double t : second.beats)
        track.beats.push_back(start + t);
    track.audio.mono.insert(track.audio.mono.end(), second.audio.mono.begin(),
                            second.audio.mono.end());
    char name[48];
    std::snprintf(name, sizeof name, "clicks %.0f then %.0f", from, to);
    track.name = name;
    // Neither tempo holds for the whole track, so the value taken over from the first half is
    // cleared.
    track.bpm = 0.0;
    return track;
}

TestTrack drumTrack(const std::string& name, double bpm, const std::string& pattern, int bars,
                    double beats, double breakAt, double breakBeats) {
    // The break is added to the drummed beats, not taken out of them: 64 beats with a break of 8
    // after beat 32 give drums on 0-32, pads on 32-40 and drums on 40-72.
    const double total = beats + breakBeats;
    std::string text = "tempo " + std::to_string(bpm) + "\nlength " +
                       std::to_string(total * 60.0 / bpm + 1.0) + "\n";
    text += "pattern drums " + std::to_string(bars) + "\n" + pattern + "\nend\n";
    text += "pattern chords 4\n  pad : A3+E4+G4/32 F3+C4+E4/32\nend\n";
    auto section = [&](const std::string& id, double from, double to, bool drums) {
        text += "section " + id + " " + std::to_string(from) + " " + std::to_string(to) + "\n";
        text += drums ? "  play drums\n" : "  play chords\n";
        text += "end\n";
    };
    if (breakBeats > 0.0) {
        section("a", 0.0, breakAt, true);
        section("b", breakAt, breakAt + breakBeats, false);
        section("c", breakAt + breakBeats, total, true);
    } else {
        section("a", 0.0, total, true);
    }
    Synth::Score score;
    std::string error;
    TestTrack track{name, {}, {}, bpm};
    if (!Synth::parseScore(text, name, score, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return track;
    }
    Synth::RenderOptions options;
    options.threads = 4;
    Synth::MasterReport report;
    Synth::StereoBuffer song = Synth::renderSong(score, options, report);
    track.audio.rate = 44100;
    track.audio.mono.resize(song.size());
    for (size_t i = 0; i < song.size(); ++i)
        track.audio.mono[i] = 0.5f * (song.left[i] + song.right[i]);
    // Beats inside the break are listed too, which lets match() count how many of them were
    // tracked. Positions come from the parsed score, not from a second calculation with the tempo.
    for (int b = 0; b < static_cast<int>(total); ++b)
        track.beats.push_back(static_cast<double>(score.beatToSample(b)) / kRate);
    if (breakBeats > 0.0) {
        // Both ends move 10 ms earlier, so that rounding a beat to a sample cannot push the
        // break's first beat out of the span or pull the first beat after it in.
        track.breakBegin = score.beatToSeconds(breakAt) - 0.01;
        track.breakEnd = score.beatToSeconds(breakAt + breakBeats) - 0.01;
    }
    return track;
}

// Renders a score and takes the mono mix; an empty track when the score is refused.
BeatTrack::Audio renderScore(const std::string& text, const std::string& name,
                             Synth::Score& score) {
    BeatTrack::Audio audio;
    std::string error;
    if (!Synth::parseScore(text, name, score, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return audio;
    }
    Synth::RenderOptions options;
    options.threads = 4;
    Synth::MasterReport report;
    const Synth::StereoBuffer song = Synth::renderSong(score, options, report);
    audio.rate = 44100;
    audio.mono.resize(song.size());
    for (size_t i = 0; i < song.size(); ++i)
        audio.mono[i] = 0.5f * (song.left[i] + song.right[i]);
    return audio;
}

TestTrack bandTrack(const Band& band) {
    const double total = band.introBeats + band.beats;
    std::string text = "tempo " + std::to_string(band.bpm) + "\nlength " +
                       std::to_string(total * 60.0 / band.bpm + 1.0) + "\n" + band.settings + "\n";
    const std::string bars = " " + std::to_string(band.bars) + "\n";
    text += "pattern drums" + bars + band.drums + "\nend\n";
    text += "pattern bass" + bars + band.bass + "\nend\n";
    text += "pattern chords 4\n  pad : A3+E4+G4/32 F3+C4+E4/32\nend\n";
    if (band.introBeats > 0.0)
        text += "section intro 0 " + std::to_string(band.introBeats) + "\n  play chords\nend\n";
    text += "section band " + std::to_string(band.introBeats) + " " + std::to_string(total) +
            "\n  play drums\n  play bass\n  play chords\nend\n";
    Synth::Score score;
    // Rendering also fills the score, which the beat times below are read from, so this must come
    // first.
    TestTrack track{band.name, renderScore(text, band.name, score), {}, band.bpm};
    if (track.audio.mono.empty())
        return track;
    for (int b = 0; b < static_cast<int>(total); ++b)
        track.beats.push_back(static_cast<double>(score.beatToSample(b)) / kRate);
    if (band.introBeats > 0.0) {
        // The intro has no drums and is reported as a break from the very start; its beats still
        // count as true beats.
        track.breakBegin = 0.0;
        track.breakEnd = score.beatToSeconds(band.introBeats) - 0.01;
    }
    return track;
}

TestTrack bandSequence(const std::vector<Band>& bands) {
    TestTrack track{"", {}, {}, bands.empty() ? 0.0 : bands.front().bpm};
    track.audio.rate = 44100;
    // The loop must go by reference: the last band is recognised by its address, so an equal band
    // earlier in the list is not mistaken for it.
    for (const Band& band : bands) {
        const TestTrack next = bandTrack(band);
        if (next.audio.mono.empty())
            return {};
        const double start = static_cast<double>(track.audio.mono.size()) / kRate;
        // Must be tested before this band's tempo is added. The first band marks no change, so
        // three bands give three tempos and two changes.
        if (!track.tempos.empty())
            track.changes.push_back(start);
        track.tempos.push_back(band.bpm);
        track.name += (track.name.empty() ? "" : " then ") + band.name;
        for (double t : next.beats)
            track.beats.push_back(start + t);
        // The last band rings out; the others stop on their last beat.
        const size_t keep =
            &band == &bands.back()
                ? next.audio.mono.size()
                : static_cast<size_t>(std::llround(band.beats * 60.0 / band.bpm * kRate));
        track.audio.mono.insert(track.audio.mono.end(), next.audio.mono.begin(),
                                next.audio.mono.begin() + static_cast<long>(keep));
    }
    return track;
}

TestTrack driftTrack(double from, double to, double seconds) {
    char name[48];
    std::snprintf(name, sizeof name, "drift %.0f-%.0f", from, to);
    // The extra second gives voices that start near the end room to sound.
    TestTrack track{name, silence(seconds + 1.0), {}, 0.0};
    Synth::Score score;
    score.tempo = from;
    const Synth::ParamCurve cutoff(score, "hat", "cutoff", 20000.0),
        resonance(score, "hat", "resonance", 0.7);
    std::vector<float> left(track.audio.mono.size()), right(left.size());
    std::vector<Synth::Note> notes;
    // Every voice is rendered into the same left and right buffers at its own start sample, and
    // all share one pair of filter curves.
    auto voice = [&](const std::string& instrument, double at, double velocity, uint64_t seed) {
        Synth::Note note;
        note.velocity = velocity;
        Synth::VoiceContext c;
        c.score = &score;
        c.note = &note;
        c.startSample = std::llround(at * kRate);
        c.seed = seed;
        c.cutoff = &cutoff;
        c.resonance = &resonance;
        c.left = left.data();
        c.right = right.data();
        c.size = static_cast<long long>(left.size());
        Synth::renderVoice(instrument, c);
    };
    // The tempo moves linearly with the beat count.
    double t = 0.25;
    // Mean tempo times minutes: 60 s from 100 to 140 bpm gives 120 beats. Slow beats last longer,
    // so those would need about 60.6 s, and the time bound in the loop ends it before all are
    // placed, a little short of the final tempo.
    const int count = static_cast<int>(seconds * (from + to) / 120.0);
    for (int b = 0; b < count && t < seconds; ++b) {
        const double bpm = from + (to - from) * b / std::max(1, count - 1);
        const double beat = 60.0 / bpm;
        track.beats.push_back(t);
        // Beats take odd seeds and hats even ones, so no two voices share a seed.
        voice(b % 2 == 0 ? "kick" : "snare", t, 0.9, 2 * b + 1);
        // The hat sounds halfway to the next beat and is not listed as a beat.
        voice("hat", t + 0.5 * beat, 0.5, 2 * b + 2);
        t += beat;
    }
    // Intervals over time, one fewer than the beats: 121 beats spanning 60 s are 120 bpm. It takes
    // at least two beats.
    track.bpm = 60.0 * static_cast<double>(track.beats.size() - 1) /
                (track.beats.back() - track.beats.front());
    for (size_t i = 0; i < left.size(); ++i)
        track.audio.mono[i] = 0.4f * (left[i] + right[i]);
    return track;
}

Match match(const std::vector<double>& truth, const std::vector<double>& tracked, double tolerance,
            double breakBegin, double breakEnd) {
    Match m;
    if (truth.empty())
        return m;
    // Distance to the closest entry, looking at the neighbours on either side of t. The list must
    // be in ascending order; an empty one gives 1e9, which is beyond any sensible tolerance.
    auto nearest = [](const std::vector<double>& list, double t) {
        auto it = std::lower_bound(list.begin(), list.end(), t);
        double d = 1e9;
        if (it != list.end())
            d = std::min(d, *it - t);
        if (it != list.begin())
            d = std::min(d, t - *(it - 1));
        return d;
    };
    size_t matched = 0, extra = 0;
    for (double t : truth) {
        // Beats are not paired off: tracked beats at 0.99 and 1.01 around a true beat at 1.00 give
        // one match and no extra at 20 ms.
        const bool hit = nearest(tracked, t) <= tolerance;
        matched += hit;
        if (t >= breakBegin && t < breakEnd) {
            ++m.beatsInBreak;
            m.matchedInBreak += hit;
        }
    }
    for (double t : tracked)
        extra += nearest(truth, t) > tolerance;
    m.matched = static_cast<double>(matched) / static_cast<double>(truth.size());
    // Divided by the true beats, not the tracked ones, so it can pass 1. Tracking at double tempo
    // gives about 1 while every true beat is still matched.
    m.extra = static_cast<double>(extra) / static_cast<double>(truth.size());
    return m;
}

bool writeTrack(const BeatTrack::Audio& audio, const std::string& path, const std::string& kind,
                std::string& error) {
    if (kind == "mp3") {
        std::vector<unsigned char> mp3;
        if (!Synth::encodeMp3(audio.mono.data(), audio.mono.data(), audio.mono.size(), 192, mp3,
                              error))
            return false;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(mp3.data()), static_cast<long>(mp3.size()));
        return out.good();
    }
    SF_INFO info = {};
    info.samplerate = static_cast<int>(audio.rate);
    info.channels = 2;
    // Any kind other than the ones named before it becomes Ogg Vorbis.
    info.format = kind == "wav"    ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                  : kind == "flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                   : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // There is no handle to ask after a failed open, so the library's general error is read
        // with a null one.
        error = sf_strerror(nullptr);
        return false;
    }
    std::vector<float> stereo(audio.mono.size() * 2);
    for (size_t i = 0; i < audio.mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = audio.mono[i];
    const sf_count_t frames = static_cast<sf_count_t>(audio.mono.size());
    // Counted in frames, not floats: one second is 44100 frames, though the interleaved buffer
    // holds 88200 values.
    const bool ok = sf_writef_float(file, stereo.data(), frames) == frames;
    sf_close(file);
    return ok;
}

} // namespace BeatTrackTest
