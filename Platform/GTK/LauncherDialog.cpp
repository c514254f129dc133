/*
 * Builds the launcher window from a fixed table of controls, runs it as a modal dialog and lets
 * the caller fill and read its controls by id. Create must succeed first: it makes the GTK widgets
 * and registers them in Impl, where the other methods look them up. Run then turns the GTK main
 * loop until a response or the window's destruction clears a shared flag. Another flag, set during
 * changes made by code, keeps the list and VSync callbacks from taking them for the user's.
 */
#include "Platform/GTK/LauncherDialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>

namespace Platform {
namespace {

// MakeControl turns the kind into a GTK widget and its signal connections; a new kind needs a case
// there, or the widget stays null.
enum class ControlKind { Picture, Label, List, Check, ThreeStateCheck, DefaultButton, Button };

// One row of the table below. Positions and sizes are converted to pixels only when the dialog is
// built.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height; // dialog units
    // The control starts greyed out; nothing in this class enables it later.
    bool disabled;
};

// A closed drop-down list is as tall as the system makes it for the 8-point font; the template's
// height is that of the opened list.
constexpr int ClosedListHeight = 12;

namespace LC = LauncherControl;

// The dialog template, in its order (which is also the keyboard order).
constexpr ControlTemplate dialogTemplate[] = {
    {LC::Picture, ControlKind::Picture, "", 6, 6, 256, 154, false},
    {LC::DeviceLabel, ControlKind::Label, "Device", 271, 9, 28, 8, false},
    {LC::Device, ControlKind::List, "", 332, 7, 145, 74, false},
    {LC::ResolutionLabel, ControlKind::Label, "Resolution", 271, 23, 54, 8, false},
    {LC::Resolution, ControlKind::List, "", 332, 21, 145, 139, false},
    {LC::AntialiasingLabel, ControlKind::Label, "Fullscreen AA", 271, 37, 54, 8, true},
    {LC::Antialiasing, ControlKind::List, "", 332, 35, 145, 62, true},
    {LC::AnisotropyLabel, ControlKind::Label, "Anisotropic Filter", 271, 52, 54, 8, false},
    {LC::Anisotropy, ControlKind::List, "", 332, 49, 145, 47, false},
    {LC::QualityLabel, ControlKind::Label, "Quality", 271, 67, 54, 8, false},
    {LC::Quality, ControlKind::List, "", 332, 63, 145, 47, false},
    {LC::Windowed, ControlKind::Check, "Windowed", 270, 84, 54, 12, false},
    {LC::VSync, ControlKind::ThreeStateCheck, "VSync", 336, 84, 54, 12, false},
    {LC::RefRenderer, ControlKind::Check, "Ref Renderer", 396, 84, 60, 12, false},
    {LC::Mute, ControlKind::Check, "Mute sound", 270, 99, 54, 12, false},
    {LC::Loop, ControlKind::Check, "Loop demo", 336, 99, 54, 12, false},
    {LC::Ok, ControlKind::DefaultButton, "OK", 270, 146, 50, 14, false},
    {LC::Cancel, ControlKind::Button, "Cancel", 427, 146, 50, 14, false},
};

// The template's font, Arial 8, and controls as compact as the template's grid needs.
constexpr const char* dialogStyle = R"css(
#kvt-launcher, #kvt-launcher * {
    font-family: Arial, "Liberation Sans", sans-serif;
    font-size: 8pt;
}
#kvt-launcher button, #kvt-launcher combobox button {
    min-height: 0px;
    padding-top: 0px;
    padding-bottom: 0px;
}
#kvt-launcher checkbutton {
    min-height: 0px;
    padding: 0px;
}
#kvt-launcher check {
    min-width: 12px;
    min-height: 12px;
    margin: 0px 4px 0px 0px;
}
)css";

// What each state of the three-state box leaves the presentation to.
const char* VSyncTooltip(CheckState state) {
    switch (state) {
        case CheckState::Checked:
            return "VSync: on";
        case CheckState::Indeterminate:
            return "VSync: the device's default";
        default:
            return "VSync: off";
    }
}

// Lets a unique_ptr own one GObject reference and drop it when it is reset or destroyed.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

} // namespace

// Holds the GTK side of the dialog. Signal callbacks receive a raw pointer to it or to one of its
// list entries, so it must stay at one address and outlive the widgets.
struct LauncherDialog::Impl {
    // A GTK callback gets a single data pointer, so each list has its own record that leads back
    // to the dialog state and to the caller's handler.
    struct ListControl {
        Impl* impl = nullptr;
        int id = 0;
        std::function<void(int)> handler;
    };

    GtkWidget* dialog = nullptr;
    // Borrowed pointers: the widgets belong to the dialog, and the map is emptied when it is
    // destroyed.
    std::map<int, GtkWidget*> controls;
    std::map<int, ListControl> lists;
    // Null when no path was given or the file could not be loaded; the frame is then painted dark.
    std::unique_ptr<GdkPixbuf, GObjectUnref> picture;
    std::unique_ptr<GtkCssProvider, GObjectUnref> style;
    std::string error;

    bool running = false;
    bool cancelled = false;
    bool updating = false; // programmatic changes raise no handlers and no three-state step
    // The real state of the VSync box. A GTK toggle has only on and off, so the third state cannot
    // be read back from its active flag.
    CheckState vsyncState = CheckState::Unchecked;

    // Runs before the members go, so the widgets are destroyed while the records their callbacks
    // point to still exist.
    ~Impl() { DestroyDialog(); }

    GtkWidget* Find(int id) const {
        const auto found = controls.find(id);
        return found != controls.end() ? found->second : nullptr;
    }

    GtkWidget* MakeControl(const ControlTemplate& control);
    void ApplyThreeState(CheckState state);
    void DestroyDialog();

    static gboolean OnDrawPicture(GtkWidget* widget, cairo_t* cr, gpointer data);
    static void OnListChanged(GtkComboBox* combo, gpointer data);
    static void OnThreeStateToggled(GtkToggleButton* button, gpointer data);
    static void OnOkClicked(GtkButton* button, gpointer data);
    static void OnCancelClicked(GtkButton* button, gpointer data);
    static void OnResponse(GtkDialog* dialog, gint response, gpointer data);
    static void OnDestroyed(GtkWidget* widget, gpointer data);
    static void NoDefaultForButtons(GtkWidget* widget, gpointer data);
};

// Takes down the window and then the style sheet; calling it with neither present does nothing.
// Create also uses it to replace an earlier dialog.
void LauncherDialog::Impl::DestroyDialog() {
    if (dialog != nullptr) {
        // Disconnects first, so that this deliberate destruction does not reach OnDestroyed.
        g_signal_handlers_disconnect_by_data(dialog, this);
        gtk_widget_destroy(dialog);
        dialog = nullptr;
        controls.clear();
        lists.clear();
        // Handles the events still queued, without waiting for new ones, so that the window really
        // goes away.
        while (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
        }
    }
    if (style != nullptr) {
        // The style sheet was added to the whole screen, which would keep using it after the
        // dialog is gone.
        gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                                     GTK_STYLE_PROVIDER(style.get()));
        style.reset();
    }
}

gboolean LauncherDialog::Impl::OnDrawPicture(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    // The picture fills the frame, scaled evenly and centred, its overhang cut off; without one
    // the frame stays dark.
    cairo_save(cr);
    cairo_rectangle(cr, 0.0, 0.0, width, height);
    cairo_clip(cr);
    GdkPixbuf* picture = impl->picture.get();
    const int pictureWidth = picture != nullptr ? gdk_pixbuf_get_width(picture) : 0;
    const int pictureHeight = picture != nullptr ? gdk_pixbuf_get_height(picture) : 0;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // The larger ratio makes the picture cover the frame. An 800 x 600 picture in a 400 x 200
        // frame has ratios 0.5 and 0.33; at 0.5 it becomes 400 x 300, and the shift of -50 below
        // cuts 50 pixels off the top and the bottom.
        const double scale = std::max(static_cast<double>(width) / pictureWidth,
                                      static_cast<double>(height) / pictureHeight);
        cairo_translate(cr, (width - pictureWidth * scale) / 2.0,
                        (height - pictureHeight * scale) / 2.0);
        cairo_scale(cr, scale, scale);
        gdk_cairo_set_source_pixbuf(cr, picture, 0.0, 0.0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    } else {
        cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    // The frame's outline over the picture's edge.
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    // The half-pixel inset puts a line of width 1 exactly on the outermost pixels instead of
    // blurring it over two.
    cairo_rectangle(cr, 0.5, 0.5, width - 1.0, height - 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // Tells GTK that the drawing is done and no further handler is needed.
    return TRUE;
}

// Passes a choice by the user on to the handler for that list. The index is -1 when nothing is
// selected.
void LauncherDialog::Impl::OnListChanged(GtkComboBox* combo, gpointer data) {
    auto* list = static_cast<ListControl*>(data);
    if (list->impl->updating || !list->handler) {
        return;
    }
    list->handler(gtk_combo_box_get_active(combo));
}

// Records the state and makes the box show it. Indeterminate is shown as inactive plus the
// inconsistent mark, so both flags are set each time.
void LauncherDialog::Impl::ApplyThreeState(CheckState state) {
    GtkWidget* box = Find(LC::VSync);
    vsyncState = state;
    if (box == nullptr) {
        return;
    }
    // Changing the active flag emits "toggled", which would otherwise step the state once more.
    updating = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), state == CheckState::Checked);
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(box), state == CheckState::Indeterminate);
    gtk_widget_set_tooltip_text(box, VSyncTooltip(state));
    updating = false;
}

// GTK has already flipped the box when this runs. From indeterminate the click makes it active,
// but the next state is (2 + 1) % 3 = 0, so ApplyThreeState switches it off again.
void LauncherDialog::Impl::OnThreeStateToggled(GtkToggleButton*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->updating) {
        return;
    }
    // Each click steps unchecked, checked, indeterminate and round again.
    const int next = (static_cast<int>(impl->vsyncState) + 1) % 3;
    impl->ApplyThreeState(static_cast<CheckState>(next));
}

// Only sends a response; OnResponse does the rest, so the button and GTK's own ways of answering
// take one path.
void LauncherDialog::Impl::OnOkClicked(GtkButton*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    gtk_dialog_response(GTK_DIALOG(impl->dialog), GTK_RESPONSE_OK);
}

void LauncherDialog::Impl::OnCancelClicked(GtkButton*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    gtk_dialog_response(GTK_DIALOG(impl->dialog), GTK_RESPONSE_CANCEL);
}

// Ends the loop in Run by clearing the flag it waits on. The dialog is not hidden here; Run does
// that.
void LauncherDialog::Impl::OnResponse(GtkDialog*, gint response, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Escape and the window's close button answer like Cancel.
    impl->cancelled = response != GTK_RESPONSE_OK;
    impl->running = false;
}

// Reached when something other than DestroyDialog destroys the window, such as GTK after its close
// button. The widget pointers are dropped at once because they are dead.
void LauncherDialog::Impl::OnDestroyed(GtkWidget*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->dialog = nullptr;
    impl->controls.clear();
    // Without a response before it, the destruction counts as a cancel. After a response the flag
    // is already false and the recorded answer stands.
    if (impl->running) {
        impl->cancelled = true;
        impl->running = false;
    }
}

// Enter on a list or a check box presses the default button rather than the focused control.
void LauncherDialog::Impl::NoDefaultForButtons(GtkWidget* widget, gpointer) {
    // GTK gives Enter to a focused button that can receive the default; with that turned off, the
    // window's default button gets it.
    if (GTK_IS_BUTTON(widget)) {
        gtk_widget_set_receives_default(widget, FALSE);
    }
    if (GTK_IS_CONTAINER(widget)) {
        // Visits internal children too, which is how the button inside a combo box is found.
        gtk_container_forall(GTK_CONTAINER(widget), NoDefaultForButtons, nullptr);
    }
}

// Creates one widget, connects its signals, sizes it and registers it by id. Placing it is left to
// Create.
GtkWidget* LauncherDialog::Impl::MakeControl(const ControlTemplate& control) {
    GtkWidget* widget = nullptr;
    int height = control.height;
    switch (control.kind) {
        case ControlKind::Picture:
            widget = gtk_drawing_area_new();
            g_signal_connect(widget, "draw", G_CALLBACK(OnDrawPicture), this);
            break;
        case ControlKind::Label:
            widget = gtk_label_new(control.text);
            gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
            gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
            break;
        case ControlKind::List: {
            widget = gtk_combo_box_text_new();
            // Replaces the template's height, which is that of the opened list.
            height = ClosedListHeight;
            // Long display names are shortened rather than widening the list past its place.
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
            for (GList* cell = cells; cell != nullptr; cell = cell->next) {
                g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            }
            // Frees only the list's links; the cell renderers still belong to the combo box.
            g_list_free(cells);
            gtk_container_forall(GTK_CONTAINER(widget), NoDefaultForButtons, nullptr);
            ListControl& list = lists[control.id];
            list.impl = this;
            list.id = control.id;
            // The address of the map entry stays valid while further lists are added, because
            // std::map does not move its elements.
            g_signal_connect(widget, "changed", G_CALLBACK(OnListChanged), &list);
            break;
        }
        case ControlKind::Check:
        case ControlKind::ThreeStateCheck:
            widget = gtk_check_button_new_with_label(control.text);
            gtk_widget_set_receives_default(widget, FALSE);
            // Plain check boxes need no signal, since Check reads them when asked. The three-state
            // box must follow each click to keep its own state.
            if (control.kind == ControlKind::ThreeStateCheck) {
                g_signal_connect(widget, "toggled", G_CALLBACK(OnThreeStateToggled), this);
            }
            break;
        case ControlKind::DefaultButton:
        case ControlKind::Button:
            widget = gtk_button_new_with_label(control.text);
            g_signal_connect(widget, "clicked",
                             control.kind == ControlKind::DefaultButton
                                 ? G_CALLBACK(OnOkClicked)
                                 : G_CALLBACK(OnCancelClicked),
                             this);
            break;
    }
    gtk_widget_set_size_request(widget, UnitsToPixelsX(control.width), UnitsToPixelsY(height));
    gtk_widget_set_sensitive(widget, !control.disabled);
    gtk_widget_set_name(widget, ("control-" + std::to_string(control.id)).c_str());
    // The id is stored in the pointer value itself, so there is nothing to free.
    g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(control.id));
    controls[control.id] = widget;
    return widget;
}

LauncherDialog::LauncherDialog() : m_impl(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl type.
LauncherDialog::~LauncherDialog() = default;

// Builds the dialog but leaves it hidden until Run. A second call destroys the earlier dialog
// first, so contents, selections and handlers must be set again. It fails, with a message in
// Error, when GTK finds no display.
KResult LauncherDialog::Create(std::string_view title, std::string_view picturePath) {
    Impl& d = *m_impl;
    d.DestroyDialog();
    if (!gtk_init_check(nullptr, nullptr)) {
        d.error = "The launcher dialog could not be opened: no display is available "
                  "(is DISPLAY or WAYLAND_DISPLAY set?).";
        return E_FAIL;
    }

    d.style.reset(gtk_css_provider_new());
    gtk_css_provider_load_from_data(d.style.get(), dialogStyle, -1, nullptr);
    // The provider applies to the whole screen; the selectors in the style sheet confine it to
    // widgets under the name kvt-launcher.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(d.style.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    d.picture.reset();
    if (!picturePath.empty()) {
        // The load error is ignored on purpose of the null argument: a picture that cannot be read
        // leaves the pointer null, and Create still succeeds.
        d.picture.reset(gdk_pixbuf_new_from_file(std::string(picturePath).c_str(), nullptr));
    }

    d.dialog = gtk_dialog_new();
    // Must match the name in the style sheet's selectors, or none of its rules apply.
    gtk_widget_set_name(d.dialog, "kvt-launcher");
    gtk_window_set_title(GTK_WINDOW(d.dialog), std::string(title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(d.dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(d.dialog), GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(d.dialog), 0);
    // The data pointer is the same one DestroyDialog uses to disconnect these handlers.
    g_signal_connect(d.dialog, "response", G_CALLBACK(Impl::OnResponse), &d);
    g_signal_connect(d.dialog, "destroy", G_CALLBACK(Impl::OnDestroyed), &d);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(d.dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 0);
    gtk_box_set_spacing(GTK_BOX(content), 0);
    // A fixed container keeps each control at the template's position instead of laying it out by
    // itself.
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, UnitsToPixelsX(TemplateWidth),
                                UnitsToPixelsY(TemplateHeight));
    gtk_box_pack_start(GTK_BOX(content), fixed, TRUE, TRUE, 0);

    for (const ControlTemplate& control : dialogTemplate) {
        GtkWidget* widget = d.MakeControl(control);
        gtk_fixed_put(GTK_FIXED(fixed), widget, UnitsToPixelsX(control.x),
                      UnitsToPixelsY(control.y));
    }
    // Needs the VSync box to be registered already; it also gives the box its first tooltip.
    d.ApplyThreeState(CheckState::Unchecked);

    // GTK lets only a widget with this flag become the default, which Run asks for later.
    gtk_widget_set_can_default(d.Find(LC::Ok), TRUE);
    // Shows the contents only, not the window around them.
    gtk_widget_show_all(content);
    // The controls live in the content area; the dialog's empty button row would only add a
    // margin below them.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_hide(gtk_dialog_get_action_area(GTK_DIALOG(d.dialog)));
    G_GNUC_END_IGNORE_DEPRECATIONS
    d.error.clear();
    return S_OK;
}

// Empty after a successful Create. The reference is good for as long as this object lives.
const std::string& LauncherDialog::Error() const {
    return m_impl->error;
}

bool LauncherDialog::HasPicture() const {
    return m_impl->picture != nullptr;
}

// Replaces all the items and then the selection, without calling the list's handler. An unknown id
// or one that is not a list is ignored.
void LauncherDialog::SetList(int id, const std::vector<std::string>& items, int selection) {
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_COMBO_BOX_TEXT(widget)) {
        return;
    }
    // Removing the items can change the active row and emit "changed", which must not look like a
    // choice by the user.
    m_impl->updating = true;
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
    for (const std::string& item : items) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), item.c_str());
    }
    m_impl->updating = false;
    Select(id, selection);
}

void LauncherDialog::Select(int id, int selection) {
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget)) {
        return;
    }
    // An index outside the list clears the selection: with 3 items, 3 or -1 leaves none selected.
    const bool valid = selection >= 0 && selection < ItemCount(id);
    m_impl->updating = true;
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget), valid ? selection : -1);
    m_impl->updating = false;
}

// The index of the chosen item, or -1 when there is none, the id is not a list, or the dialog is
// gone.
int LauncherDialog::Selection(int id) const {
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget)) {
        return -1;
    }
    return gtk_combo_box_get_active(GTK_COMBO_BOX(widget));
}

int LauncherDialog::ItemCount(int id) const {
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget)) {
        return 0;
    }
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
    // With a null parent GTK counts the top-level rows, which are the list's items.
    return model != nullptr ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
}

// Takes effect only after Create has made the lists; before that, or for another kind of control,
// the handler is dropped. It runs for the user's changes only, so it may call SetList or Select
// without being called again.
void LauncherDialog::SetSelectionHandler(int id, std::function<void(int)> handler) {
    const auto found = m_impl->lists.find(id);
    if (found != m_impl->lists.end()) {
        found->second.handler = std::move(handler);
    }
}

void LauncherDialog::SetCheck(int id, CheckState state) {
    if (id == LC::VSync) {
        m_impl->ApplyThreeState(state);
        return;
    }
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_CHECK_BUTTON(widget)) {
        return;
    }
    // A plain box has two states, so indeterminate leaves it unchecked.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), state == CheckState::Checked);
}

CheckState LauncherDialog::Check(int id) const {
    // Answered from the stored state, which stays readable even after the window has been
    // destroyed.
    if (id == LC::VSync) {
        return m_impl->vsyncState;
    }
    GtkWidget* widget = m_impl->Find(id);
    if (widget == nullptr || !GTK_IS_CHECK_BUTTON(widget)) {
        return CheckState::Unchecked;
    }
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? CheckState::Checked
                                                                   : CheckState::Unchecked;
}

// Shows the dialog and blocks until it is answered. It fails when there is no dialog, either
// because Create did not succeed or because the window has been destroyed.
LauncherOutcome LauncherDialog::Run() {
    Impl& d = *m_impl;
    if (d.dialog == nullptr) {
        return LauncherOutcome::Failed;
    }
    gtk_widget_show(d.dialog);
    // Showing a dialog picks its own default and focus; ours are OK and the first list.
    gtk_widget_grab_default(d.Find(LC::Ok));
    gtk_widget_grab_focus(d.Find(LC::Device));
    gtk_window_present(GTK_WINDOW(d.dialog));
    d.running = true;
    d.cancelled = false;
    while (d.running) {
        // Sleeps until there is an event, so waiting costs no processor time. The callbacks that
        // clear the flag run inside this call.
        g_main_context_iteration(nullptr, TRUE);
    }
    // GTK destroys a dialog closed by its window button, so the pointer may be null by now.
    // Otherwise it is only hidden, and its controls can still be read.
    if (d.dialog != nullptr) {
        gtk_widget_hide(d.dialog);
    }
    // Let the window system take the dialog off the screen before anything else opens.
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
    if (GdkDisplay* display = gdk_display_get_default()) {
        // Sends requests still waiting in the client's buffer; without it the hiding could stay
        // queued, as no main loop runs after this.
        gdk_display_flush(display);
    }
    return d.cancelled ? LauncherOutcome::Cancelled : LauncherOutcome::Accepted;
}

// A borrowed GtkWidget pointer, null for an unknown id. Do not keep it past the next Create, which
// destroys the widget.
void* LauncherDialog::Control(int id) const {
    return m_impl->Find(id);
}

// Also borrowed, and null before Create or once the window has been destroyed.
void* LauncherDialog::NativeDialog() const {
    return m_impl->dialog;
}

} // namespace Platform
