#pragma once
// Private to the SDL back end: one reference on an SDL subsystem, released when the owner ends.
// SDL counts these references itself, so windows, pumps and enumerations can each hold one.
#include <SDL.h>

#include <string>

namespace Platform {

class SdlSubsystem {
public:
    explicit SdlSubsystem(Uint32 flags) : m_flags(flags) {
        if (SDL_InitSubSystem(flags) == 0) {
            m_started = true;
        } else {
            m_error = SDL_GetError();
        }
    }
    ~SdlSubsystem() {
        if (m_started) {
            SDL_QuitSubSystem(m_flags);
        }
    }
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;

    bool IsStarted() const { return m_started; }
    const std::string& Error() const { return m_error; }

private:
    Uint32 m_flags;
    bool m_started = false;
    std::string m_error;
};

} // namespace Platform
