#include "Console/ExecMode.h"

#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/CommandInterpreter.h"
#include "Engine/CKCamera.h"
#include "Generic/CKTimer.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/sSliceList.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kExecOption = "--exec";
constexpr const char* kUsage = "usage: kvt --exec 'LINE' [--exec 'LINE' ...]   (LINE - reads lines "
                               "from standard input)\n";
constexpr int kTempo = 183;

// The objects the console commands act on, as the demo sets them up, without a window.
struct sExecSession {
    sSliceList sliceList;
    CKCamera camera;
    CKTimer timer;
    CKConsole console;
    CKMusic music;
    CKFxTimeLine timeline;
    sCommandContext context;

    sExecSession() {
        timer.SetBeatsPerMinute(kTempo);
        // The music only stands for positions and the length here: nothing is played, and the
        // position moves only when a command seeks.
        music.SetClock(Platform::AudioClock::Deterministic);
        music.Load();
        timeline.SetSliceList(&sliceList);
        timeline.SetLength(music.GetLength());
        context.console = &console;
        context.music = &music;
        context.timer = &timer;
        context.sliceList = &sliceList;
        context.timeline = &timeline;
        context.camera = &camera;
    }

    void Run(const std::string& line) {
        ExecuteCommand(CKWString::FromUtf8(line), &context);
        // As in a frame of the demo, the music position is the time the next command sees.
        timer.SetCurrentTime(music.GetPosition());
        // Printed lines are handed out at once, so that a long session is not cut at the
        // console's line limit.
        for (const CKWString& printed : console.OutputLines()) {
            const std::string text = printed.ToUtf8() + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        std::fflush(stdout);
        console.ClearOutputLines();
    }
};

std::string withoutLineEnd(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

bool IsExecCommandLine(int argc, char** argv) {
    return argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], kExecOption) == 0;
}

int RunExecCommandLine(int argc, char** argv) {
    std::vector<std::string> lines;
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], kExecOption) != 0 || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        lines.emplace_back(argv[i + 1]);
    }
    if (lines.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    sExecSession session;
    for (const std::string& line : lines) {
        if (line != "-") {
            session.Run(line);
            continue;
        }
        std::string input;
        while (std::getline(std::cin, input))
            session.Run(withoutLineEnd(input));
    }
    return 0;
}
