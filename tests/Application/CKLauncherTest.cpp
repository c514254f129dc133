/*
 * Checks how the launcher turns a list of adapters into the choices of a dialog and the chosen
 * positions back into display settings. A test builds an enumeration, and Fill makes the text
 * lists and the default positions from it, so it has to come before anything else. The controls
 * hold only positions, which mean something only together with the lists currently shown;
 * SelectAdapter replaces the lists and moves the positions along when the device changes.
 * ReadSettings translates positions into a settings record, and Finish does so only for an
 * accepted dialog. The last two tests cover the surroundings: starting without a display, and
 * enumerating through SDL's dummy driver.
 */
#include "Application/CKLauncher.h"
#include "Platform/GL/DeviceConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sMode = CKLauncher::sMode;
using sControls = CKLauncher::sControls;

// The ordinal is the adapter's own number and need not equal its position in the enumeration.
// Tests rely on the two being different to see which one ends up in the settings.
CKLauncher::sAdapter MakeAdapter(std::int32_t ordinal, const char* description,
                                 std::vector<sMode> modes,
                                 std::vector<CKLauncher::sDevice> devices) {
    CKLauncher::sAdapter adapter;
    adapter.ordinal = ordinal;
    adapter.description = CKWString(description);
    for (const sMode& mode : modes) {
        adapter.modes.Append(mode);
    }
    for (const CKLauncher::sDevice& device : devices) {
        adapter.devices.Append(device);
    }
    return adapter;
}

// A maximum of 16 gives six list entries: "Disabled" and the powers of two from 1x to 16x.
constexpr CKLauncher::sDevice hardware16 = {CKLauncher::DEVICE_HARDWARE, 16};

// The single adapter has ordinal 0 at position 0, so these enumerations cannot tell ordinal and
// position apart; TwoAdapters is there for that.
CKLauncher::sEnumeration OneAdapter(std::vector<sMode> modes,
                                    std::vector<CKLauncher::sDevice> devices = {hardware16}) {
    CKLauncher::sEnumeration enumeration;
    enumeration.adapters.Append(MakeAdapter(0, "Display A", std::move(modes), std::move(devices)));
    return enumeration;
}

// Copies the list into standard strings, so a whole list can be compared in one expectation and a
// mismatch prints readable text.
std::vector<std::string> Texts(const CKArray<CKWString>& list) {
    std::vector<std::string> texts;
    for (const CKWString& text : list) {
        texts.push_back(text.ToUtf8());
    }
    return texts;
}

// A record whose every field differs from anything the launcher would write.
sDisplaySettings Untouched() {
    sDisplaySettings settings;
    settings.adapter = 77;
    settings.referenceDevice = 77;
    settings.width = 77;
    settings.height = 77;
    settings.refreshRate = 77;
    settings.maxAnisotropy = 77;
    settings.fullScreenAntialiasing = 77;
    settings.windowed = 77;
    settings.verticalSync = 77;
    settings.detailFactor = 77.0f;
    settings.mute = 77;
    settings.loop = 77;
    return settings;
}

// The detail factor is a float and is checked apart from the integer fields. 77 is exactly
// representable, so plain equality is enough.
void ExpectUntouched(const sDisplaySettings& s) {
    const std::int32_t fields[] = {
        s.adapter,       s.referenceDevice,        s.width,    s.height,       s.refreshRate,
        s.maxAnisotropy, s.fullScreenAntialiasing, s.windowed, s.verticalSync, s.mute,
        s.loop};
    for (std::int32_t field : fields) {
        EXPECT_EQ(field, 77);
    }
    EXPECT_EQ(s.detailFactor, 77.0f);
}

TEST(CKLauncherTest, DefaultsWithThe1024x768At85ModeAvailable) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(
                  OneAdapter({{640, 480, 60}, {1024, 768, 60}, {1024, 768, 85}, {1280, 1024, 60}})),
              S_OK);
    EXPECT_EQ(Texts(launcher.GetDeviceList()), std::vector<std::string>{"Display A"});
    EXPECT_EQ(Texts(launcher.GetResolutionList()),
              (std::vector<std::string>{"640x480x60hz", "1024x768x60hz", "1024x768x85hz",
                                        "1280x1024x60hz"}));
    EXPECT_EQ(Texts(launcher.GetQualityList()),
              (std::vector<std::string>{"-2 Poor", "-1 Weak", "0 Normal", "+1 Extra", "+2 Ultra",
                                        "+3 Insane"}));
    // Position 2 in the resolutions is 1024x768x85hz, and position 2 in the qualities is "0
    // Normal", which reads back as the detail factor 1.0 below.
    const sControls& defaults = launcher.GetDefaults();
    EXPECT_EQ(defaults.device, 0);
    EXPECT_EQ(defaults.resolution, 2);
    EXPECT_EQ(defaults.anisotropy, 0);
    EXPECT_EQ(defaults.quality, 2);

    // Starting from 77 everywhere separates a field that was written from one that merely had a
    // fitting initial value.
    sDisplaySettings settings = Untouched();
    launcher.ReadSettings(defaults, settings);
    EXPECT_EQ(settings.adapter, 0);
    EXPECT_EQ(settings.referenceDevice, 0);
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.height, 768);
    EXPECT_EQ(settings.refreshRate, 85);
    EXPECT_EQ(settings.maxAnisotropy, 0);
    EXPECT_EQ(settings.fullScreenAntialiasing, 77); // never written
    EXPECT_EQ(settings.windowed, 1);
    EXPECT_EQ(settings.verticalSync, VSYNC_DEFAULT);
    EXPECT_EQ(settings.detailFactor, 1.0f);
    EXPECT_EQ(settings.mute, 0);
    EXPECT_EQ(settings.loop, 0);
}

TEST(CKLauncherTest, WithoutThe1024x768At85ModeTheFirstModeIsChosen) {
    CKLauncher launcher;
    // Two modes have the preferred size but at 60 and 75 Hz. Size alone is not a match, so the
    // default falls back to position 0.
    ASSERT_EQ(launcher.Fill(OneAdapter({{800, 600, 60}, {1024, 768, 60}, {1024, 768, 75}})), S_OK);
    EXPECT_EQ(launcher.GetDefaults().resolution, 0);
    sDisplaySettings settings;
    launcher.ReadSettings(launcher.GetDefaults(), settings);
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.refreshRate, 60);
}

TEST(CKLauncherTest, OfSeveral1024x768At85ModesTheLastIsChosen) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}, {1280, 720, 60}, {1024, 768, 85}})), S_OK);
    // The search must go on after its first hit: stopping there would give 0. The repeated mode
    // also keeps a position of its own, or there would be no position 2.
    EXPECT_EQ(launcher.GetDefaults().resolution, 2);
}

TEST(CKLauncherTest, AnisotropyLevelsUpToTheDevicesMaximumAndTheirStoredValues) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}})), S_OK);
    EXPECT_EQ(Texts(launcher.GetAnisotropyList()),
              (std::vector<std::string>{"Disabled", "1x", "2x", "4x", "8x", "16x"}));
    // From position 1 on, the stored value is 2 to the power of position - 1, so position 5 stores
    // 16. Position 0 is "Disabled" and stores 0.
    const std::int32_t stored[] = {0, 1, 2, 4, 8, 16};
    for (std::int32_t position = 0; position < 6; ++position) {
        sControls controls = launcher.GetDefaults();
        controls.anisotropy = position;
        sDisplaySettings settings;
        launcher.ReadSettings(controls, settings);
        EXPECT_EQ(settings.maxAnisotropy, stored[position]) << position;
    }
    sControls nothing = launcher.GetDefaults();
    // -1 means nothing is selected and must store the same 0 as "Disabled", not be used in a shift
    // or as an index.
    nothing.anisotropy = -1;
    sDisplaySettings settings;
    launcher.ReadSettings(nothing, settings);
    EXPECT_EQ(settings.maxAnisotropy, 0);
}

TEST(CKLauncherTest, AnisotropyListsForOtherDevicesAndExtremeMaxima) {
    struct Case {
        std::vector<CKLauncher::sDevice> devices;
        std::size_t count;
        const char* last;
    };
    // A maximum of 5 is rounded down to the level 4x, giving "Disabled", 1x, 2x and 4x. Only a
    // hardware device yields levels: a reference device alone leaves the list empty, and listed
    // first it does not hide the hardware maximum of 2 behind it. The largest maximum gives
    // "Disabled" plus 2^0 to 2^30, which is 32 entries.
    const Case cases[] = {
        {{{CKLauncher::DEVICE_HARDWARE, 0}}, 1, "Disabled"},
        {{{CKLauncher::DEVICE_HARDWARE, 5}}, 4, "4x"},
        {{{CKLauncher::DEVICE_REFERENCE, 16}}, 0, nullptr},
        {{{CKLauncher::DEVICE_REFERENCE, 16}, {CKLauncher::DEVICE_HARDWARE, 2}}, 3, "2x"},
        // A maximum past the last power of two a record can hold ends the levels there.
        {{{CKLauncher::DEVICE_HARDWARE, 0xFFFFFFFFu}}, 32, "1073741824x"},
    };
    for (const Case& c : cases) {
        CKLauncher launcher;
        ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}}, c.devices)), S_OK);
        const auto texts = Texts(launcher.GetAnisotropyList());
        ASSERT_EQ(texts.size(), c.count);
        if (c.last != nullptr) {
            EXPECT_EQ(texts.back(), c.last);
        }
        sControls controls = launcher.GetDefaults();
        // Picks the last entry, or -1 for the empty list. In the extreme case this is position 31,
        // which stores 2^30; one level more would be 2^31, which does not fit a signed 32-bit
        // field and would typically show up as a negative number.
        controls.anisotropy = static_cast<std::int32_t>(c.count) - 1;
        sDisplaySettings settings;
        launcher.ReadSettings(controls, settings);
        EXPECT_GE(settings.maxAnisotropy, 0);
    }
}

TEST(CKLauncherTest, QualityPositionsGiveTheDetailFactors) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}})), S_OK);
    // The factors do not follow a formula, so each position is listed. -1 and 6 lie just outside
    // the list on either side and give the neutral 1.0. All factors are exact in binary, which
    // permits comparing with plain equality.
    const std::pair<std::int32_t, float> cases[] = {{0, 0.25f}, {1, 0.5f}, {2, 1.0f},  {3, 1.5f},
                                                    {4, 2.0f},  {5, 3.0f}, {-1, 1.0f}, {6, 1.0f}};
    for (const auto& [position, factor] : cases) {
        sControls controls = launcher.GetDefaults();
        controls.quality = position;
        sDisplaySettings settings;
        launcher.ReadSettings(controls, settings);
        EXPECT_EQ(settings.detailFactor, factor) << position;
    }
}

TEST(CKLauncherTest, CheckBoxesAndTheThreeVSyncStates) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}})), S_OK);
    for (std::int32_t vsync : {VSYNC_OFF, VSYNC_ON, VSYNC_DEFAULT}) {
        sControls controls = launcher.GetDefaults();
        controls.verticalSync = vsync;
        // Each box is set to the opposite of what the defaults give (windowed 1, the other three
        // 0), so a control that is ignored shows up as a wrong value.
        controls.windowed = 0;
        controls.referenceDevice = 1;
        controls.mute = 1;
        controls.loop = 1;
        sDisplaySettings settings;
        launcher.ReadSettings(controls, settings);
        EXPECT_EQ(settings.verticalSync, vsync);
        EXPECT_EQ(settings.windowed, 0);
        EXPECT_EQ(settings.referenceDevice, 1);
        EXPECT_EQ(settings.mute, 1);
        EXPECT_EQ(settings.loop, 1);
    }
}

// The second adapter has ordinal 3 at position 1. Both offer 1024x768x85hz at position 1, each has
// modes the other lacks, and their anisotropy maxima are 16 and 4, so switching between them shows
// which choices are kept and which are lost.
CKLauncher::sEnumeration TwoAdapters() {
    CKLauncher::sEnumeration enumeration;
    enumeration.adapters.Append(
        MakeAdapter(0, "Display A", {{640, 480, 60}, {1024, 768, 85}}, {hardware16}));
    enumeration.adapters.Append(MakeAdapter(3, "Display B",
                                            {{800, 600, 60}, {1024, 768, 85}, {1920, 1080, 60}},
                                            {{CKLauncher::DEVICE_HARDWARE, 4}}));
    return enumeration;
}

TEST(CKLauncherTest, ChoosingAnotherDeviceListsItsModesAndLevelsKeepingTheChosenMode) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(TwoAdapters()), S_OK);
    EXPECT_EQ(Texts(launcher.GetDeviceList()),
              (std::vector<std::string>{"Display A", "Display B"}));
    sControls controls = launcher.GetDefaults();
    EXPECT_EQ(controls.resolution, 1);
    controls.anisotropy = 5; // 16x
    controls.device = 1;
    // The device is changed first, while the other positions still count in the old lists. The
    // call replaces the lists and rewrites the positions in the same record, so new positions may
    // be set only after it.
    launcher.SelectAdapter(controls);
    EXPECT_EQ(Texts(launcher.GetResolutionList()),
              (std::vector<std::string>{"800x600x60hz", "1024x768x85hz", "1920x1080x60hz"}));
    EXPECT_EQ(Texts(launcher.GetAnisotropyList()),
              (std::vector<std::string>{"Disabled", "1x", "2x", "4x"}));
    EXPECT_EQ(controls.resolution, 1); // the same 1024x768x85hz
    EXPECT_EQ(controls.anisotropy, 0); // 16x is not offered here

    // These positions count in the second adapter's lists: 2 is 1920x1080x60hz and 3 is 4x.
    controls.resolution = 2;
    controls.anisotropy = 3;
    sDisplaySettings settings;
    launcher.ReadSettings(controls, settings);
    EXPECT_EQ(settings.adapter, 3);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(settings.maxAnisotropy, 4);

    controls.device = 0; // and back: 1920x1080 is not there, the default mode is
    launcher.SelectAdapter(controls);
    EXPECT_EQ(controls.resolution, 1);
    // The first adapter offers 4x as well, at the same position, so this choice survives the
    // switch although the mode does not.
    EXPECT_EQ(controls.anisotropy, 3);
}

// ReadSettings is called here without SelectAdapter after the device changes, so device and
// resolution can disagree with the lists shown. The mode is then found by its values on the chosen
// adapter, not by its position.
TEST(CKLauncherTest, APositionIsNeverReadOutsideTheListItCountsIn) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(TwoAdapters()), S_OK);
    struct Case {
        // The first two values go into the controls; the three below them are what the settings
        // must hold.
        std::int32_t device, resolution;
        std::int32_t adapter, width, height;
    };
    const Case cases[] = {
        // The lists still show the first adapter: its third mode does not exist, the default is
        // taken; its 640x480 is not on the second adapter, whose default is taken.
        {0, 7, 0, 1024, 768},   {1, 0, 3, 1024, 768},
        {1, 1, 3, 1024, 768}, // 1024x768x85hz exists on both
        {-1, -1, 0, 1024, 768}, {9, 0, 0, 640, 480},
    };
    // In the last case device 9 does not exist, so the adapter shown, ordinal 0, is read instead.
    // Its position 0 is valid and gives 640x480 and not the default mode.
    for (const Case& c : cases) {
        sControls controls = launcher.GetDefaults();
        controls.device = c.device;
        controls.resolution = c.resolution;
        sDisplaySettings settings;
        launcher.ReadSettings(controls, settings);
        EXPECT_EQ(settings.adapter, c.adapter) << c.device << " " << c.resolution;
        EXPECT_EQ(settings.width, c.width) << c.device << " " << c.resolution;
        EXPECT_EQ(settings.height, c.height) << c.device << " " << c.resolution;
    }
}

TEST(CKLauncherTest, CancelAndAFailedDialogWriteNothing) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(OneAdapter({{1024, 768, 85}})), S_OK);
    // Both outcomes return the same E_FAIL, so a caller cannot tell a cancelled dialog from a
    // failed one by the result.
    for (auto outcome : {CKLauncher::eOutcome::CANCELLED, CKLauncher::eOutcome::FAILED}) {
        sDisplaySettings settings = Untouched();
        EXPECT_EQ(launcher.Finish(outcome, launcher.GetDefaults(), settings), E_FAIL);
        ExpectUntouched(settings);
    }
    // The same call with an accepted outcome does write, which shows that the outcome kept the
    // record unchanged above and not a Finish that does nothing.
    sDisplaySettings settings = Untouched();
    EXPECT_EQ(launcher.Finish(CKLauncher::eOutcome::ACCEPTED, launcher.GetDefaults(), settings),
              S_OK);
    EXPECT_EQ(settings.width, 1024);
}

TEST(CKLauncherTest, AnEmptyEnumerationStillGivesADialogAndSettings) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(CKLauncher::sEnumeration()), S_OK);
    EXPECT_EQ(launcher.GetDeviceList().GetCount(), 0);
    // -1 marks a list with nothing to select. The quality list has its six entries all the same,
    // since they do not depend on any adapter.
    EXPECT_EQ(launcher.GetDefaults().device, -1);
    EXPECT_EQ(launcher.GetDefaults().resolution, -1);
    EXPECT_EQ(launcher.GetQualityList().GetCount(), 6);
    sDisplaySettings settings = Untouched();
    launcher.ReadSettings(launcher.GetDefaults(), settings);
    // The record held 77 before, so the width is actively set to 0 when there is no mode, while
    // choices that need no adapter, such as windowed, get their usual defaults.
    EXPECT_EQ(settings.width, 0);
    EXPECT_EQ(settings.windowed, 1);
}

TEST(CKLauncherTest, WithoutADisplayTheLauncherFailsCleanlyAndWritesNothing) {
    // In this style the child process starts the test program anew instead of continuing after a
    // plain fork, so it does not run on with copies of threads and library state from earlier
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so removing the display variables does not reach
    // other tests. What is checked travels back as the exit code: 0 only if the result is
    // NotAvailable and the two sampled fields still hold 77. The child's error output must also
    // contain "no display".
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            sDisplaySettings settings = Untouched();
            const KResult result = RunLauncher(OneAdapter({{1024, 768, 85}}), settings);
            std::exit(result == Platform::DeviceResult::NotAvailable && settings.width == 77 &&
                              settings.loop == 77
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "no display");
}

TEST(CKLauncherTest, TheDisplaysOfAHeadlessMachineGiveAnAdapterWithDevices) {
    // SDL reads the variable when its video part starts, so it has to be set before the
    // enumeration. It stays set for the rest of the process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CKLauncher::sEnumeration enumeration;
    // The 16 passed in comes back as the hardware device's maximum anisotropy, which gives the six
    // levels checked at the end.
    ASSERT_EQ(CKLauncher::EnumerateAdapters(16, enumeration), S_OK);
    ASSERT_EQ(enumeration.adapters.GetCount(), 1);
    const CKLauncher::sAdapter& adapter = enumeration.adapters[0];
    EXPECT_EQ(adapter.description.ToUtf8(), "Offscreen");
    EXPECT_GT(adapter.modes.GetCount(), 0);
    ASSERT_EQ(adapter.devices.GetCount(), 2);
    EXPECT_EQ(adapter.devices[0].type, CKLauncher::DEVICE_HARDWARE);
    EXPECT_EQ(adapter.devices[0].maxAnisotropy, 16u);
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(enumeration), S_OK);
    EXPECT_EQ(launcher.GetAnisotropyList().GetCount(), 6);
}

} // namespace
