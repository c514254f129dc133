#pragma once
// SIGINT, SIGTERM and SIGHUP during a capture: instead of ending the process with half a file and
// its temporary files behind, the run sees the request, stops after the frame it is on and finishes
// what it has. A second signal ends the process at once, for a run that no longer answers, and
// takes the unfinished files with it. SIGPIPE and SIGXFSZ are ignored meanwhile, so that a reader
// that goes away, or a file-size limit, shows as a failed write.
#include <csignal>

class CKCaptureStop {
public:
    CKCaptureStop();
    ~CKCaptureStop();
    CKCaptureStop(const CKCaptureStop&) = delete;
    CKCaptureStop& operator=(const CKCaptureStop&) = delete;

    // The signal received, or 0.
    int Received() const;
    // The exit status of a run a signal stopped: 128 + the signal (129, 130, 143).
    static int ExitStatusFor(int signal) { return 128 + signal; }

private:
    struct sigaction m_previousInterrupt {};
    struct sigaction m_previousTerminate {};
    struct sigaction m_previousHangUp {};
    struct sigaction m_previousPipe {};
    struct sigaction m_previousFileSize {};
};
