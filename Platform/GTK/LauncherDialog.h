#pragma once
// The launcher dialog: the controls of the original dialog template, with their ids, texts and
// places, on GTK. It knows nothing of what the lists mean; its owner fills and reads them.
#include "Generic/ResultCodes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

namespace LauncherControl {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Resolution = 1000;
constexpr int Antialiasing = 1001;
constexpr int Anisotropy = 1002;
constexpr int ResolutionLabel = 1003;
constexpr int Device = 1004;
constexpr int Windowed = 1005;
constexpr int VSync = 1006;
constexpr int AntialiasingLabel = 1007;
constexpr int AnisotropyLabel = 1008;
constexpr int DeviceLabel = 1009;
constexpr int Quality = 1010;
constexpr int QualityLabel = 1011;
constexpr int Picture = 1012;
constexpr int RefRenderer = 1013;
constexpr int Mute = 1014;
constexpr int Loop = 1015;
} // namespace LauncherControl

// Check-box states, numbered as the settings record stores them.
enum class CheckState : int { Unchecked = 0, Checked = 1, Indeterminate = 2 };

enum class LauncherOutcome { Accepted, Cancelled, Failed };

class LauncherDialog {
public:
    // The template's size in dialog units, and the pixel size of one unit for its 8-point font.
    static constexpr int TemplateWidth = 483;
    static constexpr int TemplateHeight = 166;
    static constexpr int UnitsToPixelsX(int units) { return MulDivRounded(units, 7, 4); }
    static constexpr int UnitsToPixelsY(int units) { return MulDivRounded(units, 15, 8); }
    // The picture's size as made; it is scaled to fill its frame.
    static constexpr int PictureWidth = 381;
    static constexpr int PictureHeight = 270;

    LauncherDialog();
    ~LauncherDialog();
    LauncherDialog(const LauncherDialog&) = delete;
    LauncherDialog& operator=(const LauncherDialog&) = delete;

    // Builds the dialog with every control empty, unchecked and enabled as the template has
    // them; the picture comes from the image file (UTF-8 path), or the frame stays dark when
    // it cannot be read. E_FAIL with Error() saying why when no display can be opened.
    KResult Create(std::string_view title, std::string_view picturePath);
    const std::string& Error() const;
    bool HasPicture() const;

    // Drop-down lists. A selection outside the list selects nothing.
    void SetList(int id, const std::vector<std::string>& items, int selection);
    void Select(int id, int selection);
    int Selection(int id) const; // -1 when nothing is selected
    int ItemCount(int id) const;
    // Called when the user picks another entry of the list (not for SetList or Select).
    void SetSelectionHandler(int id, std::function<void(int)> handler);

    void SetCheck(int id, CheckState state);
    CheckState Check(int id) const;

    // Shows the dialog and runs until OK (Accepted) or Cancel, Escape or closing (Cancelled),
    // then hides it; the controls keep their values for reading. Failed when not created.
    LauncherOutcome Run();

    // The GtkWidget of a control and the GtkDialog itself, for tests that drive the dialog.
    void* Control(int id) const;
    void* NativeDialog() const;

private:
    static constexpr int MulDivRounded(int value, int multiplier, int divisor) {
        const int product = value * multiplier;
        return (product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor;
    }

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
