/*
 * Turns a parsed command line into one finished capture and the exit status of the run. RunCapture
 * has the destination checked, loads the music, cuts the range of frames out of its length, picks
 * a source of frames (its own demo, or several render processes), opens a target and lets
 * RunCaptureLoop carry frames from the one to the other; FinishCapture then closes the target and
 * picks the status. The order matters: checks that need no music come first, the stop handler is
 * in place before the set-up, and the target is opened last, once the source is ready.
 */
#include "Offline/CKCaptureRun.h"

#include "Application/CKMusic.h"
#include "Generic/CKLogFile.h"
#include "Offline/CKCapturePieces.h"
#include "Offline/CKCaptureProgress.h"
#include "Offline/CKCaptureStop.h"
#include "Offline/CKCaptureTarget.h"
#include "Offline/CKOfflineRun.h"
#include "Offline/CKRenderProcesses.h"
#include "Offline/CKRenderedFrames.h"
#include "Offline/CKVideoStream.h"
#include "Platform/GL/RasteriserCores.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Used only when the command line gives no size. Both are even, as the size check for videos and
// streams wants them.
constexpr std::int32_t kDefaultWidth = 1024;
constexpr std::int32_t kDefaultHeight = 768;

// Only reports, to standard error and to the log; the caller still has to return its own failure.
void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Capture", CKWString::FromUtf8(text));
}

// The frames of the capture the command line asks for, on a music of `length` seconds; false,
// said, when it holds none.
bool CaptureRangeOf(const sCommandLine& commandLine, double length, sCaptureRange& range) {
    // A start exactly at the end is refused too, because the range stops before its end: no frame
    // at 180 s belongs to music of 180 s.
    if (commandLine.from >= length) {
        Fail("--from lies at or after the end of the music");
        return false;
    }
    range.fps = commandLine.framesPerSecond;
    // Frames sit on whole multiples of 1/fps counted from the start of the music, not from --from:
    // at 30 frames/s a start of 0.5 s is grid frame 15.
    range.firstFrame = FirstFrameOnGrid(commandLine.from, range.fps);
    // A negative --to stands for the end of the music, and a later one is cut to it: 250 on music
    // of 200 s becomes 200.
    const double to = commandLine.to < 0.0f ? length : std::min<double>(commandLine.to, length);
    range.frames = CaptureFrameCount(commandLine.from, to, range.fps);
    // A range with some length can still fall between two frames: at 30 frames/s, 0.01 s to 0.03 s
    // lies after frame 0 and before frame 1 at 0.033 s.
    if (range.frames == 0) {
        Fail("no frame at " + std::to_string(range.fps) +
             " frames/s lies from --from to before --to (frames are at whole multiples of 1/" +
             std::to_string(range.fps) + " s)");
        return false;
    }
    return true;
}

// A slice's own frames out of the whole range, and the note its piece gets; false, said, for a
// slice that would hold no frame.
bool SliceOf(const sCommandLine& commandLine, std::int32_t width, std::int32_t height,
             sCaptureRange& range, sPieceNote& note) {
    note.build = PieceBuild();
    note.slice = commandLine.slice;
    note.slices = commandLine.slices;
    note.fps = range.fps;
    note.width = width;
    note.height = height;
    // The note keeps the whole range, so these two are copied before the code below narrows
    // `range` to the slice.
    note.rangeFirst = range.firstFrame;
    note.rangeFrames = range.frames;
    if (range.frames < note.slices) {
        Fail("the range holds " + std::to_string(range.frames) + " frames, too few for " +
             std::to_string(note.slices) + " slices of at least one frame each");
        return false;
    }
    std::int64_t end = 0;
    // Both bounds count from the start of the range, and the end is exclusive. With a range
    // starting at grid frame 300 and bounds 25 and 50, the slice becomes 25 frames from grid frame
    // 325.
    SliceBounds(range.frames, note.slice, note.slices, note.first, end);
    range.firstFrame += note.first;
    range.frames = end - note.first;
    return true;
}

} // namespace

std::string CheckCaptureTarget(const std::string& target, bool overwrite, eCaptureKind kind,
                               std::int32_t width, std::int32_t height, std::string& ffmpeg) {
    if (kind == eCaptureKind::FOLDER) {
        return CheckFrameFolder(target, overwrite);
    }
    // Reached by videos and streams only, so a folder of PNG frames may have an odd width or
    // height.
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
        return CheckFileDestination(target, overwrite);
    }
    ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
        return "a capture to a video file needs ffmpeg, which is not installed (Debian package "
               "ffmpeg: apt-get install ffmpeg); capture to a folder of PNG frames or to a .y4m "
               "stream instead";
    }
    // The dereference relies on the kind being a video only for a target whose name has a known
    // format.
    const sVideoFormat& format = *VideoFormatFor(target);
    const std::vector<std::string> encoders = CKVideoStream::ListEncoders(ffmpeg);
    // Picture and sound each need their encoder, so a missing one is named here rather than found
    // by ffmpeg after rendering has begun.
    for (const std::string& encoder : {format.videoEncoder, format.audioEncoder}) {
        if (std::find(encoders.begin(), encoders.end(), encoder) == encoders.end()) {
            return "this ffmpeg has no " + encoder + " encoder, which a " + format.extension +
                   " video needs; try another kind of video, a folder or a .y4m stream";
        }
    }
    return CheckFileDestination(target, overwrite);
}

// The target is closed on every path, also after a failure, so that it can finish what was already
// written. A failure outranks a signal: SIGINT alone gives 130, but SIGINT with a failed close
// gives 1.
int FinishCapture(CKCaptureTarget& target, const sCaptureLoopEnd& end,
                  const std::string& destination, int fps) {
    if (end.failed) {
        Fail(target.writeError.empty() ? "the capture failed" : target.writeError);
    }
    // A failed loop counts as stopped too, so the target says how much it kept instead of passing
    // for a complete capture.
    const int closed = target.Close(end.written, end.signal != 0 || end.failed);
    if (end.failed || closed != 0) {
        return 1;
    }
    if (end.signal != 0) {
        return CKCaptureStop::ExitStatusFor(end.signal);
    }
    CKCaptureProgress::SayFinished(stderr, destination, end.written, fps);
    return 0;
}

int RunCapture(const sCommandLine& commandLine) {
    const eCaptureKind kind = CaptureKindOf(commandLine.captureTarget);
    const std::int32_t width = commandLine.sizeGiven ? commandLine.settings.width : kDefaultWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kDefaultHeight;
    std::string ffmpeg;
    const std::string problem = CheckCaptureTarget(commandLine.captureTarget, commandLine.overwrite,
                                                   kind, width, height, ffmpeg);
    if (!problem.empty()) {
        Fail(problem);
        return 1;
    }
    const int cores = Platform::CoresAvailable();
    int jobs = commandLine.jobs > 0 ? commandLine.jobs : DefaultCaptureJobs(cores);
    // From here on a signal lets the run end tidily: one during the set-up stops it before the
    // first frame, with nothing made.
    const CKCaptureStop stop;
    // Set before the demo or the render processes are started, so that whatever they read from
    // this global is already the command line's choice.
    g_displaySettings = commandLine.settings;

    // Several processes render while this one only writes: it needs the music, not the demo.
    sOfflineDemo offline;
    CKMusic ownMusic;
    if (jobs == 1 ? Failed(offline.Create(width, height, false))
                  : Failed(LoadOfflineMusic(ownMusic))) {
        return 1;
    }
    // A single job shares the demo's own music, and `ownMusic` stays unloaded. The target may keep
    // a pointer to this object, so it has to outlive the target; the order of declarations sees to
    // that.
    CKMusic& music = jobs == 1 ? *offline.demo->m_music : ownMusic;
    sCaptureRange range;
    sPieceNote note;
    if (!CaptureRangeOf(commandLine, music.GetLength(), range) ||
        (commandLine.slices > 0 && !SliceOf(commandLine, width, height, range, note))) {
        return 1;
    }

    CKRenderProcesses processes;
    std::unique_ptr<CKRenderedFrames> rendered;
    CKFrameSource* source = &processes;
    if (jobs == 1) {
        rendered = std::make_unique<CKRenderedFrames>(offline, range);
        source = rendered.get();
    } else {
        // No more processes than frames: 8 jobs for 3 frames become 3. A range of one frame brings
        // this down to 1 but still uses a render process, since no demo was created here.
        jobs = static_cast<int>(std::min<std::int64_t>(jobs, range.frames));
        const char* threads = std::getenv("LP_NUM_THREADS");
        // LP_NUM_THREADS, when set, is the thread count of each process and not of all together.
        // Text that is no number reads as 0 and is raised to 1.
        const int each =
            threads ? std::max(1, std::atoi(threads)) : RasteriserThreadsEach(cores, jobs);
        std::string error;
        // The render processes hear the music through their own demos.
        processes.ReleaseInEachProcess([&ownMusic] { ownMusic.Shutdown(); });
        if (!processes.Start(jobs, each, width, height, range, stop, error)) {
            Fail(error);
            return 1;
        }
    }
    std::unique_ptr<CKCaptureTarget> target =
        commandLine.slices > 0
            ? MakePieceTarget(commandLine.captureTarget, note)
            : MakeCaptureTarget(commandLine, kind, ffmpeg, width, height, range, music);
    std::string error;
    // Opened only after the render processes have started, so a failed start has not yet touched
    // the destination.
    if (!target->Open(error)) {
        Fail(error);
        return 1;
    }
    const sCaptureLoopEnd end =
        RunCaptureLoop(*source, *target, range, music, commandLine.settings.mute != 0, stop);
    return FinishCapture(*target, end, commandLine.captureTarget, range.fps);
}
