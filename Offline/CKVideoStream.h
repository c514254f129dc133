#pragma once
// A video made by ffmpeg from frames streamed into it while they are rendered: the picture goes
// as raw RGB frames into its standard input, the sound as raw samples into a second pipe, so
// neither ever touches the disk. ffmpeg runs without a shell, in a process group of its own (a
// Ctrl-C at the terminal reaches only us, and we finish the video); its error messages are kept
// for ours and its progress is read as it goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Writes the whole buffer, across short writes; false when the descriptor fails (EPIPE for a
// reader that went away).
bool WriteFully(int fd, const void* data, std::size_t size);

// How a video file of one kind is made.
struct sVideoFormat {
    std::string extension;
    std::string muxer;
    std::string videoEncoder;
    std::string audioEncoder;
    // Options after the encoders, in ffmpeg's order.
    std::vector<std::string> options;
};

// The format for a .mp4, .mkv or .webm name (case aside), or null.
const sVideoFormat* VideoFormatFor(const std::string& path);

class CKVideoStream {
public:
    CKVideoStream() = default;
    // Finishes the video if the run did not.
    ~CKVideoStream();
    CKVideoStream(const CKVideoStream&) = delete;
    CKVideoStream& operator=(const CKVideoStream&) = delete;

    // The encoders this ffmpeg has; empty when it cannot be asked.
    static std::vector<std::string> ListEncoders(const std::string& ffmpeg);
    // Ends every encoder the process started and has not waited for yet, so that none goes on
    // after a run that a second signal ends at once. Safe in a signal handler.
    static void EndEncodersNow();

    // Starts ffmpeg writing `output` in `format` from frames of width x height at fps and a
    // sound of 44100 Hz stereo. False with the reason in `error`.
    bool Start(const std::string& ffmpeg, const sVideoFormat& format, const std::string& output,
               std::int32_t width, std::int32_t height, int fps, std::string& error);
    // One frame of width x height RGBA pixels (the fourth byte is not used).
    bool WriteFrame(const std::uint8_t* rgba, std::size_t bytes);
    // The sound of the next frame, interleaved stereo floats. A thread of the stream writes it
    // into ffmpeg as it can, so that the picture and the sound never wait for each other.
    void QueueSound(std::vector<float> samples);
    // Ends the picture and, once what was queued is written, the sound: ffmpeg finishes the file.
    void EndInput();
    // Ends the input if that was not done, then waits for ffmpeg.
    // True when it made the file; else `error` holds its own message.
    bool Finish(std::string& error);
    // The frames ffmpeg reports as encoded so far.
    std::int64_t EncodedFrames() const { return m_encoded.load(); }
    // Whether ffmpeg is still running (for a wait that shows progress).
    bool Running();

private:
    void ReadMessages(int fd);
    void FeedSound();
    void CloseFd(int& fd);
    std::string Messages() const;

    pid_t m_child = -1;
    int m_status = -1;
    int m_video = -1;
    int m_sound = -1;
    std::thread m_reader;
    std::thread m_soundThread;
    std::atomic<std::int64_t> m_encoded{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_soundWake;
    std::deque<std::vector<float>> m_soundQueue;
    bool m_soundEnded = false;
    std::vector<std::string> m_messages;
};
