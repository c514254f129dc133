/*
 * Turns the displays' adapters and modes into the lists of a settings dialog, and the positions
 * picked in those lists back into values. The resolution and anisotropy lists describe one adapter
 * at a time, remembered in m_listedAdapter, so Fill has to run first and SelectAdapter has to
 * follow each change of device. Controls carry list positions, with -1 for an empty list, and
 * ReadSettings replaces a position out of range by a default. RunLauncher drives the whole
 * exchange: fill, show, relist while the dialog runs, then write the settings if the user
 * accepted.
 */
#include "Application/CKLauncher.h"

#include "Application/CKLauncherChoices.h"

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GTK/LauncherDialog.h"
#include "Platform/SDL/Displays.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The resolution the production was made for, chosen when a display offers it.
constexpr CKLauncher::sMode preferredMode = {1024, 768, 85};

struct sQualityLevel {
    const char16_t* text;
    float detailFactor;
};
// The quality list is filled in this order and ReadSettings indexes this table with the picked
// position, so text and factor stay paired when a row is added or moved.
constexpr sQualityLevel qualityLevels[] = {
    {u"-2 Poor", 0.25f}, {u"-1 Weak", 0.5f},  {u"0 Normal", 1.0f},
    {u"+1 Extra", 1.5f}, {u"+2 Ultra", 2.0f}, {u"+3 Insane", 3.0f},
};
// A position in qualityLevels, here the row with factor 1.0. Inserting a row before it means
// moving this too; defaultDetailFactor, used for a position out of range, has the same factor.
constexpr std::int32_t defaultQuality = 2;
constexpr float defaultDetailFactor = 1.0f;

// The settings record keeps the filter level as a signed 32-bit value, so the levels end at
// 2^30 whatever a device claims; the doubling can then never wrap round.
constexpr std::uint32_t highestAnisotropy = 1u << 30;

// All three values must match: 1024x768 at 60 Hz does not count as the preferred mode at 85 Hz.
bool SameMode(const CKLauncher::sMode& a, const CKLauncher::sMode& b) {
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
}

bool AddText(CKArray<CKWString>& list, const CKWString& text) {
    return list.Append(text) != nullptr;
}

std::vector<std::string> ToUtf8(const CKArray<CKWString>& list) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(list.GetCount()));
    for (const CKWString& item : list) {
        items.push_back(item.ToUtf8());
    }
    return items;
}

} // namespace

// Null for -1 and for a position past the end, so callers can pass a control's position unchecked.
// The pointer leads into m_enumeration and must not be kept across another Fill.
const CKLauncher::sAdapter* CKLauncher::GetAdapter(std::int32_t position) const {
    if (position < 0 || position >= m_enumeration.adapters.GetCount()) {
        return nullptr;
    }
    return &m_enumeration.adapters[position];
}

// The preferred mode's position, otherwise 0, or -1 when there are no modes at all.
std::int32_t CKLauncher::DefaultModePosition(const CKArray<sMode>& modes) {
    std::int32_t chosen = modes.GetCount() > 0 ? 0 : -1;
    for (std::int32_t i = 0; i < modes.GetCount(); ++i) {
        if (SameMode(modes[i], preferredMode)) {
            chosen = i; // the last of several
        }
    }
    return chosen;
}

// Rebuilds both lists that depend on the adapter. The position is stored even when no adapter has
// it; the lists are then empty and the result is still S_OK. Modes are appended in the adapter's
// own order, so a position in the resolution list is also an index into its modes.
KResult CKLauncher::ListAdapter(std::int32_t position) {
    m_resolutionList.RemoveAll();
    m_anisotropyList.RemoveAll();
    m_listedAdapter = position;
    const sAdapter* adapter = GetAdapter(position);
    if (adapter == nullptr) {
        return S_OK;
    }
    for (const sMode& mode : adapter->modes) {
        CKWString text;
        text.Format(u"%ix%ix%ihz", mode.width, mode.height, mode.refreshRate);
        if (!AddText(m_resolutionList, text)) {
            return E_OUTOFMEMORY;
        }
    }
    for (const sDevice& device : adapter->devices) {
        // EnumerateAdapters gives each adapter a hardware and a reference device; listing the
        // levels of both would repeat every entry and break the link between position and level.
        if (device.type != DEVICE_HARDWARE) {
            continue;
        }
        // Takes position 0, which puts level 2^(p-1) at position p; ReadSettings relies on that.
        if (!AddText(m_anisotropyList, CKWString(u"Disabled"))) {
            return E_OUTOFMEMORY;
        }
        // A limit of 16 lists 1x, 2x, 4x, 8x and 16x at positions 1 to 5. A limit of 10 ends at
        // 8x, and a limit of 0 leaves "Disabled" alone.
        for (std::uint32_t level = 1; level <= device.maxAnisotropy; level *= 2) {
            CKWString text;
            text.Format(u"%ix", static_cast<int>(level));
            if (!AddText(m_anisotropyList, text)) {
                return E_OUTOFMEMORY;
            }
            if (level == highestAnisotropy) {
                break;
            }
        }
    }
    return S_OK;
}

// Keeps its own copy of the enumeration, then builds each list and sets the default that belongs
// to it. When memory runs out it returns at once, and what was built up to then stays.
KResult CKLauncher::Fill(const sEnumeration& enumeration) {
    m_enumeration = enumeration;
    m_deviceList.RemoveAll();
    m_qualityList.RemoveAll();
    m_defaults = sControls();
    // The check boxes are set however far the lists get.
    m_defaults.windowed = 1;
    m_defaults.verticalSync = VSYNC_DEFAULT;

    for (const sAdapter& adapter : m_enumeration.adapters) {
        if (!AddText(m_deviceList, adapter.description)) {
            return E_OUTOFMEMORY;
        }
    }
    m_defaults.device = m_deviceList.GetCount() > 0 ? 0 : -1;

    // Without adapters this empties the two lists and succeeds, so the quality levels below are
    // still filled in.
    const KResult listed = ListAdapter(0);
    if (Failed(listed)) {
        return listed;
    }
    if (const sAdapter* first = GetAdapter(0)) {
        m_defaults.resolution = DefaultModePosition(first->modes);
    }
    m_defaults.anisotropy = m_anisotropyList.GetCount() > 0 ? 0 : -1;

    for (const sQualityLevel& level : qualityLevels) {
        if (!AddText(m_qualityList, CKWString(level.text))) {
            return E_OUTOFMEMORY;
        }
    }
    m_defaults.quality = defaultQuality;
    return S_OK;
}

// Relists for the device in the controls and corrects the other positions in place: the same mode
// is kept if the new adapter offers it, otherwise its default is taken. Nothing changes for an
// invalid device or the one already listed.
void CKLauncher::SelectAdapter(sControls& controls) {
    const sAdapter* chosen = GetAdapter(controls.device);
    if (chosen == nullptr || controls.device == m_listedAdapter) {
        return;
    }
    // The old adapter and mode have to be read before ListAdapter overwrites m_listedAdapter,
    // because the resolution position only has meaning in the old adapter's modes.
    const sAdapter* listed = GetAdapter(m_listedAdapter);
    const bool hadMode = listed != nullptr && controls.resolution >= 0 &&
                         controls.resolution < listed->modes.GetCount();
    const sMode previousMode = hadMode ? listed->modes[controls.resolution] : sMode{};
    const std::int32_t previousLevel = controls.anisotropy;

    ListAdapter(controls.device);

    controls.resolution = DefaultModePosition(chosen->modes);
    if (hadMode) {
        for (std::int32_t i = 0; i < chosen->modes.GetCount(); ++i) {
            if (SameMode(chosen->modes[i], previousMode)) {
                controls.resolution = i;
                break;
            }
        }
    }
    // The position is kept if the new list reaches that far; position p means the same level for
    // every adapter. Going from 16x (position 5) to a limit of 4 leaves four entries, so the
    // choice falls back to 0, "Disabled".
    const std::int32_t levels = m_anisotropyList.GetCount();
    controls.anisotropy = levels == 0                                      ? -1
                          : (previousLevel >= 0 && previousLevel < levels) ? previousLevel
                                                                           : 0;
}

void CKLauncher::ReadSettings(const sControls& controls, sDisplaySettings& settings) const {
    // A device position out of range means the first adapter. The settings receive the adapter's
    // ordinal, not its position in the list.
    const std::int32_t adapterPosition =
        GetAdapter(controls.device) != nullptr ? controls.device : 0;
    const sAdapter* adapter = GetAdapter(adapterPosition);
    settings.adapter = adapter != nullptr ? adapter->ordinal : 0;
    settings.referenceDevice = controls.referenceDevice != 0 ? 1 : 0;

    // The resolution position counts in the list on the screen; when that list belongs to
    // another adapter (nobody refilled it), the mode is looked up by its value instead.
    sMode mode = {0, 0, 0};
    if (adapter != nullptr && adapter->modes.GetCount() > 0) {
        const sAdapter* listed = GetAdapter(m_listedAdapter);
        // Stands when the picked position is out of range or this adapter lacks the picked mode.
        std::int32_t position = DefaultModePosition(adapter->modes);
        if (listed != nullptr && controls.resolution >= 0 &&
            controls.resolution < listed->modes.GetCount()) {
            if (listed == adapter) {
                position = controls.resolution;
            } else {
                for (std::int32_t i = 0; i < adapter->modes.GetCount(); ++i) {
                    if (SameMode(adapter->modes[i], listed->modes[controls.resolution])) {
                        position = i;
                        break;
                    }
                }
            }
        }
        mode = adapter->modes[position];
    }
    settings.width = mode.width;
    settings.height = mode.height;
    settings.refreshRate = mode.refreshRate;

    // Undoes the list's layout: position 0 and -1 give 0, position 1 gives 1, position 5 gives 1
    // << 4 = 16. The check against the list's length also bounds the shift.
    const std::int32_t level = controls.anisotropy;
    settings.maxAnisotropy = (level <= 0 || level >= m_anisotropyList.GetCount())
                                 ? 0
                                 : static_cast<std::int32_t>(1u << (level - 1));

    // The check box's state number is stored as it is, so the VSYNC values must stay consecutive
    // from VSYNC_OFF to VSYNC_DEFAULT and agree with the dialog's check states.
    settings.verticalSync =
        (controls.verticalSync >= VSYNC_OFF && controls.verticalSync <= VSYNC_DEFAULT)
            ? controls.verticalSync
            : VSYNC_DEFAULT;
    settings.windowed = controls.windowed != 0 ? 1 : 0;
    settings.detailFactor = (controls.quality >= 0 &&
                             controls.quality < static_cast<std::int32_t>(std::size(qualityLevels)))
                                ? qualityLevels[controls.quality].detailFactor
                                : defaultDetailFactor;
    settings.mute = controls.mute != 0 ? 1 : 0;
    settings.loop = controls.loop != 0 ? 1 : 0;
}

// Cancelled and failed both give E_FAIL and leave the settings untouched.
KResult CKLauncher::Finish(eOutcome outcome, const sControls& controls,
                           sDisplaySettings& settings) const {
    if (outcome != eOutcome::ACCEPTED) {
        return E_FAIL;
    }
    ReadSettings(controls, settings);
    return S_OK;
}

// Replaces the enumeration's content with one adapter per display. Both devices get the same
// anisotropy limit, as the caller supplies a single one. Running out of memory leaves the adapters
// appended so far.
KResult CKLauncher::EnumerateAdapters(std::uint32_t maxAnisotropy, sEnumeration& enumeration) {
    enumeration.adapters.RemoveAll();
    for (const Platform::DisplayAdapter& display : Platform::EnumerateDisplays()) {
        // Valid until the next Append to adapters, which may move the elements; it is filled
        // completely before the loop goes on.
        sAdapter* adapter = enumeration.adapters.Append();
        if (adapter == nullptr) {
            return E_OUTOFMEMORY;
        }
        adapter->ordinal = display.ordinal;
        adapter->description = CKWString::FromUtf8(display.description);
        for (const Platform::DisplayMode& mode : display.modes) {
            if (adapter->modes.Append({mode.width, mode.height, mode.refreshRate}) == nullptr) {
                return E_OUTOFMEMORY;
            }
        }
        if (adapter->devices.Append({DEVICE_HARDWARE, maxAnisotropy}) == nullptr ||
            adapter->devices.Append({DEVICE_REFERENCE, maxAnisotropy}) == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

namespace {

namespace LC = Platform::LauncherControl;

CKLauncher::sControls ReadControls(const Platform::LauncherDialog& dialog) {
    auto checked = [&](int id) { return static_cast<std::int32_t>(dialog.Check(id)); };
    CKLauncher::sControls controls;
    controls.device = dialog.Selection(LC::Device);
    controls.resolution = dialog.Selection(LC::Resolution);
    controls.anisotropy = dialog.Selection(LC::Anisotropy);
    controls.quality = dialog.Selection(LC::Quality);
    controls.windowed = checked(LC::Windowed);
    controls.verticalSync = checked(LC::VSync);
    controls.referenceDevice = checked(LC::RefRenderer);
    controls.mute = checked(LC::Mute);
    controls.loop = checked(LC::Loop);
    return controls;
}

// Only the two lists that depend on the adapter; the device and quality lists stay as first set.
void ShowLists(const CKLauncher& launcher, const CKLauncher::sControls& controls,
               Platform::LauncherDialog& dialog) {
    dialog.SetList(LC::Resolution, ToUtf8(launcher.GetResolutionList()), controls.resolution);
    dialog.SetList(LC::Anisotropy, ToUtf8(launcher.GetAnisotropyList()), controls.anisotropy);
}

} // namespace

// NotAvailable when the dialog cannot be created or fails while running, E_FAIL when the user
// cancels. The settings are written only on acceptance.
KResult RunLauncher(const CKLauncher::sEnumeration& enumeration, sDisplaySettings& settings,
                    const std::string& choicesFile) {
    CKLauncher launcher;
    launcher.Fill(enumeration); // a list cut short still leaves a usable dialog

    Platform::LauncherDialog dialog;
    const std::string picture = ResolveMediaPath(u"images\\launcher.bmp");
    if (Failed(dialog.Create("Korvane - KVT", picture))) {
        std::fprintf(stderr, "kvt: %s\n", dialog.Error().c_str());
        KVT_LOG_ERROR(u"RunLauncher", CKWString::FromUtf8(dialog.Error()));
        return Platform::DeviceResult::NotAvailable;
    }
    // A missing picture is logged, and the dialog opens all the same.
    if (!dialog.HasPicture()) {
        KVT_LOG_ERROR(u"RunLauncher", CKWString::FromUtf8("Couldn't load image file: " + picture));
    }

    sLauncherChoices remembered;
    const CKLauncher::sControls shown = LoadLauncherChoices(choicesFile, remembered)
                                            ? LauncherControlsFor(launcher, remembered)
                                            : launcher.GetDefaults();
    dialog.SetList(LC::Device, ToUtf8(launcher.GetDeviceList()), shown.device);
    ShowLists(launcher, shown, dialog);
    dialog.SetList(LC::Quality, ToUtf8(launcher.GetQualityList()), shown.quality);
    const struct {
        int control;
        std::int32_t state;
    } checks[] = {{LC::Windowed, shown.windowed},
                  {LC::VSync, shown.verticalSync},
                  {LC::RefRenderer, shown.referenceDevice},
                  {LC::Mute, shown.mute},
                  {LC::Loop, shown.loop}};
    for (const auto& check : checks) {
        dialog.SetCheck(check.control, static_cast<Platform::CheckState>(check.state));
    }
    // Installed after the first fill, so setting the initial selection cannot trigger it. The
    // controls are read before the lists are replaced, since their positions count in the old
    // ones. The captured launcher and dialog are locals that live until Run has returned.
    dialog.SetSelectionHandler(LC::Device, [&](int position) {
        CKLauncher::sControls controls = ReadControls(dialog);
        // The handler's argument decides, whatever Selection reports during the callback.
        controls.device = position;
        launcher.SelectAdapter(controls);
        ShowLists(launcher, controls, dialog);
    });

    CKLauncher::eOutcome outcome = CKLauncher::eOutcome::FAILED;
    switch (dialog.Run()) {
        case Platform::LauncherOutcome::Accepted:
            outcome = CKLauncher::eOutcome::ACCEPTED;
            break;
        case Platform::LauncherOutcome::Cancelled:
            outcome = CKLauncher::eOutcome::CANCELLED;
            break;
        case Platform::LauncherOutcome::Failed:
            return Platform::DeviceResult::NotAvailable;
    }
    const CKLauncher::sControls chosen = ReadControls(dialog);
    const KResult finished = launcher.Finish(outcome, chosen, settings);
    // Saved after Finish because the choices are built from the finished settings too. An empty
    // file name turns saving off, and the outcome of saving does not alter the result.
    if (Succeeded(finished) && !choicesFile.empty()) {
        SaveLauncherChoices(choicesFile, LauncherChoicesAt(launcher, chosen, settings));
    }
    return finished;
}

// Enumerates the displays itself and writes the accepted choice into the global g_displaySettings.
KResult RunLauncher(std::uint32_t maxAnisotropy) {
    CKLauncher::sEnumeration enumeration;
    CKLauncher::EnumerateAdapters(maxAnisotropy, enumeration);
    return RunLauncher(enumeration, g_displaySettings, LauncherChoicesFile());
}
