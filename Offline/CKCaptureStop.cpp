#include "Offline/CKCaptureStop.h"

#include "Generic/CKTemporaryFile.h"
#include "Offline/CKVideoStream.h"

namespace {

// A signal handler reaches nothing but objects of static duration; this one flag is the only
// state it touches, written once per signal and read by the run between frames.
volatile std::sig_atomic_t s_received = 0;

void OnStopSignal(int signal) {
    if (s_received != 0) {
        // Asked twice: the default action, at once, but without the unfinished files.
        CKVideoStream::EndEncodersNow();
        CKTemporaryFile::RemoveAllNow();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    s_received = signal;
}

} // namespace

CKCaptureStop::CKCaptureStop() {
    s_received = 0;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Writes into a pipe carry on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previousInterrupt);
    sigaction(SIGTERM, &action, &m_previousTerminate);
    // A terminal that closes asks the same as SIGTERM.
    sigaction(SIGHUP, &action, &m_previousHangUp);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &m_previousPipe);
    // A write past the file-size limit then fails (EFBIG) and is reported like any other.
    sigaction(SIGXFSZ, &ignore, &m_previousFileSize);
}

CKCaptureStop::~CKCaptureStop() {
    sigaction(SIGINT, &m_previousInterrupt, nullptr);
    sigaction(SIGTERM, &m_previousTerminate, nullptr);
    sigaction(SIGHUP, &m_previousHangUp, nullptr);
    sigaction(SIGPIPE, &m_previousPipe, nullptr);
    sigaction(SIGXFSZ, &m_previousFileSize, nullptr);
    s_received = 0;
}

int CKCaptureStop::Received() const {
    return s_received;
}
