#include "Platform/Web/Page.h"

#include <emscripten.h>

namespace Platform {

void RunEveryBrowserFrame(void (*pass)(void*), void* argument) {
    // 0: at the browser's own rate (requestAnimationFrame); false: return to the browser now.
    emscripten_set_main_loop_arg(pass, argument, 0, false);
}

void StopBrowserFrames() {
    emscripten_cancel_main_loop();
}

void WriteToConsole(const std::string& line, bool error) {
    EM_ASM(
        {
            var text = UTF8ToString($0);
            if ($1) console.error(text); else console.log(text);
            if (typeof window !== 'undefined' && window.kvtLogLine) window.kvtLogLine(text);
        },
        line.c_str(), error ? 1 : 0);
}

void ShowPageMessage(const std::string& title, const std::string& text) {
    EM_ASM(
        {
            var title = UTF8ToString($0);
            var text = UTF8ToString($1);
            console.error(title + ': ' + text);
            if (typeof window !== 'undefined' && window.kvtShowMessage) window.kvtShowMessage(title, text);
        },
        title.c_str(), text.c_str());
}

void SignalPage(const std::string& name, const std::string& detail) {
    EM_ASM(
        {
            if (typeof window !== 'undefined' && window.kvtSignal)
                window.kvtSignal(UTF8ToString($0), UTF8ToString($1));
        },
        name.c_str(), detail.c_str());
}

} // namespace Platform
