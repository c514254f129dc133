/*
 * Drives a capture from the first frame to the last. Each pass looks for a signal, takes a picture
 * from the source, queues its sound at the target and submits the picture to the writer pool,
 * whose callback writes to that target. Whatever ends the loop, the pool is finished before the
 * written frames are counted.
 */
#include "Offline/CKCaptureLoop.h"

#include "Application/CKMusic.h"
#include "Offline/CKCaptureProgress.h"
#include "Offline/CKFrameWriterPool.h"

#include <cstdio>

namespace {

// Frames handed over and not yet written, per worker: enough to keep every worker busy while
// the source runs ahead, few enough that memory stays a handful of frames.
constexpr std::size_t kFramesPerWorker = 1;

} // namespace

std::vector<float> CaptureSoundOf(const sCaptureRange& range, std::int64_t index,
                                  const CKMusic& music, bool mute) {
    // The count runs up to the start of the next frame's sound, so neighbouring frames meet
    // without gap or overlap, however SoundFrameOf rounds.
    const std::int64_t first = range.SoundFrameOf(index);
    const std::int64_t count = range.SoundFrameOf(index + 1) - first;
    std::vector<float> samples;
    if (mute || Failed(music.GetSamples(first, count, samples))) {
        // Muted or unreadable music still gives the full length, two floats for each sound frame,
        // so the sound stays in step with the pictures.
        samples.assign(static_cast<std::size_t>(count) * 2, 0.0f);
    }
    return samples;
}

sCaptureLoopEnd RunCaptureLoop(CKFrameSource& source, CKCaptureTarget& target,
                               const sCaptureRange& range, const CKMusic& music, bool mute,
                               const CKCaptureStop& stop) {
    CKFrameWriterPool pool(CKFrameWriterPool::DefaultWorkers(),
                           CKFrameWriterPool::DefaultWorkers() * kFramesPerWorker, target.Encoder(),
                           [&target](std::int64_t index, const Platform::Image& frame,
                                     const std::vector<std::uint8_t>& encoded) {
                               return target.Write(index, frame, encoded);
                           });
    CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(), range.frames);
    sCaptureLoopEnd end;
    Platform::Image frame;
    for (std::int64_t i = 0; i < range.frames && !end.failed; ++i) {
        if ((end.signal = stop.Received()) != 0) {
            break;
        }
        std::string error;
        if (!source.Take(i, frame, error)) {
            // A source whose processes the same signal ended is stopped, not failed.
            if ((end.signal = stop.Received()) == 0) {
                target.writeError = error;
                end.failed = true;
            }
            break;
        }
        if (target.TakesSound()) {
            // Queued before Submit, so a frame's sound is with the target before its picture can
            // be written.
            target.QueueSound(CaptureSoundOf(range, i, music, mute));
        }
        end.failed = !pool.Submit(frame);
        char text[96];
        std::snprintf(text, sizeof(text), "frame %lld/%lld  music %.2f s",
                      static_cast<long long>(i + 1), static_cast<long long>(range.frames),
                      range.FrameTime(i));
        progress.Update(i + 1, text + target.Progress());
    }
    // Finish stands on the left of the || so that it runs even after a failure; the other way
    // round it would be skipped. Written is read only after it.
    end.failed = !pool.Finish() || end.failed;
    end.written = pool.Written();
    progress.Finish();
    return end;
}
