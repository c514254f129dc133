#include "Platform/Web/Page.h"

#include <emscripten.h>

// The page's side, in Platform/Web/Page.js.
extern "C" {
void kvt_page_console(const char* text, int error);
void kvt_page_message(const char* title, const char* text);
void kvt_page_signal(const char* name, const char* detail);
}

namespace Platform {

void RunEveryBrowserFrame(void (*pass)(void*), void* argument) {
    // 0: at the browser's own rate (requestAnimationFrame); false: return to the browser now.
    emscripten_set_main_loop_arg(pass, argument, 0, false);
}

void StopBrowserFrames() {
    emscripten_cancel_main_loop();
}

void WriteToConsole(const std::string& line, bool error) {
    kvt_page_console(line.c_str(), error ? 1 : 0);
}

void ShowPageMessage(const std::string& title, const std::string& text) {
    kvt_page_message(title.c_str(), text.c_str());
}

void SignalPage(const std::string& name, const std::string& detail) {
    kvt_page_signal(name.c_str(), detail.c_str());
}

} // namespace Platform
