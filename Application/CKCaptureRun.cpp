#include "Application/CKCaptureRun.h"

#include "Application/CKCaptureChecks.h"
#include "Application/CKCaptureProgress.h"
#include "Application/CKCaptureStop.h"
#include "Application/CKFrameWriterPool.h"
#include "Application/CKMusic.h"
#include "Application/CKOfflineRun.h"
#include "Application/CKVideoStream.h"
#include "Application/CKYuvStream.h"
#include "Generic/CKLogFile.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/PngWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kDefaultWidth = 1024;
constexpr std::int32_t kDefaultHeight = 768;
// Frames handed over and not yet written, per worker: enough to keep every worker busy while
// the renderer runs ahead, few enough that memory stays a handful of frames.
constexpr std::size_t kFramesPerWorker = 2;

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Capture", CKWString::FromUtf8(text));
}

void Say(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
}

struct sCaptureRange {
    double from = 0.0;
    int fps = 0;
    std::int64_t frames = 0;
    std::int64_t firstSoundFrame = 0;
};

// A file made under a temporary name beside its destination and put in its place only when it
// is whole, so that an existing file stays as it was until then and a failed run leaves nothing.
class CKPendingFile {
public:
    bool Create(const std::string& destination, std::string& error) {
        m_destination = destination;
        const fs::path target(destination);
        const std::string extension = target.extension().string();
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        std::string name(1, '.');
        name += target.stem().string();
        name += ".kvt-XXXXXX";
        name += extension;
        std::string pattern = (folder / name).string();
        m_fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
        if (m_fd < 0) {
            error = "cannot make a file beside " + destination;
            return false;
        }
        // The finished file gets the permissions a new file of the user would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(m_fd, 0666 & ~mask);
        m_path = pattern;
        return true;
    }
    ~CKPendingFile() {
        CloseFd();
        if (!m_path.empty()) {
            std::error_code ignored;
            fs::remove(m_path, ignored);
        }
    }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    void CloseFd() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    bool Commit(std::string& error) {
        CloseFd();
        std::error_code failure;
        fs::rename(m_path, m_destination, failure);
        if (failure) {
            error = "cannot put " + m_destination + " in place: " + failure.message();
            return false;
        }
        m_path.clear();
        return true;
    }

private:
    std::string m_destination;
    std::string m_path;
    int m_fd = -1;
};

// Where the frames of a capture go.
class CKCaptureSink {
public:
    virtual ~CKCaptureSink() = default;
    // Made ready before the first frame; false with the reason.
    virtual bool Open(std::string& error) = 0;
    // The work done on the pool's threads, or none.
    virtual CKFrameWriterPool::Encode Encoder() { return {}; }
    // Frame `index` in order, on the pool's writer thread.
    virtual bool Write(std::int64_t index, const Platform::Image& frame,
                       const std::vector<std::uint8_t>& encoded) = 0;
    // The sound of each frame rendered, on the rendering thread, for targets that stream it.
    virtual bool TakesSound() const { return false; }
    virtual void QueueSound(std::vector<float> /*samples*/) {}
    // After the last frame: `written` frames are kept. 0, or 1 with the reason given.
    virtual int Close(std::int64_t written, bool stopped) = 0;
    // A note for the progress line (the encoder's count of frames).
    virtual std::string Progress() const { return {}; }
    // Why the last write failed.
    std::string writeError;
};

class CKFolderSink : public CKCaptureSink {
public:
    CKFolderSink(fs::path folder, const sCaptureRange& range, CKMusic& music, bool mute)
        : m_folder(std::move(folder)), m_range(range), m_music(music), m_mute(mute) {}

    bool Open(std::string&) override { return true; }

    CKFrameWriterPool::Encode Encoder() override {
        return [](const Platform::Image& frame, std::vector<std::uint8_t>& out) {
            return Platform::EncodeOpaquePng(frame.GetWidth(), frame.GetHeight(),
                                             frame.GetPixels().data(), out);
        };
    }

    bool Write(std::int64_t index, const Platform::Image&,
               const std::vector<std::uint8_t>& encoded) override {
        const fs::path path = m_folder / CaptureFrameName(index);
        std::FILE* file = std::fopen(path.string().c_str(), "wb");
        bool ok = file && std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
        ok = file && std::fclose(file) == 0 && ok;
        if (!ok) {
            // A half-written file would pass for a frame.
            std::error_code ignored;
            fs::remove(path, ignored);
            writeError = "cannot write the frame " + path.string();
        }
        return ok;
    }

    int Close(std::int64_t written, bool stopped) override {
        // Frames an earlier capture left past the ones this one wrote are not part of it.
        RemoveFramesFrom(m_folder, written);
        // The sound of exactly the frames kept, so that picture and sound stay together.
        const std::int64_t count = CaptureSoundFrames(written, m_range.fps);
        std::vector<float> samples;
        const auto source = [&](std::int64_t first, std::int64_t frames, float* out) {
            if (!m_mute &&
                Succeeded(m_music.GetSamples(m_range.firstSoundFrame + first, frames, samples))) {
                std::copy(samples.begin(), samples.end(), out);
            }
        };
        const fs::path wav = m_folder / "soundtrack.wav";
        std::string error;
        if (Failed(Platform::WavWriter::WriteFrom(wav.string(), count, source, error))) {
            Fail("cannot write " + wav.string() + ": " + error);
            return 1;
        }
        if (stopped) {
            Say("kept " + std::to_string(written) + " frames and the sound of their " +
                FormatSeconds(written) + " in " + m_folder.string());
        }
        return 0;
    }

private:
    std::string FormatSeconds(std::int64_t frames) const {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f s", static_cast<double>(frames) / m_range.fps);
        return text;
    }

    fs::path m_folder;
    sCaptureRange m_range;
    CKMusic& m_music;
    bool m_mute;
};

class CKVideoSink : public CKCaptureSink {
public:
    CKVideoSink(std::string ffmpeg, const sVideoFormat& format, std::string target,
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
        if (!m_stream.WriteFrame(frame.GetPixels().data(), frame.GetPixels().size())) {
            writeError = "ffmpeg stopped taking frames";
            return false;
        }
        return true;
    }

    bool TakesSound() const override { return true; }
    void QueueSound(std::vector<float> samples) override {
        m_stream.QueueSound(std::move(samples));
    }

    std::string Progress() const override {
        return "  encoded " + std::to_string(m_stream.EncodedFrames());
    }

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
        m_stream.EndInput();
        CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(), written,
                                   std::min(m_stream.EncodedFrames(), written));
        while (written > 0 && m_stream.Running()) {
            const std::int64_t encoded = std::min(m_stream.EncodedFrames(), written);
            progress.Update(encoded, "encoding frame " + std::to_string(encoded) + "/" +
                                         std::to_string(written));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string m_ffmpeg;
    const sVideoFormat& m_format;
    std::string m_target;
    std::int32_t m_width;
    std::int32_t m_height;
    int m_fps;
    CKPendingFile m_file;
    CKVideoStream m_stream;
};

// A YUV4MPEG2 stream into a file (made under a temporary name) or onto standard output.
class CKYuvSink : public CKCaptureSink {
public:
    CKYuvSink(std::string target, std::int32_t width, std::int32_t height, int fps)
        : m_target(std::move(target)), m_width(width), m_height(height), m_fps(fps) {}

    bool Open(std::string& error) override {
        if (m_target == "-") {
            m_fd = STDOUT_FILENO;
        } else if (m_file.Create(m_target, error)) {
            m_fd = m_file.Fd();
        } else {
            return false;
        }
        const std::string header = CKYuvStream::Header(m_width, m_height, m_fps);
        if (!WriteFully(m_fd, header.data(), header.size())) {
            error = "cannot write the stream to " + Name();
            return false;
        }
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
            writeError =
                m_target == "-" ? "standard output was closed" : "cannot write " + m_target;
            return false;
        }
        return true;
    }

    int Close(std::int64_t written, bool stopped) override {
        if (m_target == "-") {
            if (stopped) {
                Say("the stream holds " + std::to_string(written) + " frames");
            }
            return 0;
        }
        if (written == 0) {
            Say("no frame was captured: no stream kept");
            return stopped ? 0 : 1;
        }
        std::string error;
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
    CKPendingFile m_file;
    int m_fd = -1;
};

// Everything that would stop the run, before the demo is even made: the message, or empty.
std::string CheckCapture(const sCommandLine& commandLine, eCaptureKind kind, std::int32_t width,
                         std::int32_t height, std::string& ffmpeg) {
    const std::string& target = commandLine.captureTarget;
    if (kind == eCaptureKind::FOLDER) {
        return CheckFrameFolder(target, commandLine.overwrite);
    }
    std::string problem = CheckEvenSize(width, height);
    if (!problem.empty()) {
        return problem;
    }
    if (kind == eCaptureKind::YUV_STREAM) {
        if (target == "-") {
            return isatty(STDOUT_FILENO) == 1
                       ? "--capture - writes a video stream to standard output, which is a "
                         "terminal: send it into a player or an encoder (kvt --capture - ... | "
                         "ffplay -)"
                       : std::string();
        }
        return CheckFileDestination(target, commandLine.overwrite);
    }
    ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
        return "a capture to a video file needs ffmpeg, which is not installed (Debian package "
               "ffmpeg: apt-get install ffmpeg); capture to a folder of PNG frames or to a .y4m "
               "stream instead";
    }
    const sVideoFormat& format = *VideoFormatFor(target);
    const std::vector<std::string> encoders = CKVideoStream::ListEncoders(ffmpeg);
    for (const std::string& encoder : {format.videoEncoder, format.audioEncoder}) {
        if (std::find(encoders.begin(), encoders.end(), encoder) == encoders.end()) {
            return "this ffmpeg has no " + encoder + " encoder, which a " + format.extension +
                   " video needs; try another kind of video, a folder or a .y4m stream";
        }
    }
    return CheckFileDestination(target, commandLine.overwrite);
}

std::unique_ptr<CKCaptureSink> MakeSink(const sCommandLine& commandLine, eCaptureKind kind,
                                        const std::string& ffmpeg, std::int32_t width,
                                        std::int32_t height, const sCaptureRange& range,
                                        CKMusic& music) {
    const std::string& target = commandLine.captureTarget;
    switch (kind) {
        case eCaptureKind::VIDEO:
            return std::make_unique<CKVideoSink>(ffmpeg, *VideoFormatFor(target), target, width,
                                                 height, range.fps);
        case eCaptureKind::YUV_STREAM:
            return std::make_unique<CKYuvSink>(target, width, height, range.fps);
        default:
            return std::make_unique<CKFolderSink>(target, range, music,
                                                  commandLine.settings.mute != 0);
    }
}

// The frames rendered and handed to the pool, the read-back of each running while the next is
// rendered.
class CKCaptureLoop {
public:
    CKCaptureLoop(sOfflineDemo& offline, CKCaptureSink& sink, const sCaptureRange& range, bool mute)
        : m_offline(offline), m_sink(sink), m_range(range), m_mute(mute),
          m_pool(CKFrameWriterPool::DefaultWorkers(),
                 CKFrameWriterPool::DefaultWorkers() * kFramesPerWorker, sink.Encoder(),
                 [&sink](std::int64_t index, const Platform::Image& frame,
                         const std::vector<std::uint8_t>& encoded) {
                     return sink.Write(index, frame, encoded);
                 }) {}

    // The signal that stopped the run, or 0. `failed` tells a frame that could not be made.
    int Run(const CKCaptureStop& stop, bool& failed) {
        Platform::Device& device = *m_offline.window.device;
        CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(),
                                   m_range.frames);
        int signal = 0;
        failed = false;
        std::int64_t rendered = 0;
        for (std::int64_t i = 0; i < m_range.frames && !failed; ++i) {
            if ((signal = stop.Received()) != 0) {
                break;
            }
            const double t = m_range.from + static_cast<double>(i) / m_range.fps;
            m_offline.RenderFrameAt(t, i == 0 ? 0.0 : 1000.0 / m_range.fps);
            if (Failed(device.QueueBackBufferRead(static_cast<std::uint32_t>(i % 2)))) {
                m_sink.writeError = "cannot read the frame at " + std::to_string(t) + " s";
                failed = true;
                break;
            }
            ++rendered;
            failed = i > 0 && !HandOver(i - 1);
            char text[96];
            std::snprintf(text, sizeof(text), "frame %lld/%lld  music %.2f s",
                          static_cast<long long>(i + 1), static_cast<long long>(m_range.frames), t);
            progress.Update(i + 1, text + m_sink.Progress());
        }
        if (!failed && rendered > 0) {
            failed = !HandOver(rendered - 1);
        }
        failed = !m_pool.Finish() || failed;
        progress.Finish();
        return signal;
    }

    std::int64_t Written() const { return m_pool.Written(); }

private:
    // Frame `index`, read back while the frame after it was rendered, to the pool; its sound to
    // a target that streams it.
    bool HandOver(std::int64_t index) {
        if (Failed(m_offline.window.device->TakeBackBufferRead(
                static_cast<std::uint32_t>(index % 2), m_frame))) {
            m_sink.writeError = "cannot read frame " + std::to_string(index);
            return false;
        }
        if (m_sink.TakesSound()) {
            const std::int64_t first = CaptureSoundFrames(index, m_range.fps);
            const std::int64_t count = CaptureSoundFrames(index + 1, m_range.fps) - first;
            std::vector<float> samples;
            if (m_mute || Failed(m_offline.demo->m_music->GetSamples(
                              m_range.firstSoundFrame + first, count, samples))) {
                samples.assign(static_cast<std::size_t>(count) * 2, 0.0f);
            }
            m_sink.QueueSound(std::move(samples));
        }
        return m_pool.Submit(m_frame);
    }

    sOfflineDemo& m_offline;
    CKCaptureSink& m_sink;
    sCaptureRange m_range;
    bool m_mute;
    CKFrameWriterPool m_pool;
    Platform::Image m_frame;
};

} // namespace

std::int64_t CaptureSoundFrames(std::int64_t frames, int fps) {
    if (fps <= 0 || frames <= 0) {
        return 0;
    }
    return frames * CKMusic::kSampleRate / fps + (frames * CKMusic::kSampleRate % fps != 0 ? 1 : 0);
}

int RunCapture(const sCommandLine& commandLine) {
    const eCaptureKind kind = CaptureKindOf(commandLine.captureTarget);
    const std::int32_t width = commandLine.sizeGiven ? commandLine.settings.width : kDefaultWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kDefaultHeight;
    std::string ffmpeg;
    const std::string problem = CheckCapture(commandLine, kind, width, height, ffmpeg);
    if (!problem.empty()) {
        Fail(problem);
        return 1;
    }
    // From here on a signal lets the run end tidily: one during the set-up stops it before the
    // first frame, with nothing made.
    const CKCaptureStop stop;
    g_displaySettings = commandLine.settings;
    sOfflineDemo offline;
    if (Failed(offline.Create(width, height, false))) {
        return 1;
    }
    CKMusic& music = *offline.demo->m_music;
    const double length = music.GetLength();
    if (commandLine.from >= length) {
        Fail("--from lies at or after the end of the music");
        return 1;
    }
    sCaptureRange range;
    range.from = commandLine.from;
    range.fps = commandLine.framesPerSecond;
    const double to = commandLine.to < 0.0f ? length : std::min<double>(commandLine.to, length);
    range.frames = CaptureFrameCount(range.from, to, range.fps);
    range.firstSoundFrame = std::llround(range.from * CKMusic::kSampleRate);

    std::unique_ptr<CKCaptureSink> sink =
        MakeSink(commandLine, kind, ffmpeg, width, height, range, music);
    std::string error;
    if (!sink->Open(error)) {
        Fail(error);
        return 1;
    }
    bool failed = false;
    std::int64_t written = 0;
    int signal = 0;
    {
        CKCaptureLoop loop(offline, *sink, range, commandLine.settings.mute != 0);
        signal = loop.Run(stop, failed);
        written = loop.Written();
    }
    if (failed) {
        Fail(sink->writeError.empty() ? "the capture failed" : sink->writeError);
    }
    const int closed = sink->Close(written, signal != 0 || failed);
    if (failed || closed != 0) {
        return 1;
    }
    return signal != 0 ? CKCaptureStop::ExitStatusFor(signal) : 0;
}
