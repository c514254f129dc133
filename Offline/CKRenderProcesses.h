#pragma once
// A capture's frames rendered by several processes at once, frame i by process i mod N, each
// with a demo and a rasteriser of its own: one process keeps only a few cores busy (its
// binning and the frame's hand-over are serial), several fill the rest. The frames come back
// through one pipe per process and are taken in order, so the one writer sees the frames of a
// capture in one process; a process runs at most a frame ahead of the writer, which bounds the
// memory to the processes' own.
#include "Offline/CKCaptureLoop.h"

#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

// The render processes a capture uses when not told: one per three cores (three rasteriser
// threads each kept the most cores busy here), at least one.
int DefaultCaptureJobs(int cores);
// The rasteriser threads of each of `jobs` processes on `cores`: a fair share, at least one.
int RasteriserThreadsEach(int cores, int jobs);

class CKRenderProcesses : public CKFrameSource {
public:
    CKRenderProcesses() = default;
    // Asks the processes still running to stop, and waits for them.
    ~CKRenderProcesses() override;
    CKRenderProcesses(const CKRenderProcesses&) = delete;
    CKRenderProcesses& operator=(const CKRenderProcesses&) = delete;

    // Forks `jobs` processes, each setting up the demo at width x height (with the display
    // settings of this process) and `threads` rasteriser threads, then rendering its frames of
    // the range until they are done or `stop` sees a signal. Called while this process runs no
    // other thread, so that each child starts whole. False with the reason.
    bool Start(int jobs, int threads, std::int32_t width, std::int32_t height,
               const sCaptureRange& range, const CKCaptureStop& stop, std::string& error);
    // Before Start: what each process lets go of first, of what it was forked with and has no
    // use for (the writer's music). Pages the fork shares count in every process's resident
    // size until then, though only the writer reads them.
    void ReleaseInEachProcess(std::function<void()> release) {
        m_releaseInChild = std::move(release);
    }
    bool Take(std::int64_t index, Platform::Image& frame, std::string& error) override;

private:
    struct sLane {
        pid_t pid = -1;
        int fd = -1;
    };
    // What became of a process whose pipe ended early.
    std::string Ended(std::size_t lane);

    std::vector<sLane> m_lanes;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::function<void()> m_releaseInChild;
};
