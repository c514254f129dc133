/*
 * Lists the monitors and their usable modes through SDL, or one made-up display when there is no
 * real one. Each path passes its modes through the same filter, sort and de-duplication. Given a
 * range that admits a common mode, the result always offers something to choose.
 */
#include "Platform/SDL/Displays.h"

#include "Platform/SDL/SdlSubsystem.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace Platform {
namespace {

bool IsHeadlessDriver(const char* driver) {
    const std::string_view name = driver != nullptr ? driver : "";
    return name == "dummy" || name == "offscreen";
}

} // namespace

void NormaliseModes(std::vector<DisplayMode>& modes, const DisplayModeRange& range) {
    // Filtering first leaves less to sort.
    std::erase_if(modes, [&](const DisplayMode& mode) { return !range.Contains(mode); });
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.width, a.height, a.refreshRate) <
               std::tie(b.width, b.height, b.refreshRate);
    });
    // std::unique removes only neighbouring duplicates, so it depends on the sort. Two entries of
    // 1920x1080 at 60 Hz become one, while one at 59 Hz stays.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
}

std::vector<DisplayAdapter> HeadlessDisplays(const DisplayModeRange& range) {
    static constexpr DisplayMode common[] = {
        {640, 480, 60},   {800, 600, 60},   {1024, 768, 60},  {1152, 864, 60},
        {1280, 720, 60},  {1280, 800, 60},  {1280, 1024, 60}, {1366, 768, 60},
        {1440, 900, 60},  {1600, 900, 60},  {1600, 1200, 60}, {1680, 1050, 60},
        {1920, 1080, 60}, {1920, 1200, 60}, {2560, 1440, 60}, {2560, 1600, 60},
    };
    DisplayAdapter adapter;
    adapter.ordinal = 0;
    adapter.description = "Offscreen";
    adapter.modes.assign(std::begin(common), std::end(common));
    NormaliseModes(adapter.modes, range);
    return {adapter};
}

std::vector<DisplayAdapter> EnumerateDisplays(const DisplayModeRange& range) {
    SdlSubsystem video(SDL_INIT_VIDEO);
    if (!video.IsStarted() || IsHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        return HeadlessDisplays(range);
    }
    std::vector<DisplayAdapter> adapters;
    const int displays = SDL_GetNumVideoDisplays();
    for (int index = 0; index < displays; ++index) {
        DisplayAdapter adapter;
        adapter.ordinal = index;
        const char* name = SDL_GetDisplayName(index);
        // SDL's index counts from 0, the label from 1: display 0 without a name becomes "Display
        // 1".
        adapter.description =
            (name != nullptr && *name != '\0') ? name : "Display " + std::to_string(index + 1);
        const int count = SDL_GetNumDisplayModes(index);
        for (int m = 0; m < count; ++m) {
            SDL_DisplayMode mode;
            // A mode that can't be read is skipped and the rest are still collected.
            if (SDL_GetDisplayMode(index, m, &mode) == 0) {
                adapter.modes.push_back({mode.w, mode.h, mode.refresh_rate});
            }
        }
        NormaliseModes(adapter.modes, range);
        // Skipped displays leave gaps in the ordinals, so an adapter's ordinal may differ from its
        // position in the result.
        if (!adapter.modes.empty()) {
            adapters.push_back(std::move(adapter));
        }
    }
    if (adapters.empty()) {
        return HeadlessDisplays(range);
    }
    return adapters;
}

} // namespace Platform
