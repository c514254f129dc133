#pragma once
// One mpg123 decoder over a file or over bytes held in memory, giving float stereo at 44100 Hz
// (mono is played on both sides). Gapless information is honoured. The whole-file decode and the
// decode on demand share it, so that they accept the same files with the same reasons and give the
// same samples.
#include "Generic/ResultCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct mpg123_handle_struct;

namespace Platform {

class Mp3Reader {
public:
    enum class Status { Ok, Done, Failed };

    Mp3Reader();
    ~Mp3Reader();
    Mp3Reader(const Mp3Reader&) = delete;
    Mp3Reader& operator=(const Mp3Reader&) = delete;

    // E_FAIL with a one-line reason when the decoder cannot be made, the input is not an mp3 or it
    // is not at 44100 Hz. The bytes must outlive the reader.
    KResult OpenFile(const std::string& path, std::string& error);
    KResult OpenMemory(const unsigned char* bytes, size_t size, std::string& error);

    // Layer 3 frames decoded ahead of a seek target, so that the bit reservoir and the filter
    // banks hold what a decode from the start would hold there. Set before opening.
    void SetSeekPreroll(long frames);
    // Reads every frame header once: the exact length (with gapless information) and an index
    // of frame positions for seeking. The decoder stays at the start.
    void Scan();
    int64_t ScannedLength() const;
    // The length known at opening: what the file's info frame announces when it counts its
    // frames (LengthIsAnnounced), else a guess from the file's size; -1 when there is none.
    int64_t ExpectedLength() const { return m_expected; }
    bool LengthIsAnnounced() const { return m_announced; }

    // Starts again from the first frame with a fresh decoder state; the scanned index is kept.
    KResult Restart(std::string& error);
    // After Restart: positions the decoder on mp3 frame `frame`; the output sample it lands on
    // (gapless, so frame 0 may start inside the encoder's delay) goes to `sample`.
    KResult SeekFrame(int64_t frame, int64_t& sample, std::string& error);
    int64_t SamplesPerFrame() const;

    // Up to maxFrames stereo frames into out; `frames` is how many were written. Done at the end
    // of the sound, Failed with a reason in error.
    Status Read(float* out, int64_t maxFrames, int64_t& frames, std::string& error);

private:
    struct Memory {
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        size_t position = 0;
    };
    static ssize_t ReadMemory(void* handle, void* out, size_t bytes);
    static off_t SeekMemory(void* handle, off_t offset, int whence);

    // path null: the bytes set by OpenMemory.
    KResult Open(const char* path, std::string& error);
    KResult CheckFormat(std::string& error);
    // Closes and opens the input again at its start.
    KResult Reopen(std::string& error);
    // Whether the first frame is an info frame that gives the number of frames; read on a
    // decoder of its own, so that this one's state stays as a plain opening leaves it.
    bool InfoFrameCountsFrames(const char* path) const;

    mpg123_handle_struct* m_handle = nullptr;
    Memory m_memory;
    long m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_chunk;
    std::vector<off_t> m_index;
    off_t m_indexStep = 0;
    bool m_scanOnRestart = false;
    std::string m_path; // empty: the bytes set by OpenMemory
    off_t m_scannedLength = -1;
    int64_t m_expected = -1;
    bool m_announced = false;
};

} // namespace Platform
