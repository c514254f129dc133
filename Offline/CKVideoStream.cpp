/*
 * Runs ffmpeg as a child fed through pipes and turns its end into a result or an error text. The
 * caller's thread writes the picture, one thread drains the queued sound into a second pipe, and
 * another reads progress and messages from a third, so no pipe has to wait for the thread of
 * another. The mutex guards the sound queue, its end flag and the kept messages. Start comes
 * first, then frames and sound, then Finish, which joins the sound thread, waits for the child and
 * joins the reader, in that order.
 */
#include "Offline/CKVideoStream.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Raw samples carry no header, so ffmpeg knows the rate and channel count only from its command
// line: the blocks given to QueueSound have to match these two.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// Bounds on what a talkative ffmpeg can make us hold: the last 12 messages, each cut to 400 bytes.
constexpr std::size_t kKeptMessages = 12;
constexpr std::size_t kLongestMessage = 400;
// Our ends of the pipes sit above the descriptors the child gets, so that placing them cannot
// collide with one of them.
constexpr int kLowestOwnFd = 10;

// A few encoder threads keep up with the renderer; x264's default of one and a half a core
// would double ffmpeg's memory for no speed on a machine the renderer already fills.
const sVideoFormat kFormats[] = {
    {".mp4",
     "mp4",
     "libx264",
     "aac",
     {"-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf", "18", "-threads", "4", "-b:a", "192k"}},
    {".mkv",
     "matroska",
     "libx264",
     "aac",
     {"-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf", "18", "-threads", "4", "-b:a", "192k"}},
    {".webm",
     "webm",
     "libvpx-vp9",
     "libopus",
     {"-pix_fmt", "yuv420p", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf",
      "30", "-b:v", "0", "-threads", "4", "-ar", "48000", "-b:a", "160k"}},
};

// The keys of ffmpeg's -progress output; any other line it writes is a message.
bool IsProgressKey(const std::string& key) {
    static const char* const keys[] = {"frame",       "fps",         "bitrate",  "total_size",
                                       "out_time_us", "out_time_ms", "out_time", "dup_frames",
                                       "drop_frames", "speed",       "progress"};
    // These keys carry stream numbers in their names, so only the prefix can be matched.
    if (key.rfind("stream_", 0) == 0) {
        return true;
    }
    return std::any_of(std::begin(keys), std::end(keys),
                       [&](const char* known) { return key == known; });
}

// Both ends are close-on-exec, so a child gets just the copies its file actions make; a stray
// write end in another child would hold back the end of file. On failure nothing stays open and
// `ends` must not be used.
bool MakePipe(int ends[2]) {
    int raw[2];
    if (pipe2(raw, O_CLOEXEC) != 0) {
        return false;
    }
    // F_DUPFD_CLOEXEC takes the lowest free number from kLowestOwnFd up; the low originals are
    // then closed.
    ends[0] = fcntl(raw[0], F_DUPFD_CLOEXEC, kLowestOwnFd);
    ends[1] = fcntl(raw[1], F_DUPFD_CLOEXEC, kLowestOwnFd);
    close(raw[0]);
    close(raw[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        if (ends[0] >= 0) {
            close(ends[0]);
        }
        if (ends[1] >= 0) {
            close(ends[1]);
        }
        return false;
    }
    return true;
}

// Owns the spawn actions and attributes for one child. The caller adds its descriptor actions
// before Spawn; copying is barred because two owners would destroy the same objects twice.
struct sSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sSpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The child starts with the default signal actions and none blocked: SIGPIPE, which a
        // capture ignores, stays fatal for it.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Group 0 means a new group whose id is the child's own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        // posix_spawn heeds only the attributes whose flags are set here; without a flag the value
        // set above has no effect.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETPGROUP);
    }
    ~sSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    sSpawnSetup(const sSpawnSetup&) = delete;
    sSpawnSetup& operator=(const sSpawnSetup&) = delete;
};

// The child, or -1 with the reason in `error`.
// The encoders running, for EndEncodersNow: a signal handler reads them, so each is a lock-free
// atomic in static storage, taken while its process runs.
constexpr int kEncoderSlots = 8;
std::atomic<pid_t> s_encoders[kEncoderSlots];

// The exchange succeeds only on a slot that still holds 0, so two streams starting at once cannot
// claim the same one.
void KeepEncoder(pid_t child) {
    for (std::atomic<pid_t>& slot : s_encoders) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, child)) {
            return;
        }
    }
}

// A pid that was waited for may be given to an unrelated process, so it has to leave the table or
// EndEncodersNow would signal that one. A pid that is not in the table changes nothing.
void ForgetEncoder(pid_t child) {
    for (std::atomic<pid_t>& slot : s_encoders) {
        pid_t kept = child;
        if (slot.compare_exchange_strong(kept, 0)) {
            return;
        }
    }
}

// argv points into `arguments`, which outlives the call, and ends with the null that exec needs.
// arguments[0] is used as a path: posix_spawn does not search PATH. It returns its error number
// instead of setting errno, hence the extra out parameter.
pid_t Spawn(const std::vector<std::string>& arguments, sSpawnSetup& setup, int* error = nullptr) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawn(&child, arguments[0].c_str(), &setup.actions, &setup.attributes,
                                   argv.data(), environ);
    if (error) {
        *error = failed;
    }
    return failed == 0 ? child : -1;
}

} // namespace

// A pipe may take part of a buffer: if 600 of 1000 bytes go, the loop goes on with the other 400.
// A signal that interrupts the call is no failure. EPIPE comes back as an error only while SIGPIPE
// is ignored; otherwise the signal ends the process first.
bool WriteFully(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Compares the end of the lowered name, so "Clip.MP4" finds ".mp4". The size test keeps the
// subtraction from wrapping on names shorter than the extension. The result points into the static
// table and needs no freeing.
const sVideoFormat* VideoFormatFor(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const sVideoFormat& format : kFormats) {
        if (lower.size() >= format.extension.size() &&
            lower.compare(lower.size() - format.extension.size(), format.extension.size(),
                          format.extension) == 0) {
            return &format;
        }
    }
    return nullptr;
}

std::vector<std::string> CKVideoStream::ListEncoders(const std::string& ffmpeg) {
    std::vector<std::string> encoders;
    int out[2];
    if (!MakePipe(out)) {
        return encoders;
    }
    sSpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out[1], 1);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t child = Spawn({ffmpeg, "-hide_banner", "-nostdin", "-encoders"}, setup);
    // Our copy of the write end must go before the read loop, or the loop would never see the end
    // of file.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Reads to the end before waiting for the child: a child blocked on a full pipe would never
    // exit.
    while (child > 0 &&
           ((got = read(out[0], buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR))) {
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(out[0]);
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Lines " V....D libx264   description": the flags, then the name.
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline; find then gives npos and min turns that into the end
        // of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t flags = line.find_first_not_of(' ');
        // In " V....D libx264   description" the flags start at 1, the space after the six of them
        // is at 7 and the name runs from 8 to 15. The legend above the list has lines of the same
        // shape, but with an '=', which drops them.
        if (flags == std::string::npos || line.size() < flags + 7 || line[flags + 6] != ' ' ||
            line.find('=') != std::string::npos) {
            continue;
        }
        const std::size_t name = line.find_first_not_of(' ', flags + 6);
        const std::size_t nameEnd = line.find(' ', name);
        if (name != std::string::npos) {
            encoders.push_back(line.substr(name, nameEnd == std::string::npos ? std::string::npos
                                                                              : nameEnd - name));
        }
    }
    return encoders;
}

// Makes the three pipes, spawns ffmpeg and starts the two threads only once there is a child to
// serve. Each early return closes the descriptors made so far, so a failed start leaves no thread
// and no pipe behind.
bool CKVideoStream::Start(const std::string& ffmpeg, const sVideoFormat& format,
                          const std::string& output, std::int32_t width, std::int32_t height,
                          int fps, std::string& error) {
    int video[2];
    int audio[2];
    int messages[2];
    if (!MakePipe(video)) {
        error = std::string("no pipe for the picture: ") + std::strerror(errno);
        return false;
    }
    if (!MakePipe(audio)) {
        error = std::string("no pipe for the sound: ") + std::strerror(errno);
        close(video[0]);
        close(video[1]);
        return false;
    }
    if (!MakePipe(messages)) {
        error = std::string("no pipe for ffmpeg's messages: ") + std::strerror(errno);
        for (int fd : {video[0], video[1], audio[0], audio[1]}) {
            close(fd);
        }
        return false;
    }
    std::vector<std::string> arguments = {
        ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-nostats", "-progress", "pipe:2",
        // The run made the file it writes into (a temporary name beside the video).
        "-y",
        // Raw inputs need no probing: without these ffmpeg would read seconds of one input
        // before it reads the other, while the run cannot write the one without the other.
        // The picture: raw frames on standard input.
        "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "rgb0",
        "-video_size", std::to_string(width) + "x" + std::to_string(height), "-framerate",
        std::to_string(fps), "-i", "pipe:0",
        // The sound: raw samples on descriptor 3.
        "-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar",
        std::to_string(kSampleRate), "-ac", std::to_string(kChannels), "-i", "pipe:3", "-map",
        "0:v:0", "-map", "1:a:0", "-c:v", format.videoEncoder, "-c:a", format.audioEncoder};
    // ffmpeg applies options to the next file named after them, so the format's options have to
    // stand between the inputs and the output name.
    arguments.insert(arguments.end(), format.options.begin(), format.options.end());
    // "file:" keeps a name that starts with '-' or holds a ':' from reading as an option or
    // another protocol.
    arguments.insert(arguments.end(), {"-f", format.muxer, "file:" + output});

    sSpawnSetup setup;
    // The child sees the picture on 0, nothing useful on 1, messages and progress together on 2
    // and the sound on 3, as the arguments name them.
    posix_spawn_file_actions_adddup2(&setup.actions, video[0], 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, messages[1], 2);
    posix_spawn_file_actions_adddup2(&setup.actions, audio[0], 3);
    int spawnError = 0;
    m_child = Spawn(arguments, setup, &spawnError);
    // The child's ends are closed here whether or not it started. Held open, the read ends would
    // keep our writes from failing once ffmpeg is gone, and the write end of the messages would
    // keep ReadMessages from ever ending, and Finish with it.
    close(video[0]);
    close(audio[0]);
    close(messages[1]);
    m_video = video[1];
    m_sound = audio[1];
    if (m_child < 0) {
        error = "cannot start " + ffmpeg + ": " + std::strerror(spawnError);
        CloseFd(m_video);
        CloseFd(m_sound);
        close(messages[0]);
        return false;
    }
    KeepEncoder(m_child);
    // From here on the reader thread owns messages[0] and closes it itself.
    m_reader = std::thread(&CKVideoStream::ReadMessages, this, messages[0]);
    m_soundThread = std::thread(&CKVideoStream::FeedSound, this);
    return true;
}

// Uses only lock-free loads and kill, which a signal handler may call. The slots stay filled: the
// ended children are still to be waited for.
void CKVideoStream::EndEncodersNow() {
    for (std::atomic<pid_t>& slot : s_encoders) {
        const pid_t child = slot.load();
        if (child > 0) {
            kill(child, SIGKILL);
        }
    }
}

CKVideoStream::~CKVideoStream() {
    if (m_child > 0) {
        std::string ignored;
        Finish(ignored);
    }
}

// The reset to -1 makes a second close do nothing. That matters for m_sound, which both FeedSound
// and Finish close: its old number could by then belong to another file.
void CKVideoStream::CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Blocks while the pipe is full, which holds the renderer to ffmpeg's pace. Raw video has no frame
// marks, so `bytes` must be exactly width x height x 4, as 8294400 for 1920 x 1080; any other size
// would shift every later frame. False after EndInput.
bool CKVideoStream::WriteFrame(const std::uint8_t* rgba, std::size_t bytes) {
    return m_video >= 0 && WriteFully(m_video, rgba, bytes);
}

// Holds the lock just for the push; the write that may block happens in FeedSound.
void CKVideoStream::QueueSound(std::vector<float> samples) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundQueue.push_back(std::move(samples));
    m_soundWake.notify_one();
}

void CKVideoStream::FeedSound() {
    bool failed = false;
    for (;;) {
        std::vector<float> block;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_soundWake.wait(lock, [&] { return !m_soundQueue.empty() || m_soundEnded; });
            // Empty after the wait means the end flag is set. Blocks still queued at that point
            // are written first, since the flag alone does not end the loop.
            if (m_soundQueue.empty()) {
                break;
            }
            // The block is moved out so that the pipe write runs without the lock and QueueSound
            // need not wait for ffmpeg.
            block = std::move(m_soundQueue.front());
            m_soundQueue.pop_front();
        }
        // Once ffmpeg stopped reading, what is left is only taken off the queue.
        if (!failed) {
            for (float& sample : block) {
                // Mixed sound can pass full scale; a sample of 1.3 goes out as 1.0.
                sample = std::clamp(sample, -1.0f, 1.0f);
            }
            failed = !WriteFully(m_sound, block.data(), block.size() * sizeof(float));
        }
    }
    // The end of the samples is the end of the sound for ffmpeg.
    CloseFd(m_sound);
}

// Collects bytes until a line is complete, since one read may end inside a line or hold several.
// It runs until every write end of the pipe is closed, which is normally when ffmpeg exits.
void CKVideoStream::ReadMessages(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        // Either character ends a line; a "\r\n" pair gives an empty second line, which is dropped
        // below.
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const std::size_t equals = line.find('=');
            // "frame=120" sets the count to 120 and is not kept. A message that merely holds an
            // '=' has an unknown key before it and is kept.
            if (equals != std::string::npos && IsProgressKey(line.substr(0, equals))) {
                if (line.compare(0, equals, "frame") == 0) {
                    m_encoded = std::strtoll(line.c_str() + equals + 1, nullptr, 10);
                }
                continue;
            }
            if (!line.empty()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages.push_back(line.substr(0, kLongestMessage));
                if (m_messages.size() > kKeptMessages) {
                    m_messages.erase(m_messages.begin());
                }
            }
        }
        // A line without an end that never stops is not kept whole.
        if (pending.size() > 4 * kLongestMessage) {
            pending.erase(0, pending.size() - kLongestMessage);
        }
    }
    close(fd);
}

// Lines after the first are indented by two spaces, so that they sit under the first in the
// caller's error text.
std::string CKVideoStream::Messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const std::string& line : m_messages) {
        text += (text.empty() ? "" : "\n  ") + line;
    }
    return text;
}

// Polls without blocking. A child can be waited for only once, so when this call collects it, the
// status is stored for Finish and m_child is cleared to stop a second wait.
bool CKVideoStream::Running() {
    if (m_child <= 0) {
        return false;
    }
    int status = 0;
    const pid_t done = waitpid(m_child, &status, WNOHANG);
    if (done == m_child) {
        ForgetEncoder(m_child);
        m_status = status;
        m_child = -1;
        return false;
    }
    return done == 0;
}

// Closing the picture pipe is its end of file. The flag is set under the mutex so that FeedSound
// cannot miss the wake between testing it and going to sleep. A second call changes nothing.
void CKVideoStream::EndInput() {
    CloseFd(m_video);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundEnded = true;
    m_soundWake.notify_one();
}

bool CKVideoStream::Finish(std::string& error) {
    EndInput();
    // Comes before the wait for ffmpeg, which needs the end of the sound to finish the file, and
    // FeedSound closes that pipe as it ends. If ffmpeg died, the write fails and the rest of the
    // queue is dropped, so the join still returns.
    if (m_soundThread.joinable()) {
        m_soundThread.join();
    }
    CloseFd(m_sound);
    if (m_child > 0) {
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(m_child, &status, 0)) < 0 && errno == EINTR) {
        }
        // -1 stands for no known status and is tested before the status macros are used.
        m_status = done == m_child ? status : -1;
        ForgetEncoder(m_child);
        m_child = -1;
    }
    // Joined after the child is gone, so that its last words are in m_messages before they are
    // read below. Until then the thread keeps the message pipe from filling up and stalling
    // ffmpeg.
    if (m_reader.joinable()) {
        m_reader.join();
    }
    // Only a normal exit with status 0 counts as a finished file. Otherwise ffmpeg's own text is
    // preferred, then the signal or exit status.
    const bool made = m_status != -1 && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    if (!made) {
        const std::string messages = Messages();
        if (!messages.empty()) {
            error = messages;
        } else if (m_status != -1 && WIFSIGNALED(m_status)) {
            error = "ffmpeg ended by signal " + std::to_string(WTERMSIG(m_status));
        } else if (m_status != -1 && WIFEXITED(m_status)) {
            error = "ffmpeg exited with status " + std::to_string(WEXITSTATUS(m_status));
        } else {
            error = "ffmpeg could not be waited for";
        }
    }
    return made;
}
