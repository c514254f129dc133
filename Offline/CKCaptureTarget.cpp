/*
 * Receives the frames of a capture in order and keeps them as a PNG folder with a WAV, a piece's
 * folder with a note, a video piped through ffmpeg, or a YUV4MPEG2 stream. A target is opened
 * once, hands the pool its encoding function if it has one, gets each frame through Write, and is
 * closed with the number of frames kept. Open and Write hand their reason back to the caller,
 * Write in writeError, while Close prints its own messages. PNG frames, the WAV, videos and stream
 * files get their final name only through Commit; the piece's note and standard output are written
 * directly.
 */
#include "Offline/CKCaptureTarget.h"

#include "Application/CKMusic.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKTemporaryFile.h"
#include "Offline/CKCaptureProgress.h"
#include "Offline/CKVideoStream.h"
#include "Offline/CKYuvStream.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/GL/PngWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Capture", CKWString::FromUtf8(text));
}

// For outcomes that are no errors, so nothing goes to the log. It uses standard error because
// standard output may be carrying the stream itself.
void Say(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
}

// Also the base of a slice's piece: Close does the tidying both need and leaves what goes beside
// the frames to the virtual WriteBeside.
class CKFolderTarget : public CKCaptureTarget {
public:
    CKFolderTarget(fs::path folder, const sCaptureRange& range, const CKMusic* music, bool mute)
        : m_folder(std::move(folder)), m_range(range), m_music(music), m_mute(mute) {}

    // Nothing is held open between frames; each Write makes its own file.
    bool Open(std::string&) override { return true; }

    // The function captures nothing, so the pool's threads can run it on different frames without
    // sharing state of this target.
    CKFrameWriterPool::Encode Encoder() override {
        return [](const Platform::Image& frame, std::vector<std::uint8_t>& out) {
            return Platform::EncodeOpaquePng(frame.GetWidth(), frame.GetHeight(),
                                             frame.GetPixels().data(), out);
        };
    }

    bool Write(std::int64_t index, const Platform::Image&,
               const std::vector<std::uint8_t>& encoded) override {
        // Under a temporary name until whole: a half-written file would pass for a frame, and
        // one an earlier capture left stays as it was until this one's is complete.
        const std::string path = (m_folder / CaptureFrameName(index)).string();
        CKTemporaryFile file;
        std::string error;
        if (!file.Create(path, error)) {
            writeError = error;
            return false;
        }
        // The result of closing counts as well, since some write errors show only then; a frame is
        // committed only after both have gone through.
        if (!WriteFully(file.Fd(), encoded.data(), encoded.size()) || !file.CloseFd()) {
            writeError = "cannot write the frame " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!file.Commit(error)) {
            writeError = error;
            return false;
        }
        return true;
    }

    // Frames are numbered from 0, so with 120 written the folder keeps 0 to 119. The old note has
    // to go before WriteBeside runs, because a piece writes its new note there. Failing to remove
    // it is ignored, as usually there is none.
    int Close(std::int64_t written, bool stopped) override {
        // Frames an earlier capture left past the ones this one wrote are not part of it, nor
        // is the note of a piece it was.
        RemoveFramesFrom(m_folder, written);
        std::error_code ignored;
        fs::remove(m_folder / kPieceNoteName, ignored);
        const int closed = WriteBeside(written);
        if (closed == 0 && stopped) {
            Say("kept " + std::to_string(written) + " frames" +
                (m_music ? " and the sound of their " + FormatSeconds(written) : "") + " in " +
                m_folder.string());
        }
        return closed;
    }

protected:
    // What the folder holds beside the frames kept: their sound (a piece: its note instead).
    virtual int WriteBeside(std::int64_t written) {
        // The sound of exactly the frames kept, so that picture and sound stay together.
        const std::int64_t start = m_range.SoundFrameOf(0);
        // The count is the difference of two grid positions, not the length of `written` frames
        // taken alone, so that neighbouring pieces meet without a gap or an overlap. At 24
        // frames/s with firstFrame 1, one frame runs from sound frame 1838 to 3675, which is 1837,
        // while a lone frame from 0 would give 1838.
        const std::int64_t count = m_range.SoundFrameOf(written) - start;
        std::vector<float> samples;
        // `first` counts from the start of this capture, hence the added `start`. When muted, or
        // when the music cannot be read, `out` stays as the writer handed it over, and the file
        // keeps its full length. `samples` lives outside so that its memory serves every call.
        const auto source = [&](std::int64_t first, std::int64_t frames, float* out) {
            if (!m_mute && Succeeded(m_music->GetSamples(start + first, frames, samples))) {
                std::copy(samples.begin(), samples.end(), out);
            }
        };
        const std::string wav = (m_folder / "soundtrack.wav").string();
        CKTemporaryFile file;
        std::string error;
        if (!file.Create(wav, error)) {
            Fail(error);
            return 1;
        }
        // WriteFrom takes the path, not the descriptor, so the descriptor is given up first.
        file.CloseFd();
        if (Failed(Platform::WavWriter::WriteFrom(file.Path(), count, source, error))) {
            // The writer names the temporary file; the user knows the sound by its own name.
            const std::size_t reason = error.rfind(": ");
            // An error that begins with "cannot write " has its path dropped and only the part
            // from the last ": " kept: "cannot write /a/tmp: No space left on device" gives ": No
            // space left on device" after the WAV's own name. Any other error is appended whole.
            Fail("cannot write " + wav +
                 (error.rfind("cannot write ", 0) != 0 ? ": " + error
                  : reason != std::string::npos        ? error.substr(reason)
                                                       : std::string()));
            return 1;
        }
        if (!file.Commit(error)) {
            Fail(error);
            return 1;
        }
        return 0;
    }

    fs::path m_folder;

private:
    // Called only when there is music, so never for a piece, whose range is empty and has an fps
    // of 0. 300 frames at 30 give "10.00 s".
    std::string FormatSeconds(std::int64_t frames) const {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f s", static_cast<double>(frames) / m_range.fps);
        return text;
    }

    sCaptureRange m_range;
    // None for a piece.
    const CKMusic* m_music;
    bool m_mute;
};

// A slice's piece: the frames, and the note of what they are in place of the sound, which the
// join makes for the whole range at once.
class CKPieceTarget : public CKFolderTarget {
public:
    // The empty range and the null music are never used for sound, because WriteBeside is
    // overridden; the null also keeps Close from mentioning sound.
    CKPieceTarget(fs::path folder, const sPieceNote& note)
        : CKFolderTarget(std::move(folder), {}, nullptr, true), m_note(note) {}

private:
    // A soundtrack left by an earlier whole capture would not belong to this piece, so it is
    // removed. The note gets the count really kept, which is below the slice's length when the run
    // was stopped early.
    int WriteBeside(std::int64_t written) override {
        std::error_code ignored;
        fs::remove(m_folder / "soundtrack.wav", ignored);
        sPieceNote note = m_note;
        note.frames = written;
        const fs::path path = m_folder / kPieceNoteName;
        std::ofstream out(path);
        out << note.Text();
        // Closed before the test, because buffered text may fail to reach the disk only when it is
        // flushed.
        out.close();
        if (!out) {
            Fail("cannot write " + path.string());
            return 1;
        }
        return 0;
    }

    sPieceNote m_note;
};

// Has no Encoder of its own, so the pool does no encoding for it: raw pixels go to ffmpeg, which
// does that work.
class CKVideoTarget : public CKCaptureTarget {
public:
    CKVideoTarget(std::string ffmpeg, const sVideoFormat& format, std::string target,
                  std::int32_t width, std::int32_t height, int fps)
        : m_ffmpeg(std::move(ffmpeg)), m_format(format), m_target(std::move(target)),
          m_width(width), m_height(height), m_fps(fps) {}

    bool Open(std::string& error) override {
        if (!m_file.Create(m_target, error)) {
            return false;
        }
        // ffmpeg opens the file by its name itself.
        m_file.CloseFd();
        return m_stream.Start(m_ffmpeg, m_format, m_file.Path(), m_width, m_height, m_fps, error);
    }

    bool Write(std::int64_t, const Platform::Image& frame,
               const std::vector<std::uint8_t>&) override {
        // This only tells that the pipe broke; ffmpeg's own reason comes from Finish, in Close.
        if (!m_stream.WriteFrame(frame.GetPixels().data(), frame.GetPixels().size())) {
            writeError = "ffmpeg stopped taking frames";
            return false;
        }
        return true;
    }

    bool TakesSound() const override { return true; }
    // Runs on the rendering thread while Write runs on the pool's writer thread, so the two can be
    // inside m_stream at the same time.
    void QueueSound(std::vector<float> samples) override {
        m_stream.QueueSound(std::move(samples));
    }

    std::string Progress() const override {
        return "  encoded " + std::to_string(m_stream.EncodedFrames());
    }

    // ffmpeg has to be finished before Commit, or an incomplete video would take the destination's
    // name. When ffmpeg failed or no frame came, nothing is committed.
    int Close(std::int64_t written, bool stopped) override {
        WaitForEncoder(written);
        std::string error;
        const bool made = m_stream.Finish(error);
        if (!made) {
            Fail("ffmpeg could not make " + m_target + ": " + error);
            return 1;
        }
        if (written == 0) {
            Say("no frame was captured: no video kept");
            // An empty capture that was stopped is no error of the target; FinishCapture then
            // picks the status from the signal or the failure.
            return stopped ? 0 : 1;
        }
        if (!m_file.Commit(error)) {
            Fail(error);
            return 1;
        }
        if (stopped) {
            Say("kept " + m_target + " with its first " + std::to_string(written) + " frames");
        }
        return 0;
    }

private:
    // ffmpeg still encodes the frames it holds after the last one; its count shows meanwhile.
    void WaitForEncoder(std::int64_t written) {
        // Has to come before the loop: ffmpeg exits only after its input ends, and the loop waits
        // for that exit.
        m_stream.EndInput();
        // Frames encoded during the capture are passed as already done, so the rate shown covers
        // only those encoded during this wait.
        CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(), written,
                                   std::min(m_stream.EncodedFrames(), written));
        // Waits for the process and not for the count, since ffmpeg may still be completing the
        // file after its last frame. The count is capped at `written`, so the line cannot show
        // more frames than there are.
        while (written > 0 && m_stream.Running()) {
            const std::int64_t encoded = std::min(m_stream.EncodedFrames(), written);
            progress.Update(encoded, "encoding frame " + std::to_string(encoded) + "/" +
                                         std::to_string(written));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string m_ffmpeg;
    // A reference, so the format has to outlive the target.
    const sVideoFormat& m_format;
    std::string m_target;
    std::int32_t m_width;
    std::int32_t m_height;
    int m_fps;
    CKTemporaryFile m_file;
    CKVideoStream m_stream;
};

// A YUV4MPEG2 stream into a file (made under a temporary name) or onto standard output.
class CKYuvTarget : public CKCaptureTarget {
public:
    CKYuvTarget(std::string target, std::int32_t width, std::int32_t height, int fps)
        : m_target(std::move(target)), m_width(width), m_height(height), m_fps(fps) {}

    bool Open(std::string& error) override {
        if (m_target == "-") {
            // Standard output gets no temporary file, so m_file stays unused and nothing is
            // committed at the end.
            m_fd = STDOUT_FILENO;
        } else if (m_file.Create(m_target, error)) {
            m_fd = m_file.Fd();
        } else {
            return false;
        }
        const std::string header = CKYuvStream::Header(m_width, m_height, m_fps);
        if (!WriteFully(m_fd, header.data(), header.size())) {
            error = "cannot write the stream to " + Name() + ": " + std::strerror(errno);
            return false;
        }
        // From here on this is the length the file can be cut back to.
        m_wholeBytes = static_cast<off_t>(header.size());
        return true;
    }

    CKFrameWriterPool::Encode Encoder() override {
        return [](const Platform::Image& frame, std::vector<std::uint8_t>& out) {
            CKYuvStream::EncodeFrame(frame, out);
            return true;
        };
    }

    bool Write(std::int64_t, const Platform::Image&,
               const std::vector<std::uint8_t>& encoded) override {
        if (!WriteFully(m_fd, encoded.data(), encoded.size())) {
            // Saved at once, because building the message may change errno.
            const int reason = errno;
            writeError = m_target == "-"
                             ? "standard output was closed"
                             : "cannot write " + m_target + ": " + std::strerror(reason);
            // A stream cut short ends with its last whole frame, never with part of one.
            if (m_target != "-" && ftruncate(m_fd, m_wholeBytes) != 0) {
                writeError += " (and it could not be cut back to its last whole frame)";
            }
            return false;
        }
        // Grows only after a whole frame went out. With a header of 50 bytes and two frames of
        // 1000 it stands at 2050; if the third breaks off after 300 bytes, the file is cut from
        // 2350 back to 2050.
        m_wholeBytes += static_cast<off_t>(encoded.size());
        return true;
    }

    int Close(std::int64_t written, bool stopped) override {
        if (m_target == "-") {
            if (stopped) {
                Say("the stream holds " + std::to_string(written) + " frames");
            }
            // What went down standard output cannot be taken back or renamed, so there is nothing
            // to commit and nothing left to fail here.
            return 0;
        }
        if (written == 0) {
            Say("no frame was captured: no stream kept");
            return stopped ? 0 : 1;
        }
        std::string error;
        // The data is forced to disk before the file takes its final name, so that a crash in
        // between does not leave that name on missing data. If fsync fails, Commit is not tried
        // and `error` stays empty, which is why the message has a fallback.
        if (fsync(m_fd) != 0 || !m_file.Commit(error)) {
            Fail(error.empty() ? "cannot write " + m_target : error);
            return 1;
        }
        if (stopped) {
            Say("kept " + m_target + " with its first " + std::to_string(written) + " frames");
        }
        return 0;
    }

private:
    std::string Name() const { return m_target == "-" ? "standard output" : m_target; }

    std::string m_target;
    std::int32_t m_width;
    std::int32_t m_height;
    int m_fps;
    CKTemporaryFile m_file;
    // Borrowed from m_file or standard output; this class does not close it itself.
    int m_fd = -1;
    // The header and the frames written whole.
    off_t m_wholeBytes = 0;
};

} // namespace

// Rounds up in whole numbers, without the drift of floating point: at 24 frames/s one frame is
// 1837.5 sound frames and gives 1838, two give exactly 3675. The first test also keeps an fps of 0
// from dividing.
std::int64_t CaptureSoundFrames(std::int64_t frames, int fps) {
    if (fps <= 0 || frames <= 0) {
        return 0;
    }
    return frames * CKMusic::kSampleRate / fps + (frames * CKMusic::kSampleRate % fps != 0 ? 1 : 0);
}

// Only a video uses `ffmpeg`. The folder target keeps the address of `music` and reads it in
// Close, so the music has to stay loaded until then.
std::unique_ptr<CKCaptureTarget> MakeCaptureTarget(const sCommandLine& commandLine,
                                                   eCaptureKind kind, const std::string& ffmpeg,
                                                   std::int32_t width, std::int32_t height,
                                                   const sCaptureRange& range, CKMusic& music) {
    const std::string& target = commandLine.captureTarget;
    switch (kind) {
        case eCaptureKind::VIDEO:
            return std::make_unique<CKVideoTarget>(ffmpeg, *VideoFormatFor(target), target, width,
                                                   height, range.fps);
        case eCaptureKind::YUV_STREAM:
            return std::make_unique<CKYuvTarget>(target, width, height, range.fps);
        default:
            return std::make_unique<CKFolderTarget>(target, range, &music,
                                                    commandLine.settings.mute != 0);
    }
}

std::unique_ptr<CKCaptureTarget> MakePieceTarget(const std::string& folder,
                                                 const sPieceNote& note) {
    return std::make_unique<CKPieceTarget>(folder, note);
}
