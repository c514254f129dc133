#pragma once
// What a capture, a screenshot or a contact sheet checks before its first frame, so that a run
// that cannot finish says so at once instead of after rendering everything.
#include <cstdint>
#include <filesystem>
#include <string>

enum class eCaptureKind {
    // Numbered PNG frames and the sound as WAV in a folder.
    FOLDER,
    // A video file made by ffmpeg from frames streamed into it.
    VIDEO,
    // A YUV4MPEG2 stream, into a file or onto standard output ("-").
    YUV_STREAM,
};

eCaptureKind CaptureKindOf(const std::string& target);

// "frame_000042.png" for 42.
std::string CaptureFrameName(std::int64_t index);
// True with the index for a name CaptureFrameName makes.
bool ParseCaptureFrameName(const std::string& name, std::int64_t& index);

// Each check returns an empty text when all is well, else the message for the user.

// yuv420p keeps one colour sample for every 2 x 2 pixels, so both sides must be even; the
// message names the nearest size that works.
std::string CheckEvenSize(std::int32_t width, std::int32_t height);
// A screenshot or contact sheet: a name ending in .png, in a folder that exists and takes files.
std::string CheckPngDestination(const std::string& path);
// A file the run makes whole (a video or a stream): its folder takes files, and an existing one
// is replaced only with `overwrite`.
std::string CheckFileDestination(const std::string& path, bool overwrite);
// A capture folder, made when missing: it takes files, and one that already holds frames is
// used only with `overwrite`.
std::string CheckFrameFolder(const std::filesystem::path& folder, bool overwrite);

// Removes the frames numbered `first` and above from the folder (the stale ones of an earlier,
// longer capture); how many it removed.
std::int64_t RemoveFramesFrom(const std::filesystem::path& folder, std::int64_t first);
