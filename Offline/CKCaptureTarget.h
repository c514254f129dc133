#pragma once
// Where the frames of a capture go: a folder of PNG frames and a WAV, a video made by ffmpeg as
// the frames come, or a YUV4MPEG2 stream. A file is made under a temporary name beside its
// destination and put in its place only when whole.
#include "Application/CKCommandLine.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKCapturePieces.h"
#include "Offline/CKFrameWriterPool.h"
#include "Platform/GL/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKMusic;

// The sound frames (44100 a second) that `frames` picture frames at fps cover, rounded up.
std::int64_t CaptureSoundFrames(std::int64_t frames, int fps);

// The frames of a capture. Every capture at fps takes its frames from one grid of the
// production's time, frame n at n / fps, and their sound from the music's frames that the grid
// gives them, so that pieces captured apart are the frames and the sound of one capture.
struct sCaptureRange {
    // The capture's frame i is the grid's frame firstFrame + i.
    std::int64_t firstFrame = 0;
    int fps = 0;
    std::int64_t frames = 0;

    // The music time of the capture's frame i.
    double FrameTime(std::int64_t i) const {
        return static_cast<double>(firstFrame + i) / static_cast<double>(fps);
    }
    // The music's sound frame where the capture's frame i begins.
    std::int64_t SoundFrameOf(std::int64_t i) const {
        return CaptureSoundFrames(firstFrame + i, fps);
    }
};

// Where the frames of a capture go.
class CKCaptureTarget {
public:
    virtual ~CKCaptureTarget() = default;
    // Made ready before the first frame; false with the reason.
    virtual bool Open(std::string& error) = 0;
    // The work done on the pool's threads, or none.
    virtual CKFrameWriterPool::Encode Encoder() { return {}; }
    // Frame `index` in order, on the pool's writer thread.
    virtual bool Write(std::int64_t index, const Platform::Image& frame,
                       const std::vector<std::uint8_t>& encoded) = 0;
    // The sound of each frame rendered, on the rendering thread, for targets that stream it.
    virtual bool TakesSound() const { return false; }
    virtual void QueueSound(std::vector<float> /*samples*/) {}
    // After the last frame: `written` frames are kept. 0, or 1 with the reason given.
    virtual int Close(std::int64_t written, bool stopped) = 0;
    // A note for the progress line (the encoder's count of frames).
    virtual std::string Progress() const { return {}; }
    // Why the last write failed.
    std::string writeError;
};

// The target the capture's name asks for; `ffmpeg` is the program a video is made with.
std::unique_ptr<CKCaptureTarget> MakeCaptureTarget(const sCommandLine& commandLine,
                                                   eCaptureKind kind, const std::string& ffmpeg,
                                                   std::int32_t width, std::int32_t height,
                                                   const sCaptureRange& range, CKMusic& music);

// The folder of a slice's piece: its frames numbered from 0 and the note of what it holds, no
// sound (the join adds the whole range's once).
std::unique_ptr<CKCaptureTarget> MakePieceTarget(const std::string& folder, const sPieceNote& note);
