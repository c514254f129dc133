/*
 * Turns a launcher's dialog state into a small text file and back, so that one run's choices can
 * preset the next dialog. On the way out, LauncherChoicesAt gathers names and values,
 * EncodeLauncherChoices writes them as text and SaveLauncherChoices stores it. On the way in,
 * LoadLauncherChoices reads and decodes the file, and LauncherControlsFor looks each remembered
 * word up in the launcher's current lists. No state is kept here between calls; the launcher has
 * to be filled before either function that takes one is used.
 */
#include "Application/CKLauncherChoices.h"

#include "Generic/CKLogFile.h"
#include "Timeline/BinaryFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The keys a file must hold to be accepted. They have to match what EncodeLauncherChoices writes:
// a key listed here but not written there would make each saved file fail to decode.
constexpr const char* kKeys[] = {"device", "resolution", "anisotropy", "quality", "windowed",
                                 "vsync",  "reference",  "mute",       "loop"};

// The whole text has to be the number: from_chars skips no leading spaces and takes no plus sign,
// and the test on stop refuses a tail, as in "60hz". Empty text and values too large for 32 bits
// come back as errors.
bool ParseInt(const std::string& text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// The value may already be written when the range test fails, so callers must not use it after
// false.
bool ParseSwitch(const std::string& text, std::int32_t highest, std::int32_t& value) {
    return ParseInt(text, value) && value >= 0 && value <= highest;
}

// "1280x720x60": width and height above 0, the refresh rate 0 or more (some displays, virtual
// ones among them, give none).
bool ParseMode(const std::string& text, CKLauncher::sMode& mode) {
    // For "1280x720x60" first is 4 and second is 8, so the height is the 3 characters from
    // position 5. When there is no first 'x', npos is passed on, and the one test below covers
    // both cases. A third 'x' lands in the refresh rate's text and fails there.
    const std::size_t first = text.find('x');
    const std::size_t second = first == std::string::npos ? first : text.find('x', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    CKLauncher::sMode parsed{};
    if (!ParseInt(text.substr(0, first), parsed.width) ||
        !ParseInt(text.substr(first + 1, second - first - 1), parsed.height) ||
        !ParseInt(text.substr(second + 1), parsed.refreshRate) || parsed.width <= 0 ||
        parsed.height <= 0 || parsed.refreshRate < 0) {
        return false;
    }
    mode = parsed;
    return true;
}

// Compares the exact text as UTF-8. When entries read the same, the first one wins.
std::int32_t PositionOf(const CKArray<CKWString>& list, const std::string& text) {
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i].ToUtf8() == text) {
            return i;
        }
    }
    return -1;
}

void Log(const std::string& text) {
    KVT_LOG_ERROR(u"LauncherChoices", CKWString::FromUtf8(text));
}

} // namespace

bool sLauncherChoices::operator==(const sLauncherChoices& other) const {
    return device == other.device && mode.width == other.mode.width &&
           mode.height == other.mode.height && mode.refreshRate == other.mode.refreshRate &&
           anisotropy == other.anisotropy && quality == other.quality &&
           windowed == other.windowed && verticalSync == other.verticalSync &&
           referenceDevice == other.referenceDevice && mute == other.mute && loop == other.loop;
}

// Each value goes out as plain text without quoting. A '=' inside a display's name does no harm,
// because the decoder splits at the first one only.
std::string EncodeLauncherChoices(const sLauncherChoices& choices) {
    std::ostringstream out;
    out << "# kvt: the launcher's choices at the last OK, offered the next time\n"
        << "device=" << choices.device << "\n"
        << "resolution=" << choices.mode.width << "x" << choices.mode.height << "x"
        << choices.mode.refreshRate << "\n"
        << "anisotropy=" << choices.anisotropy << "\n"
        << "quality=" << choices.quality << "\n"
        << "windowed=" << choices.windowed << "\n"
        << "vsync=" << choices.verticalSync << "\n"
        << "reference=" << choices.referenceDevice << "\n"
        << "mute=" << choices.mute << "\n"
        << "loop=" << choices.loop << "\n";
    return out.str();
}

bool DecodeLauncherChoices(const std::string& text, sLauncherChoices& choices,
                           std::string& reason) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in the reason is the one an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a file saved with CRLF line ends; kept, it would
        // become part of the value and fail the number checks.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Nothing is trimmed around the '=': "mute =1" gives the key "mute " with its space, and
        // "mute" then counts as missing.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            reason = "line " + std::to_string(number) + " is not key=value";
            return false;
        }
        const std::string key = line.substr(0, equals);
        // emplace refuses a key that is already there. Unknown keys are stored as well, so one of
        // those given twice also rejects the file.
        if (!values.emplace(key, line.substr(equals + 1)).second) {
            reason = "\"" + key + "\" is given twice";
            return false;
        }
    }
    for (const char* key : kKeys) {
        if (values.count(key) == 0) {
            reason = std::string("\"") + key + "\" is missing";
            return false;
        }
    }
    // Everything is parsed into a local record and copied out only after the last check, which is
    // what leaves the caller's choices untouched on failure.
    sLauncherChoices read;
    read.device = values["device"];
    read.quality = values["quality"];
    // All the parsers run while this table is being built; the loop after it reports the first
    // failure in table order. The device and quality texts have no check here, since only the
    // launcher's lists can tell whether they still exist.
    const struct {
        const char* key;
        bool ok;
    } checks[] = {
        {"resolution", ParseMode(values["resolution"], read.mode)},
        {"anisotropy", ParseInt(values["anisotropy"], read.anisotropy) && read.anisotropy >= 0},
        {"windowed", ParseSwitch(values["windowed"], 1, read.windowed)},
        {"vsync", ParseSwitch(values["vsync"], VSYNC_DEFAULT, read.verticalSync)},
        {"reference", ParseSwitch(values["reference"], 1, read.referenceDevice)},
        {"mute", ParseSwitch(values["mute"], 1, read.mute)},
        {"loop", ParseSwitch(values["loop"], 1, read.loop)},
    };
    for (const auto& check : checks) {
        if (!check.ok) {
            reason = std::string("\"") + check.key + "\" has a value it cannot have";
            return false;
        }
    }
    choices = read;
    return true;
}

sLauncherChoices LauncherChoicesAt(const CKLauncher& launcher,
                                   const CKLauncher::sControls& controls,
                                   const sDisplaySettings& settings) {
    // The names come from the lists at the controls' positions, the rest from the settings. Both
    // must describe the same OK, so the settings have to be read from these controls first. A
    // position outside its list leaves that name empty.
    sLauncherChoices choices;
    const CKArray<CKWString>& devices = launcher.GetDeviceList();
    if (controls.device >= 0 && controls.device < devices.GetCount()) {
        choices.device = devices[controls.device].ToUtf8();
    }
    choices.mode = {settings.width, settings.height, settings.refreshRate};
    choices.anisotropy = settings.maxAnisotropy;
    const CKArray<CKWString>& qualities = launcher.GetQualityList();
    if (controls.quality >= 0 && controls.quality < qualities.GetCount()) {
        choices.quality = qualities[controls.quality].ToUtf8();
    }
    choices.windowed = settings.windowed;
    choices.verticalSync = settings.verticalSync;
    choices.referenceDevice = settings.referenceDevice;
    choices.mute = settings.mute;
    choices.loop = settings.loop;
    return choices;
}

CKLauncher::sControls LauncherControlsFor(CKLauncher& launcher, const sLauncherChoices& choices) {
    CKLauncher::sControls controls = launcher.GetDefaults();
    // The device comes first because SelectAdapter refills the resolution and filter lists.
    // Positions looked up before that would belong to another adapter's lists.
    const std::int32_t device = PositionOf(launcher.GetDeviceList(), choices.device);
    if (device >= 0 && device != controls.device) {
        controls.device = device;
        launcher.SelectAdapter(controls);
    }
    CKWString mode;
    // The text must match the resolution list's wording exactly: 1280, 720 and 60 give
    // "1280x720x60hz".
    mode.Format(u"%ix%ix%ihz", choices.mode.width, choices.mode.height, choices.mode.refreshRate);
    const std::int32_t resolution = PositionOf(launcher.GetResolutionList(), mode.ToUtf8());
    if (resolution >= 0) {
        controls.resolution = resolution;
    }
    // The filter list reads "Disabled", "1x", "2x", "4x", ...
    std::int32_t level = 0;
    // Turns the filter level into its list position by counting doublings. For 8, the loop passes
    // 1, 2 and 4 and ends at position 4, and 1 << 3 is 8 again. For 6 it also ends at 4, but 8 is
    // not 6, so the position becomes -1 and the default stays.
    if (choices.anisotropy > 0) {
        level = 1;
        for (std::int32_t value = 1; value < choices.anisotropy && level < 32; value *= 2) {
            ++level;
        }
        if ((std::int64_t{1} << (level - 1)) != choices.anisotropy) {
            level = -1;
        }
    }
    // A level above what the chosen adapter lists falls outside the list and keeps the control as
    // it was.
    if (level >= 0 && level < launcher.GetAnisotropyList().GetCount()) {
        controls.anisotropy = level;
    }
    const std::int32_t quality = PositionOf(launcher.GetQualityList(), choices.quality);
    if (quality >= 0) {
        controls.quality = quality;
    }
    // Copied without a range check; for choices read from a file, the decoder has already limited
    // them.
    controls.windowed = choices.windowed;
    controls.verticalSync = choices.verticalSync;
    controls.referenceDevice = choices.referenceDevice;
    controls.mute = choices.mute;
    controls.loop = choices.loop;
    return controls;
}

std::string ChooseLauncherChoicesFile(const std::string& configHome, const std::string& home) {
    if (!configHome.empty() && configHome[0] == '/') {
        return configHome + "/kvt/launcher.conf";
    }
    if (!home.empty()) {
        return home + "/.config/kvt/launcher.conf";
    }
    return std::string();
}

std::string LauncherChoicesFile() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // getenv gives null for an unset variable, and a std::string cannot be made from null.
    return ChooseLauncherChoicesFile(configHome ? configHome : "", home ? home : "");
}

bool LoadLauncherChoices(const std::string& path, sLauncherChoices& choices) {
    std::vector<std::uint8_t> bytes;
    // Cleared first so that an error left by an earlier call is not mistaken for this one, and
    // copied right after the read, before building the message can change it.
    errno = 0;
    if (path.empty() || !ReadBinaryFile(path, &bytes)) {
        const int error = errno;
        if (!path.empty() && error != ENOENT) {
            Log("Couldn't read the launcher's choices from " + path + " (" + std::strerror(error) +
                "); the defaults are offered.");
        }
        return false;
    }
    std::string reason;
    if (!DecodeLauncherChoices(std::string(bytes.begin(), bytes.end()), choices, reason)) {
        Log("The launcher's choices in " + path + " cannot be used (" + reason +
            "); the defaults are offered.");
        return false;
    }
    return true;
}

bool SaveLauncherChoices(const std::string& path, const sLauncherChoices& choices) {
    if (path.empty()) {
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code made;
    // True only when a folder was really created, so one that already exists keeps its mode. The
    // chmod reaches the last folder alone, not parents created with it. The error code overload
    // does not throw for a failed creation; the write below then fails and is logged.
    if (std::filesystem::create_directories(folder, made)) {
        ::chmod(folder.c_str(), 0700);
    }
    const std::string text = EncodeLauncherChoices(choices);
    errno = 0;
    if (!WriteBinaryFile(path, std::vector<std::uint8_t>(text.begin(), text.end()))) {
        const int error = errno;
        Log("Couldn't keep the launcher's choices in " + path + " (" +
            (error != 0 ? std::strerror(error) : "it could not be written") + ").");
        return false;
    }
    return true;
}
