#include "Offline/CKRenderProcesses.h"

#include "Offline/CKRenderedFrames.h"
#include "Offline/CKVideoStream.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe that holds a good part of a frame lets a process hand it over in a few writes.
constexpr int kPipeBytes = 1 << 20;

// The life of one render process; it never returns into the caller's code, whose state
// (the writer, the target, the parent's pipes) belongs to the parent.
[[noreturn]] void RenderLane(int fd, std::int64_t lane, int jobs, int threads, std::int32_t width,
                             std::int32_t height, const sCaptureRange& range,
                             const CKCaptureStop& stop) {
    // Mesa reads its thread count when the first context is made, below.
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    int status = 0;
    {
        sOfflineDemo offline;
        if (Failed(offline.Create(width, height, false))) {
            _exit(1);
        }
        CKRenderedFrames frames(offline, range, lane, jobs);
        Platform::Image frame;
        std::string error;
        for (std::int64_t k = 0; k < frames.Count() && status == 0; ++k) {
            if (stop.Received() != 0) {
                status = CKCaptureStop::ExitStatusFor(stop.Received());
            } else if (!frames.Take(k, frame, error)) {
                status = 1;
            } else if (!WriteFully(fd, frame.GetPixels().data(), frame.GetPixels().size())) {
                // The writer went away: it has what it wanted.
                status = 141;
            }
        }
    }
    close(fd);
    // What the parent's buffers held at the fork is the parent's to write, not ours.
    _exit(status);
}

bool ReadFully(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

int DefaultCaptureJobs(int cores) {
    return std::max(1, cores / 3);
}

int RasteriserThreadsEach(int cores, int jobs) {
    return std::max(1, cores / std::max(1, jobs));
}

CKRenderProcesses::~CKRenderProcesses() {
    for (sLane& lane : m_lanes) {
        if (lane.fd >= 0) {
            // A process blocked on its pipe sees it closed and ends.
            close(lane.fd);
        }
        if (lane.pid > 0) {
            kill(lane.pid, SIGTERM);
        }
    }
    for (sLane& lane : m_lanes) {
        if (lane.pid > 0) {
            int status = 0;
            while (waitpid(lane.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

bool CKRenderProcesses::Start(int jobs, int threads, std::int32_t width, std::int32_t height,
                              const sCaptureRange& range, const CKCaptureStop& stop,
                              std::string& error) {
    m_width = static_cast<std::uint32_t>(width);
    m_height = static_cast<std::uint32_t>(height);
    std::fflush(nullptr);
    for (int lane = 0; lane < jobs; ++lane) {
        int ends[2];
        // Not inherited by what the writer starts (ffmpeg), so that a process whose pipe the
        // writer closes sees it closed.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            error = "cannot make a pipe for a render process";
            return false;
        }
        fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes);
        const pid_t pid = fork();
        if (pid < 0) {
            close(ends[0]);
            close(ends[1]);
            error = "cannot start a render process";
            return false;
        }
        if (pid == 0) {
            close(ends[0]);
            // The other processes' pipes end when the parent closes them, not when we do.
            for (const sLane& other : m_lanes) {
                close(other.fd);
            }
            if (m_releaseInChild) {
                m_releaseInChild();
            }
            RenderLane(ends[1], lane, jobs, threads, width, height, range, stop);
        }
        close(ends[1]);
        m_lanes.push_back({pid, ends[0]});
    }
    return true;
}

bool CKRenderProcesses::Take(std::int64_t index, Platform::Image& frame, std::string& error) {
    const std::size_t lane =
        static_cast<std::size_t>(index % static_cast<std::int64_t>(m_lanes.size()));
    if (frame.GetWidth() != m_width || frame.GetHeight() != m_height) {
        frame = Platform::Image(m_width, m_height);
    }
    if (!ReadFully(m_lanes[lane].fd, frame.GetPixels().data(), frame.GetPixels().size())) {
        error = Ended(lane);
        return false;
    }
    return true;
}

std::string CKRenderProcesses::Ended(std::size_t lane) {
    sLane& ended = m_lanes[lane];
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = waitpid(ended.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    ended.pid = -1;
    const std::string name = "render process " + std::to_string(lane + 1);
    if (reaped > 0 && WIFSIGNALED(status)) {
        return name + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    if (reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        return name + " could not set up or render the demo (see demo.log)";
    }
    return name + " ended before its frames were done";
}
