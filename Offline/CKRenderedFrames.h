#pragma once
// A capture's frames rendered by the demo of this process: every stride-th frame of the range
// from a first one (all of them, for a capture in one process), each read back while the next
// one renders.
#include "Offline/CKCaptureLoop.h"
#include "Offline/CKOfflineRun.h"

class CKRenderedFrames : public CKFrameSource {
public:
    CKRenderedFrames(sOfflineDemo& offline, const sCaptureRange& range, std::int64_t first = 0,
                     std::int64_t stride = 1);

    // The frames this source renders.
    std::int64_t Count() const { return m_count; }
    // `index` counts this source's own frames: the range's frame first + index x stride.
    bool Take(std::int64_t index, Platform::Image& frame, std::string& error) override;

private:
    bool Render(std::int64_t index, std::string& error);

    sOfflineDemo& m_offline;
    sCaptureRange m_range;
    std::int64_t m_first;
    std::int64_t m_stride;
    std::int64_t m_count;
};
