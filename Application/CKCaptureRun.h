#pragma once
// A capture: the production rendered offline frame by frame into a folder of PNG frames and a
// WAV, a video made by ffmpeg as the frames come, or a YUV4MPEG2 stream. Everything that could
// stop it is checked before the first frame; frames are encoded and written on other threads
// while the next is rendered; SIGINT and SIGTERM end it after the frame it is on with what it
// has kept.
#include "Application/CKCommandLine.h"

#include <cstdint>

// 0; 1 with a message on standard error when the run could not be made or written; 130 or 143
// when SIGINT or SIGTERM stopped it (what was captured is kept and finished).
int RunCapture(const sCommandLine& commandLine);
