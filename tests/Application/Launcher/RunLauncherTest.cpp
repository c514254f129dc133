/*
 * Drives the GTK launcher dialog from within its own event loop and checks what it shows, what it
 * writes to the settings and what it keeps in the choices file. RunDriven sets a timer, then
 * blocks in RunLauncher while the timer runs one step per tick on the dialog. Steps find their
 * widgets afresh through Control, which locates the mapped launcher window and searches it by
 * widget name. The last step of each list must press OK or Cancel, since that is what lets
 * RunLauncher return and the checks on its result begin.
 */
#include "Application/CKLauncher.h"
#include "Platform/GTK/LauncherDialog.h"
#include "tests/Application/LauncherTestAdapters.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kvt_test::TwoAdapters;

// Depth-first search that tests the widget itself before its children, so with duplicate names the
// first one met in container order wins. Returns null when nothing matches.
GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
    if (name == gtk_widget_get_name(root)) {
        return root;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
            found = FindNamed(GTK_WIDGET(child->data), name);
        }
        // GTK hands over the list but not the widgets in it, so only the list is freed and the
        // found pointer stays owned by its parent.
        g_list_free(children);
    }
    return found;
}

// Looks only at mapped toplevels, so a dialog that is built but not yet on the screen, or already
// hidden, counts as absent. With several matches the last one listed is returned.
GtkWidget* LauncherWindow() {
    GtkWidget* window = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        // A window without a title yields null, which must become an empty string because
        // std::string cannot be built from null.
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data)) &&
            std::string(gtk_window_get_title(GTK_WINDOW(item->data)) ?: "") == "Korvane - KVT") {
            window = GTK_WIDGET(item->data);
        }
    }
    g_list_free(toplevels);
    return window;
}

// Gives null when the dialog is not up or has no widget of that name. The helpers below cast the
// result straight away, so call them only from steps, which run while the window is mapped.
GtkWidget* Control(int id) {
    GtkWidget* window = LauncherWindow();
    return window != nullptr ? FindNamed(window, "control-" + std::to_string(id)) : nullptr;
}

// GTK returns a newly allocated copy, or null when no row is active; the copy is freed here and
// null reads as an empty string.
std::string ActiveText(int id) {
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(Control(id)));
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// A null parent iterator makes the model count its top-level rows, which are the entries of the
// list.
int Count(int id) {
    return gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(Control(id))),
                                          nullptr);
}

// Runs the launcher while the steps act on its dialog, one a tick once it is on the screen.
KResult RunDriven(const CKLauncher::sEnumeration& enumeration, sDisplaySettings& settings,
                  std::vector<std::function<void()>> steps,
                  const std::string& choicesFile = std::string()) {
    // Lives on RunDriven's stack and is reached by the timer through a raw pointer, so the timer
    // must be gone before RunDriven returns.
    struct Driver {
        std::vector<std::function<void()>> steps;
        std::size_t next = 0;
        int ticks = 0;
        bool gaveUp = false;
    } driver{std::move(steps)};
    // Added before RunLauncher because that call does not return until the dialog closes.
    const guint source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* d = static_cast<Driver*>(data);
            GtkWidget* window = LauncherWindow();
            // Gives up on tick 201, about ten seconds in at 50 ms a tick. The recorded failure
            // matters because a test expecting E_FAIL could not otherwise tell this forced cancel
            // from its own.
            if (++d->ticks > 200) {
                ADD_FAILURE() << "the launcher did not close";
                d->gaveUp = true;
                if (window != nullptr) {
                    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
                }
                return G_SOURCE_REMOVE;
            }
            // Steps begin on the fourth tick at the earliest, about 200 ms in, and only with the
            // window mapped: three steps then run on ticks 4, 5 and 6. Once the steps run out the
            // ticks go on counting towards the limit.
            if (window != nullptr && d->ticks >= 4 && d->next < d->steps.size()) {
                d->steps[d->next++]();
            }
            return G_SOURCE_CONTINUE;
        },
        &driver);
    const KResult result = RunLauncher(enumeration, settings, choicesFile);
    // After giving up, the callback has already removed its source by returning G_SOURCE_REMOVE,
    // and removing an id twice makes GLib complain.
    if (!driver.gaveUp) {
        g_source_remove(source);
    }
    return result;
}

namespace LC = Platform::LauncherControl;

TEST(RunLauncherTest, OkWritesWhatTheUserChoseOnTheDialog) {
    sDisplaySettings settings;
    const KResult result = RunDriven(
        TwoAdapters(), settings,
        {
            [] {
                EXPECT_EQ(Count(LC::Device), 2);
                EXPECT_EQ(ActiveText(LC::Device), "Display A");
                EXPECT_EQ(ActiveText(LC::Resolution), "1024x768x85hz");
                EXPECT_EQ(ActiveText(LC::Anisotropy), "Disabled");
                EXPECT_EQ(Count(LC::Anisotropy), 6);
                EXPECT_EQ(ActiveText(LC::Quality), "0 Normal");
                EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Control(LC::Windowed))));
                EXPECT_TRUE(
                    gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(Control(LC::VSync))));
            },
            [] {
                // The display is chosen first because that refills the other lists; the row
                // numbers set below count in the second display's lists. The checks follow in the
                // same step, so the refill has to happen within this call.
                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Device)), 1);
                // The lists now belong to the second display, still at 1024x768x85hz.
                EXPECT_EQ(Count(LC::Resolution), 3);
                EXPECT_EQ(ActiveText(LC::Resolution), "1024x768x85hz");
                EXPECT_EQ(Count(LC::Anisotropy), 5);
                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Resolution)), 2);
                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Anisotropy)), 3);
                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Quality)), 5);
                gtk_button_clicked(GTK_BUTTON(Control(LC::VSync)));
                gtk_button_clicked(GTK_BUTTON(Control(LC::Loop)));
            },
            [] { gtk_button_clicked(GTK_BUTTON(Control(LC::Ok))); },
        });
    EXPECT_EQ(result, S_OK);
    // The second row gives adapter 2, so the value written is not the row index. Likewise
    // anisotropy row 3 gives 4 and quality row 5 gives 3.0.
    EXPECT_EQ(settings.adapter, 2);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(settings.refreshRate, 60);
    EXPECT_EQ(settings.maxAnisotropy, 4);
    EXPECT_EQ(settings.detailFactor, 3.0f);
    EXPECT_EQ(settings.verticalSync, VSYNC_OFF); // indeterminate, one click: unchecked
    EXPECT_EQ(settings.windowed, 1);
    EXPECT_EQ(settings.referenceDevice, 0);
    EXPECT_EQ(settings.mute, 0);
    EXPECT_EQ(settings.loop, 1);
    EXPECT_EQ(LauncherWindow(), nullptr); // the dialog is gone before the window opens
}

// OK keeps the choices, and the next dialog offers them; Cancel keeps nothing.
TEST(RunLauncherTest, TheNextDialogOffersTheLastChoices) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("kvt_launcher_choices_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // Neither the folder nor its kvt subfolder exists at this point, so the launcher has to create
    // both to save the file.
    const std::string file = (folder / "kvt" / "launcher.conf").string();
    sDisplaySettings settings;
    ASSERT_EQ(RunDriven(TwoAdapters(), settings,
                        {
                            [] {
                                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Device)), 1);
                                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Resolution)), 2);
                                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Anisotropy)), 3);
                                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Quality)), 5);
                                gtk_button_clicked(GTK_BUTTON(Control(LC::VSync)));
                                gtk_button_clicked(GTK_BUTTON(Control(LC::Mute)));
                            },
                            [] { gtk_button_clicked(GTK_BUTTON(Control(LC::Ok))); },
                        },
                        file),
              S_OK);
    ASSERT_TRUE(fs::exists(file));
    // Offered again; changed, then cancelled, which leaves the file as it was.
    sDisplaySettings untouched;
    EXPECT_EQ(RunDriven(TwoAdapters(), untouched,
                        {
                            [] {
                                EXPECT_EQ(ActiveText(LC::Device), "Display B");
                                EXPECT_EQ(ActiveText(LC::Resolution), "1920x1080x60hz");
                                EXPECT_EQ(ActiveText(LC::Anisotropy), "4x");
                                EXPECT_EQ(ActiveText(LC::Quality), "+3 Insane");
                                auto* vsync = GTK_TOGGLE_BUTTON(Control(LC::VSync));
                                EXPECT_FALSE(gtk_toggle_button_get_active(vsync));
                                EXPECT_FALSE(gtk_toggle_button_get_inconsistent(vsync));
                                EXPECT_TRUE(gtk_toggle_button_get_active(
                                    GTK_TOGGLE_BUTTON(Control(LC::Mute))));
                                EXPECT_FALSE(gtk_toggle_button_get_active(
                                    GTK_TOGGLE_BUTTON(Control(LC::Loop))));
                                gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Quality)), 0);
                                gtk_button_clicked(GTK_BUTTON(Control(LC::Cancel)));
                            },
                        },
                        file),
              E_FAIL);
    // A display that is gone: the defaults come back, but for what it still has.
    CKLauncher::sEnumeration one = TwoAdapters();
    // Takes out Display B, the one the file names.
    one.adapters.RemoveAt(1);
    EXPECT_EQ(RunDriven(one, untouched,
                        {
                            [] {
                                EXPECT_EQ(ActiveText(LC::Device), "Display A");
                                // The saved 1920x1080x60hz went with Display B, whereas 4x is also
                                // in Display A's list and quality does not depend on the display.
                                EXPECT_EQ(ActiveText(LC::Resolution), "1024x768x85hz");
                                EXPECT_EQ(ActiveText(LC::Anisotropy), "4x");
                                // Also shows that the cancelled dialog saved nothing, as it had
                                // moved quality to row 0.
                                EXPECT_EQ(ActiveText(LC::Quality), "+3 Insane");
                                gtk_button_clicked(GTK_BUTTON(Control(LC::Cancel)));
                            },
                        },
                        file),
              E_FAIL);
    fs::remove_all(folder);
}

TEST(RunLauncherTest, CancelReturnsAFailureAndWritesNothing) {
    sDisplaySettings settings;
    // 77 serves as a marker that would be lost if Cancel wrote any of these fields; quality is
    // changed in the step so that there is a choice to discard.
    settings.width = 77;
    settings.detailFactor = 77.0f;
    settings.windowed = 77;
    const KResult result =
        RunDriven(TwoAdapters(), settings,
                  {
                      [] {
                          gtk_combo_box_set_active(GTK_COMBO_BOX(Control(LC::Quality)), 0);
                          gtk_button_clicked(GTK_BUTTON(Control(LC::Cancel)));
                      },
                  });
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(settings.width, 77);
    EXPECT_EQ(settings.detailFactor, 77.0f);
    EXPECT_EQ(settings.windowed, 77);
}

} // namespace
