/*
 * Runs an offline capture. RunCapture checks the destination first, then makes the demo, works out
 * which frames lie in the asked range, opens a target and hands over to a loop object. In the loop
 * each frame goes from the renderer into a read-back slot, one iteration later into the worker
 * pool, and from there to the target's Write. The target has to outlive the loop, and it is closed
 * only after the pool has finished. A failure travels as a flag together with the target's
 * writeError text and ends in status 1.
 */
#include "Application/CKCaptureRun.h"

#include "Application/CKCaptureChecks.h"
#include "Application/CKCaptureProgress.h"
#include "Application/CKCaptureStop.h"
#include "Application/CKCaptureTarget.h"
#include "Application/CKFrameWriterPool.h"
#include "Application/CKMusic.h"
#include "Application/CKOfflineRun.h"
#include "Application/CKVideoStream.h"
#include "Generic/CKLogFile.h"
#include "Platform/GL/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::int32_t kDefaultWidth = 1024;
constexpr std::int32_t kDefaultHeight = 768;
// Frames handed over and not yet written, per worker: enough to keep every worker busy while
// the renderer runs ahead, few enough that memory stays a handful of frames.
constexpr std::size_t kFramesPerWorker = 1;

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Capture", CKWString::FromUtf8(text));
}

// Everything that would stop the run, before the demo is even made: the message, or empty.
std::string CheckCapture(const sCommandLine& commandLine, eCaptureKind kind, std::int32_t width,
                         std::int32_t height, std::string& ffmpeg) {
    // The checks go from the destination kind with the fewest needs to the one with the most, and
    // the first problem found is returned. `ffmpeg` is filled only on the video path and stays
    // empty for a folder or a stream.
    const std::string& target = commandLine.captureTarget;
    if (kind == eCaptureKind::FOLDER) {
        return CheckFrameFolder(target, commandLine.overwrite);
    }
    // A folder has already returned above, so the even-size rule binds only streams and videos.
    std::string problem = CheckEvenSize(width, height);
    if (!problem.empty()) {
        return problem;
    }
    if (kind == eCaptureKind::YUV_STREAM) {
        if (target == "-") {
            // Standard output has no file to protect, so the overwrite check is left out here and
            // only a terminal is refused.
            return isatty(STDOUT_FILENO) == 1
                       ? "--capture - writes a video stream to standard output, which is a "
                         "terminal: send it into a player or an encoder (kvt --capture - ... | "
                         "ffplay -)"
                       : std::string();
        }
        return CheckFileDestination(target, commandLine.overwrite);
    }
    ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
        return "a capture to a video file needs ffmpeg, which is not installed (Debian package "
               "ffmpeg: apt-get install ffmpeg); capture to a folder of PNG frames or to a .y4m "
               "stream instead";
    }
    // Dereferenced without a null test: the endings that CaptureKindOf takes for a video and those
    // VideoFormatFor knows must stay in step when a format is added.
    const sVideoFormat& format = *VideoFormatFor(target);
    const std::vector<std::string> encoders = CKVideoStream::ListEncoders(ffmpeg);
    for (const std::string& encoder : {format.videoEncoder, format.audioEncoder}) {
        if (std::find(encoders.begin(), encoders.end(), encoder) == encoders.end()) {
            return "this ffmpeg has no " + encoder + " encoder, which a " + format.extension +
                   " video needs; try another kind of video, a folder or a .y4m stream";
        }
    }
    return CheckFileDestination(target, commandLine.overwrite);
}

// The frames rendered and handed to the pool, the read-back of each running while the next is
// rendered.
class CKCaptureLoop {
public:
    // The write callback holds a reference to `target`, so the target must live longer than this
    // object. The second pool argument grows with the workers: 8 workers at one frame each give 8.
    CKCaptureLoop(sOfflineDemo& offline, CKCaptureTarget& target, const sCaptureRange& range,
                  bool mute)
        : m_offline(offline), m_target(target), m_range(range), m_mute(mute),
          m_pool(CKFrameWriterPool::DefaultWorkers(),
                 CKFrameWriterPool::DefaultWorkers() * kFramesPerWorker, target.Encoder(),
                 [&target](std::int64_t index, const Platform::Image& frame,
                           const std::vector<std::uint8_t>& encoded) {
                     return target.Write(index, frame, encoded);
                 }) {}

    // The signal that stopped the run, or 0. `failed` tells a frame that could not be made.
    int Run(const CKCaptureStop& stop, bool& failed) {
        // Hand-over lags rendering by one frame, which is why two read-back slots are enough. With
        // three frames: frame 0 goes to slot 0; frame 1 goes to slot 1, then 0 is taken; frame 2
        // reuses slot 0, then 1 is taken from slot 1; frame 2 itself is taken after the loop.
        Platform::Device& device = *m_offline.window.device;
        CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(),
                                   m_range.frames);
        int signal = 0;
        failed = false;
        std::int64_t rendered = 0;
        for (std::int64_t i = 0; i < m_range.frames && !failed; ++i) {
            // Asked before a frame is begun, so a signal never leaves one half made; the frame
            // rendered last is still handed over below.
            if ((signal = stop.Received()) != 0) {
                break;
            }
            const double t = m_range.FrameTime(i);
            // The second argument is the step since the frame before in milliseconds, 40 at 25
            // frames/s, and 0 for the first frame, which has none before it.
            m_offline.RenderFrameAt(t, i == 0 ? 0.0 : 1000.0 / m_range.fps);
            if (Failed(device.QueueBackBufferRead(static_cast<std::uint32_t>(i % 2)))) {
                m_target.writeError = "cannot read the frame at " + std::to_string(t) + " s";
                failed = true;
                break;
            }
            ++rendered;
            // Must come after the read of frame i is queued, so that the wait for frame i - 1
            // overlaps with work on the next one. A false result ends the loop through its
            // condition.
            failed = i > 0 && !HandOver(i - 1);
            char text[96];
            std::snprintf(text, sizeof(text), "frame %lld/%lld  music %.2f s",
                          static_cast<long long>(i + 1), static_cast<long long>(m_range.frames), t);
            progress.Update(i + 1, text + m_target.Progress());
        }
        // The last rendered frame has no successor to trigger its hand-over. `rendered` is used
        // instead of the range's count because a signal may have cut the run short, even before
        // frame 0.
        if (!failed && rendered > 0) {
            failed = !HandOver(rendered - 1);
        }
        // Finish stands on the left of the || so that it runs even after a failure; the other way
        // round it would be skipped.
        failed = !m_pool.Finish() || failed;
        progress.Finish();
        return signal;
    }

    std::int64_t Written() const { return m_pool.Written(); }

private:
    // Frame `index`, read back while the frame after it was rendered, to the pool; its sound to
    // a target that streams it.
    bool HandOver(std::int64_t index) {
        // The slot is index % 2, the same rule Run uses when it queues the read; the two must
        // change together.
        if (Failed(m_offline.window.device->TakeBackBufferRead(
                static_cast<std::uint32_t>(index % 2), m_frame))) {
            m_target.writeError = "cannot read frame " + std::to_string(index);
            return false;
        }
        if (m_target.TakesSound()) {
            const std::int64_t first = m_range.SoundFrameOf(index);
            // The length is the difference of two positions and not a fixed number per frame, so
            // the stretches of neighbouring frames meet exactly and rounding cannot add up over a
            // long capture.
            const std::int64_t count = m_range.SoundFrameOf(index + 1) - first;
            std::vector<float> samples;
            if (m_mute || Failed(m_offline.demo->m_music->GetSamples(first, count, samples))) {
                // Muted or unreadable sound becomes silence of the same length, two floats per
                // sound frame (735 frames give 1470 zeros), so that sound and picture stay
                // together.
                samples.assign(static_cast<std::size_t>(count) * 2, 0.0f);
            }
            m_target.QueueSound(std::move(samples));
        }
        return m_pool.Submit(m_frame);
    }

    sOfflineDemo& m_offline;
    CKCaptureTarget& m_target;
    sCaptureRange m_range;
    bool m_mute;
    CKFrameWriterPool m_pool;
    Platform::Image m_frame;
};

} // namespace

int RunCapture(const sCommandLine& commandLine) {
    const eCaptureKind kind = CaptureKindOf(commandLine.captureTarget);
    const std::int32_t width = commandLine.sizeGiven ? commandLine.settings.width : kDefaultWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kDefaultHeight;
    std::string ffmpeg;
    const std::string problem = CheckCapture(commandLine, kind, width, height, ffmpeg);
    if (!problem.empty()) {
        Fail(problem);
        return 1;
    }
    // From here on a signal lets the run end tidily: one during the set-up stops it before the
    // first frame, with nothing made.
    const CKCaptureStop stop;
    g_displaySettings = commandLine.settings;
    sOfflineDemo offline;
    if (Failed(offline.Create(width, height, false))) {
        return 1;
    }
    CKMusic& music = *offline.demo->m_music;
    const double length = music.GetLength();
    // This can be checked only now, because the length comes from the music of the demo just made.
    if (commandLine.from >= length) {
        Fail("--from lies at or after the end of the music");
        return 1;
    }
    sCaptureRange range;
    range.fps = commandLine.framesPerSecond;
    range.firstFrame = FirstFrameOnGrid(commandLine.from, range.fps);
    // A negative --to means the end of the music, and a later one is cut back to it: 500 with 240
    // s of music gives 240.
    const double to = commandLine.to < 0.0f ? length : std::min<double>(commandLine.to, length);
    range.frames = CaptureFrameCount(commandLine.from, to, range.fps);
    // A short range can fall between two grid points: at 1 frame/s, 0.2 to 0.8 holds no whole
    // second.
    if (range.frames == 0) {
        Fail("no frame at " + std::to_string(range.fps) +
             " frames/s lies from --from to before --to (frames are at whole multiples of 1/" +
             std::to_string(range.fps) + " s)");
        return 1;
    }

    std::unique_ptr<CKCaptureTarget> target =
        MakeCaptureTarget(commandLine, kind, ffmpeg, width, height, range, music);
    std::string error;
    if (!target->Open(error)) {
        Fail(error);
        return 1;
    }
    bool failed = false;
    std::int64_t written = 0;
    int signal = 0;
    {
        // The inner scope destroys the loop and its pool before the target is closed, so `written`
        // is copied out first.
        CKCaptureLoop loop(offline, *target, range, commandLine.settings.mute != 0);
        signal = loop.Run(stop, failed);
        written = loop.Written();
    }
    if (failed) {
        Fail(target->writeError.empty() ? "the capture failed" : target->writeError);
    }
    // Close is called after a failure or a signal too, with the second argument telling it that
    // the run was cut short. Its own failure also gives status 1, which wins over a signal's
    // status.
    const int closed = target->Close(written, signal != 0 || failed);
    if (failed || closed != 0) {
        return 1;
    }
    if (signal == 0) {
        CKCaptureProgress::SayFinished(stderr, commandLine.captureTarget, written, range.fps);
    }
    return signal != 0 ? CKCaptureStop::ExitStatusFor(signal) : 0;
}
