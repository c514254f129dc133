/*
 * Drives a real GTK launcher dialog and checks what it shows, how it reacts and what it reports
 * once closed. A test creates the dialog, fills it with FillLists and hands a list of steps to
 * RunDriven, which fires them from a timer inside the dialog's own blocking loop. The steps click
 * widgets, send key events or read pixels from a screenshot, and the last of them closes the
 * dialog. The test then compares the outcome with the values that are still readable after the
 * loop has ended.
 */
#include "Platform/GTK/LauncherDialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Platform::CheckState;
using Platform::LauncherDialog;
using Platform::LauncherOutcome;
namespace LC = Platform::LauncherControl;

// Pictures and screenshots go here. Nothing below creates the folder, so it has to exist before
// the tests run.
const std::string outputFolder = std::string(KVT_BINARY_DIR) + "/tests";

// Writes an 8-bit palette BMP: red on the left half, blue on the right.
std::string WritePicture() {
    const int width = LauncherDialog::PictureWidth, height = LauncherDialog::PictureHeight;
    // BMP rows are padded to a multiple of four bytes: a width of 381 would give a stride of 384,
    // and 384 stays 384.
    const int stride = (width + 3) & ~3;
    // The pixels start after the 14-byte file header, the 40-byte info header and 256 palette
    // entries of four bytes: 14 + 40 + 1024 = 1078.
    const std::uint32_t paletteSize = 256 * 4, offset = 14 + 40 + paletteSize;
    const std::uint32_t fileSize = offset + stride * height;
    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint32_t v) {
        file.push_back(v & 0xFF);
        file.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    file.push_back('B');
    file.push_back('M');
    put32(fileSize);
    put32(0);
    put32(offset);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(8);
    put32(0);
    put32(stride * height);
    put32(2835);
    put32(2835);
    put32(256);
    put32(0);
    for (int i = 0; i < 256; ++i) { // blue, green, red, reserved
        // Written low byte first, 0x00FF0000 becomes 00 00 FF 00: blue 0, green 0, red 255. Entry
        // 0 is therefore red and entry 1 blue; the other 254 are black and no pixel uses them.
        put32(i == 0 ? 0x00FF0000u : i == 1 ? 0x000000FFu : 0u);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
            file.push_back(x < width / 2 ? 0 : 1);
        }
    }
    const std::string path = outputFolder + "/launcher-test-picture.bmp";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. The path is returned even when the file could not be opened.
    EXPECT_NE(out, nullptr);
    if (out != nullptr) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

GtkWidget* Widget(const LauncherDialog& dialog, int id) {
    return static_cast<GtkWidget*>(dialog.Control(id));
}

// Runs the dialog while the steps act on it, one step per tick once it is on the screen. The
// dialog is cancelled if it is still open long after the last step.
LauncherOutcome RunDriven(LauncherDialog& dialog, std::vector<std::function<void()>> steps) {
    // Lives on this stack frame and is reached by the timer through a raw pointer, so the timer
    // must be gone before the function returns.
    struct Driver {
        LauncherDialog* dialog;
        std::vector<std::function<void()>> steps;
        std::size_t next = 0;
        int ticks = 0;
        bool gaveUp = false;
    } driver{&dialog, std::move(steps)};
    // Run blocks in a main loop, so the steps have to come from a source that this loop
    // dispatches, installed before Run is called.
    const guint source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* d = static_cast<Driver*>(data);
            auto* window = static_cast<GtkWidget*>(d->dialog->NativeDialog());
            // Waiting ticks count too: 200 ticks of 50 ms leave about ten seconds in all. The
            // cancel response makes Run return, so a dialog that its steps did not close ends in a
            // failure instead of a hang.
            if (++d->ticks > 200) {
                ADD_FAILURE() << "the dialog did not close";
                d->gaveUp = true;
                gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
                return G_SOURCE_REMOVE;
            }
            // The first step runs on the fourth tick at the earliest, about 200 ms in; before the
            // window is mapped, screenshots and allocated sizes would mean nothing.
            if (!gtk_widget_get_mapped(window) || d->ticks < 4) {
                return G_SOURCE_CONTINUE; // mapped and painted first
            }
            if (d->next < d->steps.size()) {
                // One step per tick lets GTK handle what a step caused before the next one. A
                // failed ASSERT leaves just its own step; the later ones still run.
                d->steps[d->next++]();
            }
            return G_SOURCE_CONTINUE;
        },
        &driver);
    const LauncherOutcome outcome = dialog.Run();
    // After giving up, the timer has already removed itself by returning G_SOURCE_REMOVE, and its
    // id must not be removed a second time.
    if (!driver.gaveUp) {
        g_source_remove(source);
    }
    return outcome;
}

// A key press as the window system would deliver it to the dialog's focused control.
void SendKey(const LauncherDialog& dialog, guint key) {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog.NativeDialog()));
    GdkDisplay* display = gdk_window_get_display(window);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference on the event's window, so the event needs one of its
        // own.
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = key;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // Takes the first key of the keymap that yields this keyval. If there is none, the
        // hardware code stays 0 and the event still goes out.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key, &keys,
                                              &count)) {
            event->key.hardware_keycode = keys[0].keycode;
            g_free(keys);
        }
        // GTK asks a key event for its device when it looks for grabs, and a hand-made event has
        // none until it is set.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

struct Rgb {
    int r, g, b;
};

// Steps by the row stride and the channel count, since rows may be padded and pixels may carry an
// alpha byte. The point must lie inside the picture. The values are copied, so they outlive the
// pixbuf.
Rgb PixelAt(GdkPixbuf* shot, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return {p[0], p[1], p[2]};
}

// The state that the expectations below lean on: Windowed checked, VSync indeterminate, Mute and
// Loop left alone. Antialiasing gets no list here, and the layout check expects it to be empty and
// disabled.
void FillLists(LauncherDialog& dialog) {
    dialog.SetList(LC::Device, {"Display A", "Display B"}, 0);
    dialog.SetList(LC::Resolution, {"640x480x60hz", "1024x768x85hz", "1280x1024x60hz"}, 1);
    dialog.SetList(LC::Anisotropy, {"Disabled", "1x", "2x", "4x"}, 0);
    dialog.SetList(LC::Quality,
                   {"-2 Poor", "-1 Weak", "0 Normal", "+1 Extra", "+2 Ultra", "+3 Insane"}, 2);
    dialog.SetCheck(LC::Windowed, CheckState::Checked);
    dialog.SetCheck(LC::VSync, CheckState::Indeterminate);
}

// The template: id, text, place in dialog units; lists give their closed height of 12 units.
struct Placed {
    int id;
    const char* text;
    int x, y, width, height;
};
constexpr Placed layout[] = {
    {LC::Picture, nullptr, 6, 6, 256, 154},
    {LC::DeviceLabel, "Device", 271, 9, 28, 8},
    {LC::Device, nullptr, 332, 7, 145, 12},
    {LC::ResolutionLabel, "Resolution", 271, 23, 54, 8},
    {LC::Resolution, nullptr, 332, 21, 145, 12},
    {LC::AntialiasingLabel, "Fullscreen AA", 271, 37, 54, 8},
    {LC::Antialiasing, nullptr, 332, 35, 145, 12},
    {LC::AnisotropyLabel, "Anisotropic Filter", 271, 52, 54, 8},
    {LC::Anisotropy, nullptr, 332, 49, 145, 12},
    {LC::QualityLabel, "Quality", 271, 67, 54, 8},
    {LC::Quality, nullptr, 332, 63, 145, 12},
    {LC::Windowed, "Windowed", 270, 84, 54, 12},
    {LC::VSync, "VSync", 336, 84, 54, 12},
    {LC::RefRenderer, "Ref Renderer", 396, 84, 60, 12},
    {LC::Mute, "Mute sound", 270, 99, 54, 12},
    {LC::Loop, "Loop demo", 336, 99, 54, 12},
    {LC::Ok, "OK", 270, 146, 50, 14},
    {LC::Cancel, "Cancel", 427, 146, 50, 14},
};

// Check boxes are GtkButtons as well, so the second branch covers them together with OK and
// Cancel. Other widgets give an empty string.
std::string TextOf(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        return gtk_label_get_text(GTK_LABEL(widget));
    }
    if (GTK_IS_BUTTON(widget)) {
        return gtk_button_get_label(GTK_BUTTON(widget));
    }
    return {};
}

void CheckLayoutAndLooks(const LauncherDialog& dialog) {
    auto* window = static_cast<GtkWidget*>(dialog.NativeDialog());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Korvane - KVT");
    for (const Placed& control : layout) {
        SCOPED_TRACE(control.id);
        GtkWidget* widget = Widget(dialog, control.id);
        ASSERT_NE(widget, nullptr);
        if (control.text != nullptr) {
            EXPECT_EQ(TextOf(widget), control.text);
        }
        int x = 0, y = 0;
        ASSERT_TRUE(
            gtk_widget_translate_coordinates(widget, gtk_widget_get_parent(widget), 0, 0, &x, &y));
        EXPECT_EQ(x, LauncherDialog::UnitsToPixelsX(control.x));
        EXPECT_EQ(y, LauncherDialog::UnitsToPixelsY(control.y));
        EXPECT_EQ(gtk_widget_get_allocated_width(widget),
                  LauncherDialog::UnitsToPixelsX(control.width));
        EXPECT_EQ(gtk_widget_get_allocated_height(widget),
                  LauncherDialog::UnitsToPixelsY(control.height));
        // The list without entries is greyed together with its label. gtk_widget_is_sensitive also
        // takes the parents into account.
        const bool disabled = control.id == LC::Antialiasing || control.id == LC::AntialiasingLabel;
        EXPECT_EQ(gtk_widget_is_sensitive(widget), !disabled);
    }
    EXPECT_EQ(dialog.ItemCount(LC::Antialiasing), 0);
    EXPECT_TRUE(gtk_widget_has_default(Widget(dialog, LC::Ok)));
    EXPECT_TRUE(gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(Widget(dialog, LC::VSync))));
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    ASSERT_NE(focus, nullptr);
    // A combo box passes the focus to a button inside it, so the focused widget may be a
    // descendant of Device.
    EXPECT_TRUE(focus == Widget(dialog, LC::Device) ||
                gtk_widget_is_ancestor(focus, Widget(dialog, LC::Device)));
}

// The caller owns the returned pixbuf and must unref it; it is null when the grab failed. No test
// reads the PNG on disk back.
GdkPixbuf* Screenshot(const LauncherDialog& dialog, const std::string& name) {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog.NativeDialog()));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    EXPECT_NE(shot, nullptr);
    if (shot != nullptr) {
        gdk_pixbuf_save(shot, (outputFolder + "/" + name).c_str(), "png", nullptr, nullptr);
    }
    return shot;
}

// Where the picture frame lies in the dialog's window.
void PictureOrigin(const LauncherDialog& dialog, int& x, int& y) {
    gtk_widget_translate_coordinates(Widget(dialog, LC::Picture),
                                     static_cast<GtkWidget*>(dialog.NativeDialog()), 0, 0, &x, &y);
}

// The steps build on each other: the layout is checked while the state is still that of FillLists,
// then the picture, then the controls are changed, and Enter closes the dialog as OK would.
TEST(LauncherDialogTest, ShowsTheTemplateAndReturnsWhatTheUserChoseWithEnter) {
    LauncherDialog dialog;
    ASSERT_EQ(dialog.Create("Korvane - KVT", WritePicture()), S_OK) << dialog.Error();
    EXPECT_TRUE(dialog.HasPicture());
    FillLists(dialog);
    std::vector<int> deviceChoices;
    dialog.SetSelectionHandler(LC::Device,
                               [&](int position) { deviceChoices.push_back(position); });
    // The handler is already registered here, and the single entry expected in deviceChoices shows
    // that SetList and Select do not call it.
    dialog.SetList(LC::Device, {"Display A", "Display B"}, 0); // the program's own changes
    dialog.Select(LC::Device, 0);

    const LauncherOutcome outcome = RunDriven(
        dialog, {
                    [&] { CheckLayoutAndLooks(dialog); },
                    [&] {
                        GdkPixbuf* shot = Screenshot(dialog, "launcher-dialog.png");
                        ASSERT_NE(shot, nullptr);
                        int x, y;
                        PictureOrigin(dialog, x, y);
                        const int frameWidth = LauncherDialog::UnitsToPixelsX(256);
                        const int frameHeight = LauncherDialog::UnitsToPixelsY(154);
                        // The picture fills the frame to its outline: red on the left half,
                        // blue on the right, right into the corners.
                        const Rgb left = PixelAt(shot, x + 5, y + 5);
                        const Rgb leftFoot = PixelAt(shot, x + 2, y + frameHeight - 3);
                        const Rgb right = PixelAt(shot, x + 300, y + 260);
                        const Rgb farRight = PixelAt(shot, x + frameWidth - 3, y + 100);
                        const Rgb farCorner =
                            PixelAt(shot, x + frameWidth - 3, y + frameHeight - 3);
                        // The outermost column must be black while the one two pixels further in
                        // is already blue, so the outline is at most two pixels wide.
                        const Rgb outline = PixelAt(shot, x + frameWidth - 1, y + 100);
                        g_object_unref(shot);
                        for (const Rgb& red : {left, leftFoot}) {
                            EXPECT_EQ(red.r, 255);
                            EXPECT_EQ(red.b, 0);
                        }
                        for (const Rgb& blue : {right, farRight, farCorner}) {
                            EXPECT_EQ(blue.b, 255);
                            EXPECT_EQ(blue.r, 0);
                        }
                        EXPECT_EQ(outline.r + outline.g + outline.b, 0);
                    },
                    [&] {
                        // Setting the active row emits the same change signal as a choice in the
                        // list, so the Device handler gets its one call, with position 1.
                        gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(dialog, LC::Device)), 1);
                        gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(dialog, LC::Resolution)), 2);
                        gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(dialog, LC::Anisotropy)), 3);
                        gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(dialog, LC::Quality)), 5);
                        GtkWidget* vsync = Widget(dialog, LC::VSync);
                        // The box starts indeterminate, so the first click leads to Unchecked, and
                        // the cycle repeats after three. Five clicks therefore end on Checked, the
                        // state expected after the dialog has closed.
                        const CheckState cycle[] = {CheckState::Unchecked, CheckState::Checked,
                                                    CheckState::Indeterminate,
                                                    CheckState::Unchecked, CheckState::Checked};
                        const std::map<CheckState, std::string> tooltips = {
                            {CheckState::Unchecked, "VSync: off"},
                            {CheckState::Checked, "VSync: on"},
                            {CheckState::Indeterminate, "VSync: the device's default"}};
                        for (CheckState expected : cycle) {
                            gtk_button_clicked(GTK_BUTTON(vsync));
                            EXPECT_EQ(dialog.Check(LC::VSync), expected);
                            gchar* tooltip = gtk_widget_get_tooltip_text(vsync);
                            EXPECT_EQ(std::string(tooltip ? tooltip : ""), tooltips.at(expected));
                            g_free(tooltip);
                            // GTK keeps the third state as a separate flag, so the active flag
                            // must be off while the box is inconsistent.
                            EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(vsync)),
                                      expected == CheckState::Checked);
                            EXPECT_EQ(gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(vsync)),
                                      expected == CheckState::Indeterminate);
                        }
                        // Windowed starts checked and one click clears it; Mute and Loop start
                        // clear and one click sets them.
                        gtk_button_clicked(GTK_BUTTON(Widget(dialog, LC::Windowed)));
                        gtk_button_clicked(GTK_BUTTON(Widget(dialog, LC::Mute)));
                        gtk_button_clicked(GTK_BUTTON(Widget(dialog, LC::Loop)));
                    },
                    [&] { SendKey(dialog, GDK_KEY_Return); },
                });

    EXPECT_EQ(outcome, LauncherOutcome::Accepted);
    EXPECT_EQ(deviceChoices, std::vector<int>{1});
    // Read after Run has returned: closing hides the window but keeps the widgets and their state.
    EXPECT_EQ(dialog.Selection(LC::Device), 1);
    EXPECT_EQ(dialog.Selection(LC::Resolution), 2);
    EXPECT_EQ(dialog.Selection(LC::Anisotropy), 3);
    EXPECT_EQ(dialog.Selection(LC::Quality), 5);
    EXPECT_EQ(dialog.Check(LC::VSync), CheckState::Checked);
    EXPECT_EQ(dialog.Check(LC::Windowed), CheckState::Unchecked);
    EXPECT_EQ(dialog.Check(LC::RefRenderer), CheckState::Unchecked);
    EXPECT_EQ(dialog.Check(LC::Mute), CheckState::Checked);
    EXPECT_EQ(dialog.Check(LC::Loop), CheckState::Checked);
    EXPECT_FALSE(gtk_widget_get_visible(static_cast<GtkWidget*>(dialog.NativeDialog())));
}

TEST(LauncherDialogTest, EscapeCancelsAndAMissingPictureLeavesADarkFrame) {
    LauncherDialog dialog;
    ASSERT_EQ(dialog.Create("Korvane - KVT", outputFolder + "/no-such-picture.bmp"), S_OK)
        << dialog.Error();
    // A picture that can't be loaded is no error for Create; HasPicture is what tells.
    EXPECT_FALSE(dialog.HasPicture());
    FillLists(dialog);
    const LauncherOutcome outcome =
        RunDriven(dialog, {
                              [&] {
                                  GdkPixbuf* shot =
                                      Screenshot(dialog, "launcher-dialog-no-picture.png");
                                  ASSERT_NE(shot, nullptr);
                                  int x, y;
                                  PictureOrigin(dialog, x, y);
                                  const Rgb inside = PixelAt(shot, x + 100, y + 100);
                                  g_object_unref(shot);
                                  // Dark means that the three channels add up to less than 120, 40
                                  // each on average, so the exact shade stays free.
                                  EXPECT_LT(inside.r + inside.g + inside.b, 3 * 40);
                              },
                              [&] { SendKey(dialog, GDK_KEY_Escape); },
                          });
    EXPECT_EQ(outcome, LauncherOutcome::Cancelled);
}

TEST(LauncherDialogTest, TheButtonsAndEnterOnACheckBox) {
    struct Case {
        const char* what;
        std::function<void(LauncherDialog&)> act;
        LauncherOutcome outcome;
    };
    const Case cases[] = {
        {"OK pressed", [](LauncherDialog& d) { gtk_button_clicked(GTK_BUTTON(Widget(d, LC::Ok))); },
         LauncherOutcome::Accepted},
        {"Cancel pressed",
         [](LauncherDialog& d) { gtk_button_clicked(GTK_BUTTON(Widget(d, LC::Cancel))); },
         LauncherOutcome::Cancelled},
        {"Enter on a check box presses OK",
         [](LauncherDialog& d) {
             // Enter on a focused check box must reach the OK button without toggling the box,
             // which the check of Mute after the run confirms.
             gtk_widget_grab_focus(Widget(d, LC::Mute));
             SendKey(d, GDK_KEY_Return);
         },
         LauncherOutcome::Accepted},
        {"Enter on Cancel presses Cancel",
         [](LauncherDialog& d) {
             gtk_widget_grab_focus(Widget(d, LC::Cancel));
             SendKey(d, GDK_KEY_Return);
         },
         LauncherOutcome::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LauncherDialog dialog;
        ASSERT_EQ(dialog.Create("Korvane - KVT", ""), S_OK) << dialog.Error();
        FillLists(dialog);
        EXPECT_EQ(RunDriven(dialog, {[&] { c.act(dialog); }}), c.outcome);
        EXPECT_EQ(dialog.Check(LC::Mute), CheckState::Unchecked);
        EXPECT_EQ(dialog.Check(LC::Windowed), CheckState::Checked);
    }
}

TEST(LauncherDialogTest, RunWithoutADialogFails) {
    // RunDriven can't be used here, since its timer asks for the native window, and there is none
    // before Create. Run has to return without waiting.
    LauncherDialog dialog;
    EXPECT_EQ(dialog.Run(), LauncherOutcome::Failed);
}

} // namespace
