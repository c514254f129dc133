#pragma once
// The progress of an offline run on standard error: one line rewritten in place on a terminal;
// elsewhere (a log, a pipe, a CI run) a plain line at every tenth of the way, so that a file
// holds a few readable lines instead of thousands of carriage returns.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class CKCaptureProgress {
public:
    // `total` steps, `first` of them done already (they count for no time); `terminal` chooses
    // the rewritten line.
    CKCaptureProgress(std::FILE* out, bool terminal, std::int64_t total, std::int64_t first = 0);
    ~CKCaptureProgress();
    CKCaptureProgress(const CKCaptureProgress&) = delete;
    CKCaptureProgress& operator=(const CKCaptureProgress&) = delete;

    // `done` steps of `total` so far; `text` is the line without the rate and time left.
    void Update(std::int64_t done, const std::string& text);
    // Ends a rewritten line, so that what follows starts on a line of its own.
    void Finish();
    // Steps a second since the first update.
    double Rate() const;

    static bool StandardErrorIsTerminal();

    // The one line a capture that went through ends with: what it wrote, its frames, the music
    // they hold and how long the run took ("kvt: captured 300 frames, 10.00 s of the music at
    // 30 frames/s, into film.mp4 in 41.5 s").
    static std::string ClosingLine(const std::string& target, std::int64_t frames, double fps,
                                   double seconds);
    // Writes the closing line, with the time since the program started.
    static void SayFinished(std::FILE* out, const std::string& target, std::int64_t frames,
                            double fps);

private:
    std::FILE* m_out;
    bool m_terminal;
    std::int64_t m_total;
    std::int64_t m_first;
    std::int64_t m_done;
    int m_lastTenth;
    bool m_open = false;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};
