#include "Platform/SDL/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace Platform {

bool ShowErrorMessage(std::string_view title, std::string_view text) {
    const std::string titleText(title);
    const std::string messageText(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleText.c_str(), messageText.c_str(),
                                 nullptr) == 0) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", titleText.c_str(), messageText.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace Platform
