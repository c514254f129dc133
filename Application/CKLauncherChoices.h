#pragma once
// The launcher's memory: the choices of the last OK, kept in $XDG_CONFIG_HOME/kvt/launcher.conf
// (default ~/.config/kvt/) and offered by the next dialog instead of the defaults. They are kept
// in words (the display's name, the mode, the filter level, the quality's text) rather than list
// positions, so that a choice the machine no longer offers falls back to its default alone.
#include "Application/CKLauncher.h"

#include <cstdint>
#include <string>

struct sLauncherChoices {
    // The adapter's description as the device list shows it.
    std::string device;
    CKLauncher::sMode mode = {0, 0, 0};
    // The filter level, 0 for "Disabled".
    std::int32_t anisotropy = 0;
    // The quality list's text ("+1 Extra").
    std::string quality;
    std::int32_t windowed = 1;
    std::int32_t verticalSync = VSYNC_DEFAULT;
    std::int32_t referenceDevice = 0;
    std::int32_t mute = 0;
    std::int32_t loop = 0;

    bool operator==(const sLauncherChoices& other) const;
};

// The file's text: a comment line, then one "key=value" line for each choice.
std::string EncodeLauncherChoices(const sLauncherChoices& choices);
// False, with the reason, for text that is not a whole choices file (a key missing, twice or
// with a value out of its range); `choices` is then left as it was. Lines of keys it does not
// know are passed over.
bool DecodeLauncherChoices(const std::string& text, sLauncherChoices& choices, std::string& reason);

// What the dialog held at OK: its controls, and the settings they gave.
sLauncherChoices LauncherChoicesAt(const CKLauncher& launcher,
                                   const CKLauncher::sControls& controls,
                                   const sDisplaySettings& settings);
// The controls that show remembered choices on a filled launcher (its lists refilled for a
// remembered display other than the first); each choice the lists no longer hold keeps its
// default.
CKLauncher::sControls LauncherControlsFor(CKLauncher& launcher, const sLauncherChoices& choices);

// $XDG_CONFIG_HOME/kvt/launcher.conf (only an absolute XDG_CONFIG_HOME counts), else
// $HOME/.config/kvt/launcher.conf; empty without either.
std::string ChooseLauncherChoicesFile(const std::string& configHome, const std::string& home);
// The same from this process's environment.
std::string LauncherChoicesFile();

// False when the file is missing (nothing to say) or cannot be used: then a log line says why
// and that the defaults are offered.
bool LoadLauncherChoices(const std::string& path, sLauncherChoices& choices);
// Makes the folder (mode 0700) and replaces the file whole; false, with a log line, when that
// fails. An empty path keeps nothing.
bool SaveLauncherChoices(const std::string& path, const sLauncherChoices& choices);
