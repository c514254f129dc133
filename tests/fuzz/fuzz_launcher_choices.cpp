// The launcher's choices file on any bytes, and what it would show on lists of two displays.
#include "Application/CKLauncherChoices.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sLauncherChoices choices;
    std::string reason;
    if (!DecodeLauncherChoices(std::string(reinterpret_cast<const char*>(data), size), choices,
                               reason)) {
        return 0;
    }
    CKLauncher::sEnumeration enumeration;
    for (const char* name : {"Display A", "Display B"}) {
        CKLauncher::sAdapter* adapter = enumeration.adapters.Append();
        adapter->description = CKWString(name);
        adapter->modes.Append({1024, 768, 85});
        adapter->modes.Append({1920, 1080, 60});
        adapter->devices.Append({CKLauncher::DEVICE_HARDWARE, 16});
    }
    CKLauncher launcher;
    launcher.Fill(enumeration);
    const CKLauncher::sControls shown = LauncherControlsFor(launcher, choices);
    sDisplaySettings settings;
    launcher.Finish(CKLauncher::eOutcome::ACCEPTED, shown, settings);
    // What OK keeps reads back as it was kept.
    const sLauncherChoices kept = LauncherChoicesAt(launcher, shown, settings);
    sLauncherChoices again;
    if (!DecodeLauncherChoices(EncodeLauncherChoices(kept), again, reason) || !(again == kept)) {
        __builtin_trap();
    }
    return 0;
}
