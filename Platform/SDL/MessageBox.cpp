#include "Platform/SDL/MessageBox.h"

#include <SDL.h>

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

} // namespace

bool ShowErrorMessage(std::string_view title, std::string_view text) {
    const std::string titleText(title);
    const std::string messageText(text);
    if (!IsHeadlessRun() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleText.c_str(),
                                                     messageText.c_str(), nullptr) == 0) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", titleText.c_str(), messageText.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace Platform
