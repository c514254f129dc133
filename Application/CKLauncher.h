#pragma once
// The launcher's logic: what the dialog's lists hold for an enumeration of adapters, devices and
// display modes, their defaults, and how the chosen controls become the display settings. The
// dialog itself is the platform's (Platform/GTK); this part needs no display.
#include "Application/sDisplaySettings.h"

#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <string>

class CKLauncher {
public:
    // Device types, numbered as the device layer numbers them.
    static constexpr std::int32_t DEVICE_HARDWARE = 1;
    static constexpr std::int32_t DEVICE_REFERENCE = 2;
    static constexpr std::int32_t DEVICE_SOFTWARE = 3;

    struct sMode {
        std::int32_t width;
        std::int32_t height;
        std::int32_t refreshRate;
    };
    struct sDevice {
        std::int32_t type;
        std::uint32_t maxAnisotropy;
    };
    struct sAdapter {
        std::int32_t ordinal = 0;
        CKWString description;
        CKArray<sMode> modes; // in a stable order
        CKArray<sDevice> devices;
    };
    struct sEnumeration {
        CKArray<sAdapter> adapters;
    };

    // The state of the dialog's controls: list positions (-1 for nothing selected) and check
    // boxes (0 or 1; the VSync box also 2, indeterminate).
    struct sControls {
        std::int32_t device = -1;
        std::int32_t resolution = -1;
        std::int32_t anisotropy = -1;
        std::int32_t quality = -1;
        std::int32_t windowed = 0;
        std::int32_t verticalSync = VSYNC_OFF;
        std::int32_t referenceDevice = 0;
        std::int32_t mute = 0;
        std::int32_t loop = 0;
    };

    CKLauncher() = default;

    // Fills the lists for the first adapter and sets the defaults. E_OUTOFMEMORY when an entry
    // could not be added; the lists then hold what was added before.
    KResult Fill(const sEnumeration& enumeration);

    // The user chose the device at controls.device: the resolution and anisotropy lists are
    // refilled for that adapter, so that every position stays valid in the list the settings
    // are read from. The chosen mode and filter level are kept where the new adapter has them.
    void SelectAdapter(sControls& controls);

    // The settings for the controls as the user left them at OK.
    void ReadSettings(const sControls& controls, sDisplaySettings& settings) const;

    // OK reads the settings and gives 0; Cancel, or a dialog that could not be shown, gives
    // E_FAIL and leaves the settings as they were.
    enum class eOutcome { ACCEPTED, CANCELLED, FAILED };
    KResult Finish(eOutcome outcome, const sControls& controls, sDisplaySettings& settings) const;

    const CKArray<CKWString>& GetDeviceList() const { return m_deviceList; }
    const CKArray<CKWString>& GetResolutionList() const { return m_resolutionList; }
    const CKArray<CKWString>& GetAnisotropyList() const { return m_anisotropyList; }
    const CKArray<CKWString>& GetQualityList() const { return m_qualityList; }
    const sControls& GetDefaults() const { return m_defaults; }

    // The displays as adapters, each with a hardware and a reference device that filter up to
    // maxAnisotropy (the graphics device knows that figure).
    static KResult EnumerateAdapters(std::uint32_t maxAnisotropy, sEnumeration& enumeration);

private:
    KResult ListAdapter(std::int32_t position);
    const sAdapter* GetAdapter(std::int32_t position) const;
    static std::int32_t DefaultModePosition(const CKArray<sMode>& modes);

    sEnumeration m_enumeration;
    std::int32_t m_listedAdapter = -1; // whose modes and devices the lists show
    CKArray<CKWString> m_deviceList;
    CKArray<CKWString> m_resolutionList;
    CKArray<CKWString> m_anisotropyList;
    CKArray<CKWString> m_qualityList;
    sControls m_defaults;
};

// Shows the launcher dialog for the enumeration and, after OK, writes the choices into
// settings. 0 after OK; E_FAIL after Cancel, and the device result NotAvailable when the dialog
// cannot be shown (with a clear message on standard error and in the log); settings are then
// left untouched. With a choices file (CKLauncherChoices), the dialog offers what it holds and
// OK keeps the new choices there; without one it offers the defaults and keeps nothing.
KResult RunLauncher(const CKLauncher::sEnumeration& enumeration, sDisplaySettings& settings,
                    const std::string& choicesFile = std::string());
// The same on the displays of this machine, written into the process-wide record, with the
// user's choices file.
KResult RunLauncher(std::uint32_t maxAnisotropy);
