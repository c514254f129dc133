#pragma once
// A capture: the production rendered offline frame by frame into a folder of PNG frames and a
// WAV, a video made by ffmpeg as the frames come, or a YUV4MPEG2 stream; in one process or in
// several at once (--jobs), whole or as one slice of it (--slice, see CKCapturePieces).
// Everything that could stop it is checked before the first frame; frames are encoded and
// written on other threads while the next is rendered; SIGINT and SIGTERM end it after the
// frame it is on with what it has kept.
#include "Application/CKCommandLine.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKCaptureLoop.h"

#include <cstdint>
#include <string>

// 0; 1 with a message on standard error when the run could not be made or written; 130 or 143
// when SIGINT or SIGTERM stopped it (what was captured is kept and finished).
int RunCapture(const sCommandLine& commandLine);

// Everything about the target that would stop a capture of width x height into it, before the
// demo is even made: the message, or empty. `ffmpeg` is set to the program a video needs.
std::string CheckCaptureTarget(const std::string& target, bool overwrite, eCaptureKind kind,
                               std::int32_t width, std::int32_t height, std::string& ffmpeg);
// Closes the target after the loop and says what failed, or, for a capture that ran to its end,
// what it made (into `destination` at fps): the run's exit status.
int FinishCapture(CKCaptureTarget& target, const sCaptureLoopEnd& end,
                  const std::string& destination, int fps);
