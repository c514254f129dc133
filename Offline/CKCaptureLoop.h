#pragma once
// The one loop of every capture, whatever makes its frames (the demo in this process, render
// processes beside it, or the pieces of a join): the frames taken in order, handed to the
// writer pool and the target with their sound, the progress shown, and a signal honoured after
// the frame it came during.
#include "Offline/CKCaptureStop.h"
#include "Offline/CKCaptureTarget.h"
#include "Platform/GL/Image.h"

#include <cstdint>
#include <string>
#include <vector>

class CKMusic;

// Where a capture's frames come from.
class CKFrameSource {
public:
    virtual ~CKFrameSource() = default;
    // The range's frame `index`, asked for in order from 0; false with the reason in `error`.
    virtual bool Take(std::int64_t index, Platform::Image& frame, std::string& error) = 0;
};

struct sCaptureLoopEnd {
    // The signal that stopped the run, or 0.
    int signal = 0;
    // A frame could not be made or written (the reason in the target's writeError).
    bool failed = false;
    // The frames the target kept.
    std::int64_t written = 0;
};

// The sound of the range's frame `index`: interleaved stereo of the music, silence when muted.
std::vector<float> CaptureSoundOf(const sCaptureRange& range, std::int64_t index,
                                  const CKMusic& music, bool mute);

sCaptureLoopEnd RunCaptureLoop(CKFrameSource& source, CKCaptureTarget& target,
                               const sCaptureRange& range, const CKMusic& music, bool mute,
                               const CKCaptureStop& stop);
