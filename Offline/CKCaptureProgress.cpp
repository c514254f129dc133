/*
 * Shows how far a capture has come and words its closing line. Update works out the average rate
 * and the time left, then either redraws one line on a terminal or prints a line at each new tenth
 * elsewhere. Finish ends a redrawn line, so that later output starts on a fresh one.
 */
#include "Offline/CKCaptureProgress.h"

#include "Offline/CKCaptureChecks.h"

#include <unistd.h>

namespace {

// A capture's time taken is what its user waited, the demo's set-up and the encoder's end too.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

std::string WhereTo(const std::string& target) {
    switch (CaptureKindOf(target)) {
        case eCaptureKind::FOLDER:
            return "as PNG frames and soundtrack.wav into " + target;
        case eCaptureKind::YUV_STREAM:
            return target == "-" ? "onto standard output" : "into " + target;
        default:
            return "into " + target;
    }
}

} // namespace

// Work done before `first` counts as already reported: starting at 25 of 100 sets the last tenth
// to 2, so the first line comes at 30. A total of 0 skips the division.
CKCaptureProgress::CKCaptureProgress(std::FILE* out, bool terminal, std::int64_t total,
                                     std::int64_t first)
    : m_out(out), m_terminal(terminal), m_total(total), m_first(first), m_done(first),
      m_lastTenth(total > 0 ? static_cast<int>(first * 10 / total) : 0) {}

CKCaptureProgress::~CKCaptureProgress() {
    Finish();
}

bool CKCaptureProgress::StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

// An average since the start, leaving out the frames before `first`; 0 while no time has passed,
// which Update then shows as 0 s left.
double CKCaptureProgress::Rate() const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    return elapsed > 0.0 ? static_cast<double>(m_done - m_first) / elapsed : 0.0;
}

void CKCaptureProgress::Update(std::int64_t done, const std::string& text) {
    m_done = done;
    const double rate = Rate();
    const double left = rate > 0.0 ? static_cast<double>(m_total - done) / rate : 0.0;
    char tail[64];
    std::snprintf(tail, sizeof(tail), "  %.1f frames/s  %.0f s left", rate, left);
    if (m_terminal) {
        // The carriage return goes back over the old line, and the trailing spaces cover what a
        // slightly longer one left behind.
        std::fprintf(m_out, "\r%s%s   ", text.c_str(), tail);
        std::fflush(m_out);
        m_open = true;
        return;
    }
    // Whole-number division lets a line through only when the tenth rises: with 250 frames, at 25,
    // 50 and so on.
    const int tenth = m_total > 0 ? static_cast<int>(done * 10 / m_total) : 10;
    if (tenth > m_lastTenth) {
        m_lastTenth = tenth;
        std::fprintf(m_out, "%s%s\n", text.c_str(), tail);
        std::fflush(m_out);
    }
}

// m_open makes a second call do nothing, so the destructor may call this again after an explicit
// Finish.
void CKCaptureProgress::Finish() {
    if (m_open) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_open = false;
    }
}

std::string CKCaptureProgress::ClosingLine(const std::string& target, std::int64_t frames,
                                           double fps, double seconds) {
    char counts[128];
    std::snprintf(counts, sizeof(counts),
                  "kvt: captured %lld frame%s, %.2f s of the music at %g "
                  "frames/s, ",
                  static_cast<long long>(frames), frames == 1 ? "" : "s",
                  fps > 0.0 ? static_cast<double>(frames) / fps : 0.0, fps);
    char taken[32];
    std::snprintf(taken, sizeof(taken), " in %.1f s", seconds);
    return counts + WhereTo(target) + taken;
}

// Measures from g_programStart, set while the program's statics are initialised, and not from the
// start of a progress object.
void CKCaptureProgress::SayFinished(std::FILE* out, const std::string& target, std::int64_t frames,
                                    double fps) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programStart).count();
    std::fprintf(out, "%s\n", ClosingLine(target, frames, fps, seconds).c_str());
    std::fflush(out);
}
