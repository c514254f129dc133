#pragma once
// What the user chose in the launcher: written once, by OK, before the window and the device
// are made; read by the device set-up, the texture sampling states, the effects whose detail
// scales, the script (mute) and the frame update (loop).
#include <cstdint>

// Vertical-sync choices, as the three-state VSync box stores them.
constexpr std::int32_t VSYNC_OFF = 0;     // present immediately
constexpr std::int32_t VSYNC_ON = 1;      // one vertical blank per frame
constexpr std::int32_t VSYNC_DEFAULT = 2; // whatever the driver does by default

struct sDisplaySettings {
    std::int32_t adapter = 0;
    std::int32_t referenceDevice = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;
    std::int32_t maxAnisotropy = 0;
    std::int32_t fullScreenAntialiasing = 0; // never written: the control is disabled
    std::int32_t windowed = 0;
    std::int32_t verticalSync = 0;
    float detailFactor = 0.0f;
    std::int32_t mute = 0;
    std::int32_t loop = 0;
};

// The process-wide record the launcher writes.
extern sDisplaySettings g_displaySettings;
