/*
 * Turns a score into one finished stereo master. Worker threads render the notes of one track part
 * at a time and apply the track's gain, width, pan and duck; the calling thread then adds the
 * parts in list order to a dry bus and two send buses. The echo runs before the reverb because it
 * feeds it, and the sum is then filtered, normalised, compressed and limited until the loudness
 * target is met. Buffers carry the absolute sample they start at, so curves, kicks and the fade
 * line up in a partial render too.
 */
#include "tools/synth/Mixer.h"

#include "tools/synth/Analysis.h"
#include "tools/synth/Dsp.h"
#include "tools/synth/Instruments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <xmmintrin.h>

namespace Synth {

namespace {

// Automation curves are read once in this many samples, counted from the start of the buffer, and
// the value is held in between. A smaller number follows curves more closely but costs more
// lookups.
constexpr long long kControlBlock = 32;

// Reverb and delay tails decay into denormals, which are slow and add nothing audible. The
// caller's mode comes back when the render is done.
void flushDenormals() {
    // Sets flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control register. The
    // register belongs to one thread, so setting it in the caller is not enough for the workers.
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

class DenormalGuard {
public:
    // The initialiser reads the old mode before the body changes it; the other way round the
    // destructor would restore the flushing mode. The guard has to be destroyed on the thread that
    // created it.
    DenormalGuard() : m_saved(_mm_getcsr()) { flushDenormals(); }
    ~DenormalGuard() { _mm_setcsr(m_saved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned m_saved;
};

// Each user builds its own set, so threads share no curves: note rendering takes cutoff and
// resonance, finishTrack takes gain, width, pan and duck, and the final mix takes the two sends.
struct TrackCurves {
    ParamCurve gain, reverb, delay, duck, pan, width, cutoff, resonance;
    TrackCurves(const Score& score, const std::string& name) {
        const InstrumentDefaults& d = instrumentDefaults(name);
        gain = ParamCurve(score, name, "gain", d.gain);
        reverb = ParamCurve(score, name, "reverb", d.reverb);
        delay = ParamCurve(score, name, "delay", d.delay);
        duck = ParamCurve(score, name, "duck", d.duck);
        pan = ParamCurve(score, name, "pan", d.pan);
        width = ParamCurve(score, name, "width", d.width);
        cutoff = ParamCurve(score, name, "cutoff", d.cutoff);
        resonance = ParamCurve(score, name, "resonance", d.resonance);
    }
};

double beatOfSample(const Score& score, long long sample) {
    return score.secondsToBeat(sample / kSampleRate);
}

// Gain of the side-chain duck at an absolute sample: a dip of 2 ms before each kick that
// recovers over about 90 ms, so the bass makes room for the kick's body.
class Ducker {
public:
    // Keeps a reference, so the kick list must outlive the ducker. The list has to be in ascending
    // order for the forward scan to work.
    explicit Ducker(const std::vector<long long>& kicks) : m_kicks(kicks) {}
    // Must be called with samples that never go backwards, since m_next only advances. Gaps are
    // fine: the first call of a render that starts mid-song skips past the earlier kicks and still
    // finds the tail of the last one.
    double envelope(long long s) {
        while (m_next < m_kicks.size() && m_kicks[m_next] <= s)
            ++m_next;
        double e = 0.0;
        // The value is 1 on the kick itself and about 0.37 after 90 ms.
        if (m_next > 0)
            e = std::exp(-static_cast<double>(s - m_kicks[m_next - 1]) / (0.09 * kSampleRate));
        if (m_next < m_kicks.size()) {
            // The dip before a kick is a straight ramp: 44 samples ahead gives 1 - 44/88 = 0.5.
            // Taking the larger of ramp and tail keeps a close following kick from lifting the
            // gain just before it lands.
            long long ahead = m_kicks[m_next] - s;
            if (ahead < 88)
                e = std::fmax(e, 1.0 - ahead / 88.0);
        }
        return e;
    }

private:
    const std::vector<long long>& m_kicks;
    size_t m_next = 0;
};

// Renders every `parts`-th note of a track, starting with note `part`: the busiest tracks are
// split so that their notes render on several threads.
StereoBuffer renderNotes(const Score& score, const std::string& name, size_t index, long long first,
                         long long end, size_t part, size_t parts) {
    // Runs on a worker thread, which needs the mode set for itself; it stays set for finishTrack,
    // which follows on the same thread.
    flushDenormals();
    StereoBuffer out;
    out.first = first;
    out.resize(static_cast<size_t>(end - first));
    TrackCurves curves(score, name);
    // Each part arranges the whole track and picks its own notes, so the parts fit together only
    // if arrange gives the same list every time. With 4 parts, part 1 takes notes 1, 5, 9 and so
    // on.
    std::vector<Note> notes = arrange(score, name);
    for (size_t k = part; k < notes.size(); k += parts) {
        long long start = score.beatToSample(notes[k].beat);
        // Notes that start before the range are kept while their tail reaches into it, so a
        // partial render does not lose sounds already ringing at its start.
        if (start >= end || start + voiceTailSamples(name, score, notes[k]) <= first)
            continue;
        // Melodic instruments hit from a grid row or a "hit" without a note play A3.
        if (notes[k].midi < 0)
            notes[k].midi = 57;
        VoiceContext c;
        c.score = &score;
        c.note = &notes[k];
        c.startSample = start;
        // The seed depends on the track's place in the instrument list and the note's place in the
        // full arrangement, not on part, thread or range. A note therefore gets the same seed
        // however the work is split, while reordering the instrument list changes it.
        c.seed = 0x9E3779B97F4A7C15ull * (index + 1) + 0xBF58476D1CE4E5B9ull * (k + 1);
        c.cutoff = &curves.cutoff;
        c.resonance = &curves.resonance;
        c.left = out.left.data();
        c.right = out.right.data();
        c.first = first;
        c.size = static_cast<long long>(out.size());
        renderVoice(name, c);
    }
    return out;
}

// Track gain, width, pan and side-chain at control rate.
void finishTrack(const Score& score, const std::string& name, const std::vector<long long>& kicks,
                 StereoBuffer& out) {
    TrackCurves curves(score, name);
    const long long first = out.first;
    Ducker ducker(kicks);
    double gl = 1.0, gr = 1.0, width = 1.0, duck = 0.0, gain = 1.0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Curves and kicks are looked up by absolute position, not by the index in the buffer.
        long long s = first + static_cast<long long>(i);
        if (i % kControlBlock == 0) {
            double beat = beatOfSample(score, s);
            gain = curves.gain.at(beat);
            width = curves.width.at(beat);
            duck = curves.duck.at(beat);
            panGains(curves.pan.at(beat), gl, gr);
        }
        // The curve value is the depth of the duck: 0.5 halves the gain on the kick, and 0 skips
        // the envelope altogether.
        double g = gain * (duck > 0.0 ? 1.0 - duck * ducker.envelope(s) : 1.0);
        double l = out.left[i], r = out.right[i];
        // Width scales only the difference between the channels. With left 1 and right 0, mid and
        // side are both 0.5: width 1 gives back 1 and 0, width 0 gives 0.5 on both sides.
        double mid = 0.5 * (l + r), side = 0.5 * (l - r) * width;
        out.left[i] = static_cast<float>((mid + side) * gl * g);
        out.right[i] = static_cast<float>((mid - side) * gr * g);
    }
}

// The result is used as a loop step and as a divisor, so it must be at least 1. A different split
// adds the notes in another order, which can change the rounding of the sum.
size_t partsOf(const std::string& name) {
    return name == "pad" ? 4 : name == "lead" || name == "snare" ? 2 : 1;
}

// Stereo reverb after the well-known Schroeder/Moorer layout with damped combs.
class Reverb {
public:
    Reverb() {
        static const int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int kAllpass[4] = {556, 441, 341, 225};
        for (int ch = 0; ch < 2; ++ch) {
            // The right channel's delay lines are 23 samples longer, so the two sides ring
            // differently although both get the same mono input.
            int spread = ch == 0 ? 0 : 23;
            for (int i = 0; i < 8; ++i)
                m_comb[ch][i].assign(kComb[i] + spread, 0.0f);
            for (int i = 0; i < 4; ++i)
                m_allpass[ch][i].assign(kAllpass[i] + spread, 0.0f);
        }
        m_highPass.highPass(220.0, 0.7);
    }
    // Replaces the buffer with the wet signal alone; the caller adds it to the dry bus. Input is
    // read before the output is written at each sample, so working in place is fine.
    void process(StereoBuffer& io) {
        const double feedback = 0.88, damp = 0.3;
        const size_t predelay = static_cast<size_t>(0.022 * kSampleRate);
        std::vector<float> delayLine(predelay, 0.0f);
        size_t dp = 0;
        for (size_t n = 0; n < io.size(); ++n) {
            double in = m_highPass.tick(0.5 * (io.left[n] + io.right[n]));
            // Reading the slot before overwriting it makes the delay exactly the length of the
            // line, 22 ms.
            double x = delayLine[dp] * 0.06;
            delayLine[dp] = static_cast<float>(in);
            dp = (dp + 1) % predelay;
            double outCh[2];
            for (int ch = 0; ch < 2; ++ch) {
                double sum = 0.0;
                for (int i = 0; i < 8; ++i) {
                    std::vector<float>& b = m_comb[ch][i];
                    size_t& p = m_combPos[ch][i];
                    double y = b[p];
                    // A one-pole low-pass inside the loop. Its weights add up to 1, so low
                    // frequencies lose only the feedback factor on each pass (0.88, about 0.28
                    // after ten), while high ones fade faster.
                    m_store[ch][i] = y * (1.0 - damp) + m_store[ch][i] * damp;
                    b[p] = static_cast<float>(x + m_store[ch][i] * feedback);
                    p = p + 1 == b.size() ? 0 : p + 1;
                    sum += y;
                }
                // The summed combs pass through these four stages in series, which thicken the
                // echoes. A single 1 entering a stage comes out as -1 at once, then 1 after one
                // buffer length and 0.5 after two.
                for (int i = 0; i < 4; ++i) {
                    std::vector<float>& b = m_allpass[ch][i];
                    size_t& p = m_allpassPos[ch][i];
                    double buffered = b[p];
                    b[p] = static_cast<float>(sum + buffered * 0.5);
                    sum = buffered - sum;
                    p = p + 1 == b.size() ? 0 : p + 1;
                }
                outCh[ch] = sum;
            }
            io.left[n] = static_cast<float>(outCh[0]);
            io.right[n] = static_cast<float>(outCh[1]);
        }
    }

private:
    std::vector<float> m_comb[2][8], m_allpass[2][4];
    size_t m_combPos[2][8] = {}, m_allpassPos[2][4] = {};
    double m_store[2][8] = {};
    Biquad m_highPass;
};

// Ping-pong echo: the first repeat on the left, then alternating, darker each time.
void pingPong(const Score& score, StereoBuffer& io) {
    // The echo time is the time of beat 0.75 counted from the start of the score, and it stays
    // fixed for the whole render. At 120 beats per minute it is 0.375 s.
    const size_t length =
        static_cast<size_t>(std::llround(score.beatToSeconds(0.75) * kSampleRate));
    std::vector<float> dl(length, 0.0f), dr(length, 0.0f);
    Biquad hp, lpl, lpr;
    hp.highPass(280.0, 0.7);
    lpl.lowPass(4500.0, 0.7);
    lpr.lowPass(4500.0, 0.7);
    const double feedback = 0.45;
    size_t p = 0;
    for (size_t n = 0; n < io.size(); ++n) {
        double in = hp.tick(0.5 * (io.left[n] + io.right[n]));
        double ol = dl[p], or_ = dr[p];
        // Only the left line takes the input, and each line feeds the other. Filters aside, an
        // impulse of 1 comes out left at 1, then right at 0.45, then left at 0.2025, each one echo
        // length later. Both outputs must be read before either line is written.
        dl[p] = static_cast<float>(in + feedback * lpr.tick(or_));
        dr[p] = static_cast<float>(feedback * lpl.tick(ol));
        p = p + 1 == length ? 0 : p + 1;
        io.left[n] = static_cast<float>(ol);
        io.right[n] = static_cast<float>(or_);
    }
}

// Stereo-linked bus compressor with a soft knee, working on the peak envelope in dB.
void compress(StereoBuffer& io, double thresholdDb, double ratio, double kneeDb) {
    const double attack = std::exp(-1.0 / (0.006 * kSampleRate));
    const double release = std::exp(-1.0 / (0.16 * kSampleRate));
    double envelope = -120.0;
    for (size_t n = 0; n < io.size(); ++n) {
        // One gain from the louder channel drives both sides, so a peak on one side does not shift
        // the stereo image.
        double peak = std::fmax(std::fabs(io.left[n]), std::fabs(io.right[n]));
        double db = gainToDb(peak);
        // A rising level uses the 6 ms attack, a falling one the 160 ms release.
        double c = db > envelope ? attack : release;
        envelope = db + c * (envelope - db);
        double over = envelope - thresholdDb;
        double reduction = 0.0;
        // Above the knee the excess is cut by 1 - 1/ratio; inside it a parabola joins both ends
        // without a step. With ratio 2.2 and a 6 dB knee, an excess of 0 gives 0.41 dB of
        // reduction, and at 3 dB both formulas give 1.64 dB. A knee of 0 never reaches the
        // division.
        if (over > kneeDb / 2.0)
            reduction = over * (1.0 - 1.0 / ratio);
        else if (over > -kneeDb / 2.0)
            reduction = (1.0 - 1.0 / ratio) * (over + kneeDb / 2.0) * (over + kneeDb / 2.0) /
                        (2.0 * kneeDb);
        double g = dbToGain(-reduction);
        io.left[n] = static_cast<float>(io.left[n] * g);
        io.right[n] = static_cast<float>(io.right[n] * g);
    }
}

// Look-ahead peak limiter. The gain at each sample is the mean over the look-ahead of the
// minimum required gain over the look-ahead after it, so it never lets a sample past the
// ceiling, and it releases smoothly afterwards.
void limit(const float* inL, const float* inR, size_t n, double gain, double ceiling,
           StereoBuffer& out) {
    const size_t look = 88;
    const double release = std::exp(-1.0 / (0.06 * kSampleRate));
    std::vector<float> required(n);
    for (size_t i = 0; i < n; ++i) {
        double peak = std::fmax(std::fabs(inL[i]), std::fabs(inR[i])) * gain;
        // Silence takes the 1.0 branch, so there is no division by a zero peak.
        required[i] = static_cast<float>(peak > ceiling ? ceiling / peak : 1.0);
    }
    std::vector<float> forwardMin(n);
    std::deque<size_t> window; // indices with ascending required gain
    // Walks backwards so that the window holds samples i to i + 87. Entries that are later and no
    // smaller can never be the minimum again and are dropped; the front is then the minimum, and
    // each index enters and leaves at most once, which keeps the pass linear in n.
    for (size_t i = n; i-- > 0;) {
        while (!window.empty() && required[window.back()] >= required[i])
            window.pop_back();
        window.push_back(i);
        while (window.front() >= i + look)
            window.pop_front();
        forwardMin[i] = required[window.front()];
    }
    out.resize(n);
    double sum = 0.0, smoothed = 1.0;
    for (size_t i = 0; i < n; ++i) {
        // For a lone peak that needs gain 0.5, the mean slides from 1 to 0.5 over the 88 samples
        // that end on the peak, so the gain is already down when it arrives. The output is not
        // delayed against the input.
        sum += forwardMin[i];
        if (i >= look)
            sum -= forwardMin[i - look];
        // Every minimum in the average covers sample i, so the average cannot exceed the
        // gain sample i needs, also while fewer than `look` values have been summed.
        double average = sum / static_cast<double>(std::min(i + 1, look));
        // Drops are followed at once, since the average has already smoothed them; only the
        // recovery is slowed, by the 60 ms release.
        smoothed = average < smoothed ? average : average + release * (smoothed - average);
        // The running sum gathers rounding errors, so the sample's own requirement caps the gain
        // once more.
        double g = std::fmin(smoothed, static_cast<double>(required[i])) * gain;
        out.left[i] = static_cast<float>(inL[i] * g);
        out.right[i] = static_cast<float>(inR[i] * g);
    }
}

// An end at or before the beginning means no fade, which also keeps the division below from having
// a zero length. The curve is a half cosine: 1 at the beginning, 0.5 halfway and 0 from the end
// on.
void applyFade(const Score& score, StereoBuffer& io) {
    if (score.fadeEnd <= score.fadeBegin)
        return;
    for (size_t i = 0; i < io.size(); ++i) {
        double t = (io.first + static_cast<long long>(i)) / kSampleRate;
        if (t < score.fadeBegin)
            continue;
        double x = std::fmin(1.0, (t - score.fadeBegin) / (score.fadeEnd - score.fadeBegin));
        double g = 0.5 * (1.0 + std::cos(kPi * x));
        io.left[i] = static_cast<float>(io.left[i] * g);
        io.right[i] = static_cast<float>(io.right[i] * g);
    }
}

// Adds a track to the dry bus and, through its send levels, to the reverb and delay buses.
void mixInto(StereoBuffer& dry, StereoBuffer& reverb, StereoBuffer& delay, const StereoBuffer& from,
             const Score& score, const ParamCurve& reverbSend, const ParamCurve& delaySend) {
    // The track already carries its gain, pan and duck here, so the sends follow them: turning a
    // track down turns its echo and reverb down too. The four buffers must cover the same range.
    double r = 0.0, d = 0.0;
    for (size_t i = 0; i < dry.size(); ++i) {
        if (i % kControlBlock == 0) {
            double beat = beatOfSample(score, dry.first + static_cast<long long>(i));
            r = reverbSend.at(beat);
            d = delaySend.at(beat);
        }
        float l = from.left[i], rr = from.right[i];
        dry.left[i] += l;
        dry.right[i] += rr;
        reverb.left[i] += static_cast<float>(l * r);
        reverb.right[i] += static_cast<float>(rr * r);
        delay.left[i] += static_cast<float>(l * d);
        delay.right[i] += static_cast<float>(rr * d);
    }
}

// to += from * curve, or to = from * curve when `replace` is set (to and from may be one).
void addScaled(StereoBuffer& to, const StereoBuffer& from, const Score& score,
               const ParamCurve* curve, bool replace = false) {
    // Without a curve the gain stays at 1.
    double g = 1.0;
    for (size_t i = 0; i < to.size(); ++i) {
        if (curve && i % kControlBlock == 0)
            g = curve->at(beatOfSample(score, to.first + static_cast<long long>(i)));
        float l = static_cast<float>(from.left[i] * g), r = static_cast<float>(from.right[i] * g);
        to.left[i] = replace ? l : to.left[i] + l;
        to.right[i] = replace ? r : to.right[i] + r;
    }
}

} // namespace

StereoBuffer renderSong(const Score& score, const RenderOptions& options, MasterReport& report) {
    DenormalGuard denormals;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point t0) {
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto t0 = Clock::now();
    const long long first = std::max(0ll, options.firstSample);
    const long long total = std::llround(score.lengthSeconds * kSampleRate);
    // A negative end means the end of the song. The outer maximum turns a range that starts beyond
    // its end into an empty one, so the buffer sizes below never go negative.
    const long long end =
        std::max(first, options.endSample < 0 ? total : std::min(options.endSample, total));
    const std::vector<long long> kicks = kickSamplePositions(score);
    const std::vector<std::string>& names = instrumentNames();

    // Tracks (the busiest in parts) render in parallel; the sums below take them strictly in
    // list order, so the result does not depend on which thread finished first.
    struct Job {
        size_t track, part, parts;
    };
    std::vector<Job> jobs;
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t p = 0; p < partsOf(names[i]); ++p)
            jobs.push_back({i, p, partsOf(names[i])});
    // The longest jobs start first; the order of starting does not touch the result.
    std::vector<size_t> order(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j)
        order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return (names[jobs[a].track] == "pad") > (names[jobs[b].track] == "pad");
    });
    std::vector<StereoBuffer> results(jobs.size());
    std::vector<char> ready(jobs.size(), 0);
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<size_t> nextJob{0};
    auto worker = [&]() {
        // The atomic increment hands out each job once; a worker ends when the numbers run past
        // the list.
        for (size_t k; (k = nextJob++) < jobs.size();) {
            const Job& job = jobs[order[k]];
            StereoBuffer b =
                renderNotes(score, names[job.track], job.track, first, end, job.part, job.parts);
            // Gain, pan and duck are per-sample factors, so they apply to each part alike.
            finishTrack(score, names[job.track], kicks, b);
            // Rendering happens outside the lock, which covers only the hand-over. The flag is set
            // under the same mutex the waiting thread uses, so no wake-up is lost.
            std::lock_guard<std::mutex> lock(mutex);
            results[order[k]] = std::move(b);
            ready[order[k]] = 1;
            done.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, options.threads); ++t)
        pool.emplace_back(worker);

    StereoBuffer dry, reverbSend, delaySend;
    for (StereoBuffer* b : {&dry, &reverbSend, &delaySend}) {
        b->first = first;
        b->resize(static_cast<size_t>(end - first));
    }
    // Waits for one job and moves its buffer out while the lock is held, so each job can be taken
    // only once and its memory is freed after it has been mixed.
    auto take = [&](size_t j) {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return ready[j] != 0; });
        return std::move(results[j]);
    };
    std::vector<double> trackEnergy(names.size(), 0.0), trackBlocks(names.size(), 0.0);
    const size_t block = 4410;
    for (size_t j = 0; j < jobs.size(); ++j) {
        StereoBuffer part = take(j);
        TrackCurves curves(score, names[jobs[j].track]);
        mixInto(dry, reverbSend, delaySend, part, score, curves.reverb, curves.delay);
        // Parts of one track hold different notes; their energies roughly add.
        for (size_t b0 = 0; b0 < part.size(); b0 += block) {
            double e = 0.0;
            size_t b1 = std::min(part.size(), b0 + block);
            for (size_t i = b0; i < b1; ++i)
                e += static_cast<double>(part.left[i]) * part.left[i] +
                     static_cast<double>(part.right[i]) * part.right[i];
            // Blocks with a mean square below 1e-7, which is -70 dB, are left out, so rests do not
            // pull a track's level down. The 2 stands for the two channels.
            if (e / (2.0 * (b1 - b0)) > 1e-7) {
                trackEnergy[jobs[j].track] += e;
                // Counted in fractions of a block: four pad parts sounding in one block add 0.25
                // each, so they count as one block while their energies add up. A short last block
                // counts by its length.
                trackBlocks[jobs[j].track] +=
                    (b1 - b0) / static_cast<double>(block) / jobs[j].parts;
            }
        }
    }
    // The workers refer to locals of this function, so they must be joined before it returns.
    for (std::thread& t : pool)
        t.join();
    report.tracksSeconds = seconds(t0);
    t0 = Clock::now();

    pingPong(score, delaySend);
    // The echoes go into the reverb at a low level, which is why the echo has to be finished first
    // and the reverb must not have replaced its bus yet.
    for (size_t i = 0; i < delaySend.size(); ++i) {
        reverbSend.left[i] += 0.3f * delaySend.left[i];
        reverbSend.right[i] += 0.3f * delaySend.right[i];
    }
    Reverb reverb;
    reverb.process(reverbSend);
    for (size_t i = 0; i < dry.size(); ++i) {
        dry.left[i] += 0.8f * delaySend.left[i] + reverbSend.left[i];
        dry.right[i] += 0.8f * delaySend.right[i] + reverbSend.right[i];
    }
    reverbSend = StereoBuffer{};
    delaySend = StereoBuffer{};
    // Applied after the effects, so the echo and reverb tails follow the master automation as
    // well.
    const ParamCurve masterGain(score, "master", "gain", 1.0);
    addScaled(dry, dry, score, &masterGain, true);

    report.effectsSeconds = seconds(t0);
    t0 = Clock::now();
    // Asymmetric saturation (kick, sub) leaves a little DC and sub-sonic energy that would only
    // eat headroom: a high-pass well below the kick's fundamental takes it out.
    const size_t n = dry.size();
    Biquad dcLeft, dcRight;
    dcLeft.highPass(22.0, 0.7071);
    dcRight.highPass(22.0, 0.7071);
    for (size_t i = 0; i < n; ++i) {
        dry.left[i] = static_cast<float>(dcLeft.tick(dry.left[i]));
        dry.right[i] = static_cast<float>(dcRight.tick(dry.right[i]));
    }
    // The compressor's threshold assumes a known programme level, so normalise first.
    double raw = integratedLoudness(dry.left.data(), dry.right.data(), n, kSampleRate);
    // Brings the bus to -20: a measured -26 gives +6 dB, a factor of about 2. Silence has no
    // finite loudness and is left as it is. Only the rendered range is measured, so the factor
    // depends on that range.
    double pre = std::isfinite(raw) ? dbToGain(-20.0 - raw) : 1.0;
    for (size_t i = 0; i < n; ++i) {
        dry.left[i] = static_cast<float>(dry.left[i] * pre);
        dry.right[i] = static_cast<float>(dry.right[i] * pre);
    }
    compress(dry, -17.0, 2.2, 6.0);

    const double ceiling = dbToGain(options.ceilingDb);
    double gain = dbToGain(6.0);
    StereoBuffer out;
    // The limiter and the fade make loudness respond unevenly to gain, so the gain is corrected by
    // the measured error and tried again. Measuring -15 for a target of -14 raises it by 1 dB.
    // Each pass starts from the same compressed bus, so limiting does not pile up.
    for (int pass = 0; pass < 5; ++pass) {
        limit(dry.left.data(), dry.right.data(), n, gain, ceiling, out);
        // The limiter fills only the samples; the start position has to be set before the fade,
        // which works in absolute time.
        out.first = first;
        applyFade(score, out);
        double lufs = integratedLoudness(out.left.data(), out.right.data(), n, kSampleRate);
        report.loudnessLufs = lufs;
        if (!std::isfinite(lufs) || std::fabs(lufs - options.targetLufs) < 0.02)
            break;
        gain *= dbToGain(options.targetLufs - lufs);
    }
    report.busGainDb = gainToDb(gain * pre);
    // A track that never rose above the gate keeps -300 dB and 0 seconds, and skipping it avoids
    // dividing by zero blocks.
    report.trackRmsDb.assign(names.size(), -300.0);
    report.trackSeconds.assign(names.size(), 0.0);
    for (size_t i = 0; i < names.size(); ++i) {
        if (trackBlocks[i] <= 0.0)
            continue;
        double meanSquare = trackEnergy[i] / (2.0 * trackBlocks[i] * block);
        // An estimate of the level in the master: the track's own mean square plus the bus gain,
        // without the reductions of the compressor and limiter.
        report.trackRmsDb[i] = 10.0 * std::log10(meanSquare) + report.busGainDb;
        report.trackSeconds[i] = trackBlocks[i] * block / kSampleRate;
    }
    report.peakDb = samplePeakDb(out.left.data(), out.right.data(), n);
    report.masteringSeconds = seconds(t0);
    return out;
}

// A 64-bit FNV-1a hash over the exact bits of the interleaved samples, so a change in the last bit
// of one sample, or 0 turning into -0, shows up. The start position is not included.
uint64_t hashSamples(const StereoBuffer& buffer) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < buffer.size(); ++i) {
        for (float f : {buffer.left[i], buffer.right[i]}) {
            uint32_t bits;
            // Copying the bytes is the permitted way to read a float's bits; a pointer cast would
            // break the aliasing rules.
            std::memcpy(&bits, &f, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                // Shifting takes the low byte first on any machine, so the hash does not depend on
                // byte order in memory.
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 0x100000001b3ull;
            }
        }
    }
    return h;
}

} // namespace Synth
