#include "Platform/SDL/MessageBox.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Platform {
namespace {

// A run told to use no display (tests, batch work on SDL's headless drivers) must never wait
// for someone to close a box, even where a display happens to be reachable.
bool IsHeadlessRun() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver()
                                                          : std::getenv("SDL_VIDEODRIVER");
    const std::string_view name = driver != nullptr ? driver : "";
    return name == "dummy" || name == "offscreen";
}

// SDL turns SIGINT and SIGTERM into a quit event, but a box waits in a loop of its own that never
// reads it: while one is up, the signals end the program the way they end any other. A signal the
// program was started ignoring (a background job's SIGINT) stays ignored.
class DefaultStopSignals {
public:
    DefaultStopSignals() {
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            m_changed[i] = sigaction(kSignals[i], nullptr, &m_previous[i]) == 0 &&
                           m_previous[i].sa_handler != SIG_IGN &&
                           sigaction(kSignals[i], &byDefault, nullptr) == 0;
        }
    }
    ~DefaultStopSignals() {
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            if (m_changed[i]) {
                sigaction(kSignals[i], &m_previous[i], nullptr);
            }
        }
    }
    DefaultStopSignals(const DefaultStopSignals&) = delete;
    DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    static constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction m_previous[kSignalCount] = {};
    bool m_changed[kSignalCount] = {};
};

bool ShowBox(const std::string& title, const std::string& text) {
    const DefaultStopSignals stopSignals;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) ==
           0;
}

} // namespace

bool ShowErrorMessage(std::string_view title, std::string_view text) {
    const std::string titleText(title);
    const std::string messageText(text);
    if (!IsHeadlessRun() && ShowBox(titleText, messageText)) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", titleText.c_str(), messageText.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace Platform
