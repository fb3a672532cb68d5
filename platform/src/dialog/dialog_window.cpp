/*
 * Builds and runs a modal dialog as a GTK window from a parsed template and a measured font.
 * BuildDialogWindow creates the window, styles it, puts one widget per template item at its pixel
 * rectangle in a GtkFixed, and places the window over its owner or on the screen. RunDialogWindow
 * then runs the GTK main loop until the record's ended flag is set. The window and every control
 * widget point back to the DialogRecord under kDialogKey. The window also owns a
 * DialogWindowParts, which is freed when the window is destroyed. User actions reach the program
 * only through DialogControlClicked, DialogKeyCommand and DialogCloseRequested, and the record's
 * quiet flag marks changes the program makes itself.
 */
#include "dialog/dialog_window.h"
#include "gdi/icon_resources.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gdi/dib_image.h"
#include "dialog/dialog_units.h"

namespace {

// RecordOf dereferences this data without a check, so it must be set on each widget before any of
// its signals can fire.
constexpr const char* kDialogKey = "sparse-dialog";
constexpr int kNormalWeight = 400;
// The module's own icon: the icon group that resource scripts number 1.
constexpr WORD kModuleIconGroup = 1;
// Frame widths of a bitmap static, pixels.
constexpr int kThinBorder = 1;
constexpr int kSunkenEdge = 1;
// Mid grey for the shadow sides of a sunken edge; the lit sides are white.
constexpr double kEdgeShadowGrey = 128.0 / 255.0;

// What a dialog's window holds beyond its record.
struct DialogWindowParts {
    // Removed from the screen and released by FreeParts.
    GtkCssProvider* css = nullptr;
    GdkWindow* owner = nullptr;  // foreign window of another program
    // What Enter sends when focus is not on a push button; stays IDOK when no control is
    // BS_DEFPUSHBUTTON.
    int defaultButtonId = IDOK;
};

DialogWindowParts* PartsOf(DialogRecord& dialog) {
    // Returns null until SetUpWindow attaches the parts.
    return static_cast<DialogWindowParts*>(g_object_get_data(G_OBJECT(dialog.window), "sparse-parts"));
}

DialogRecord& RecordOf(GtkWidget* widget) {
    return *static_cast<DialogRecord*>(g_object_get_data(G_OBJECT(widget), kDialogKey));
}

// "&x" marks a mnemonic in Windows texts and "&&" a plain ampersand; GTK
// uses "_".
std::string GtkMnemonicText(const std::string& text) {
    // For example, "Save && E&xit_now" becomes "Save & E_xit__now". A lone trailing "&" is copied
    // as it is, and "_" is doubled so that GTK shows it literally.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            result += text[i + 1] == '&' ? "&" : "_";
            if (text[i + 1] == '&') {
                ++i;
            }
        } else if (text[i] == '_') {
            result += "__";
        } else {
            result += text[i];
        }
    }
    return result;
}

// Quotes and backslashes are escaped and control characters dropped, so a family name cannot end
// the CSS string early or break the rule.
std::string CssString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The template's font on every widget of this dialog, and theme padding
// small enough that controls keep the template's rectangles.
GtkCssProvider* MakeStyle(const std::string& styleClass, const DialogTemplate& dialogTemplate,
                          const DialogFont& font) {
    // Rounded to the nearest hundred for CSS: 550 becomes 600, and 0 stands for 400.
    const int weight = dialogTemplate.weight != 0 ? dialogTemplate.weight : kNormalWeight;
    const std::string scope = "." + styleClass;
    // Every rule is scoped to this dialog's own style class. The provider is installed for the
    // whole screen, so without the class it would restyle every window.
    const std::string css = scope + ", " + scope + " * { font-family: " + CssString(font.family) +
                            "; font-size: " + std::to_string(font.pixelHeight) +
                            "px; font-weight: " + std::to_string((weight + 50) / 100 * 100) +
                            "; font-style: " + (dialogTemplate.italic ? "italic" : "normal") + "; }\n" + scope +
                            " button { padding: 0 4px; min-height: 0; min-width: 0; }\n" + scope +
                            " checkbutton { padding: 0; }\n" + scope +
                            " checkbutton check { margin: 0 4px 0 0; min-width: 13px; min-height: 13px; }\n";
    GtkCssProvider* provider = gtk_css_provider_new();
    // Parse errors go unreported; the provider stays on the screen until FreeParts removes it.
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
}

GdkPixbuf* PixbufFromImage(const RgbaImage& image) {
    // Pixbuf rows may be padded, so each source row of width * 4 RGBA bytes is copied separately,
    // at the pixbuf's stride.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (pixbuf == nullptr) {
        return nullptr;
    }
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4, image.width * 4,
                    pixels + static_cast<std::size_t>(y) * stride);
    }
    return pixbuf;
}

bool ResourceBytes(LPCSTR name, LPCSTR type, const BYTE** data, std::size_t* size) {
    // A null module looks in the program's own resources.
    HRSRC found = FindResourceA(nullptr, name, type);
    if (found == nullptr) {
        return false;
    }
    *data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    *size = SizeofResource(nullptr, found);
    // Success depends only on the lock returning data; the size is taken as reported.
    return *data != nullptr;
}

GdkPixbuf* LoadBitmapResource(const TemplateName& name) {
    const std::string numbered = "#" + std::to_string(name.ordinal);
    const BYTE* data = nullptr;
    std::size_t size = 0;
    RgbaImage image;
    std::string reason;
    // An ordinal name is passed through MAKEINTRESOURCEA and a string name as its text. Any lookup
    // or decode failure gives null, and the static then draws only its frame.
    if (!ResourceBytes(name.isOrdinal ? MAKEINTRESOURCEA(name.ordinal) : name.text.c_str(), RT_BITMAP, &data,
                       &size) ||
        !DecodeDib(data, size, &image, &reason)) {
        return nullptr;
    }
    return PixbufFromImage(image);
}

// Every image of the module's icon group, for the window manager to choose.
GList* LoadModuleIcons() {
    GList* icons = nullptr;
    // Images that cannot become pixbufs are left out; if none can, the result is null.
    for (const RgbaImage& image : LoadIconGroupImages(MAKEINTRESOURCEA(kModuleIconGroup))) {
        if (GdkPixbuf* pixbuf = PixbufFromImage(image)) icons = g_list_append(icons, pixbuf);
    }
    return icons;
}

struct BitmapPicture {
    GdkPixbuf* pixbuf;  // null when the bitmap cannot be loaded
    DWORD style;
};

// A thin black border (WS_BORDER), inside it a half-sunken edge (SS_SUNKEN),
// inside that the picture at its own size.
gboolean DrawBitmapStatic(GtkWidget* widget, cairo_t* cr, gpointer data) {
    // Strokes sit on half-pixel coordinates so that 1-pixel lines cover whole pixels. With both a
    // border and a sunken edge, the edge starts one pixel in and the picture two.
    const auto* picture = static_cast<const BitmapPicture*>(data);
    const double width = gtk_widget_get_allocated_width(widget);
    const double height = gtk_widget_get_allocated_height(widget);
    double inset = 0;
    cairo_set_line_width(cr, 1);
    if (picture->style & WS_BORDER) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
        inset += kThinBorder;
    }
    if (picture->style & SS_SUNKEN) {
        cairo_set_source_rgb(cr, kEdgeShadowGrey, kEdgeShadowGrey, kEdgeShadowGrey);
        // Grey up the left side and along the top, then white along the bottom and the right side,
        // so the inner area looks pressed in.
        cairo_move_to(cr, inset + 0.5, height - inset);
        cairo_line_to(cr, inset + 0.5, inset + 0.5);
        cairo_line_to(cr, width - inset, inset + 0.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, inset + 1, height - inset - 0.5);
        cairo_line_to(cr, width - inset - 0.5, height - inset - 0.5);
        cairo_line_to(cr, width - inset - 0.5, inset + 1);
        cairo_stroke(cr);
        inset += kSunkenEdge;
    }
    if (picture->pixbuf != nullptr) {
        // The picture is anchored at the inset and filled only inside the frame, so a larger
        // picture is clipped.
        gdk_cairo_set_source_pixbuf(cr, picture->pixbuf, inset, inset);
        cairo_rectangle(cr, inset, inset, width - 2 * inset, height - 2 * inset);
        cairo_fill(cr);
    }
    // TRUE stops any other draw handler from painting over the static.
    return TRUE;
}

void FreeBitmapPicture(gpointer data) {
    // Destroy notify for the widget's "sparse-picture" data; it runs once, when the widget is
    // destroyed.
    auto* picture = static_cast<BitmapPicture*>(data);
    if (picture->pixbuf != nullptr) {
        g_object_unref(picture->pixbuf);
    }
    delete picture;
}

void OnClicked(GtkButton* button, gpointer data) {
    const auto* control = static_cast<const DialogControl*>(data);
    DialogRecord& dialog = RecordOf(GTK_WIDGET(button));
    // A plain check box changes only when the program says so.
    if (control->kind == ControlKind::CheckBox && (control->style & BS_TYPEMASK) == BS_CHECKBOX && !dialog.quiet) {
        dialog.quiet = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)));
        dialog.quiet = false;
    }
    DialogControlClicked(dialog, *control);
}

// A static bitmap takes the size of its picture and frame, as on Windows.
void FitBitmapStatic(GtkWidget* widget, const BitmapPicture& picture, PixelRect& rect) {
    // Without a picture, the template's rectangle stands.
    if (picture.pixbuf == nullptr) {
        return;
    }
    // A 32x32 picture with a border and a sunken edge gets frame 2 and takes 36x36 pixels.
    const int frame = ((picture.style & WS_BORDER) ? kThinBorder : 0) + ((picture.style & SS_SUNKEN) ? kSunkenEdge : 0);
    rect.width = gdk_pixbuf_get_width(picture.pixbuf) + 2 * frame;
    rect.height = gdk_pixbuf_get_height(picture.pixbuf) + 2 * frame;
    gtk_widget_set_size_request(widget, rect.width, rect.height);
}

GtkWidget* MakeControlWidget(DialogControl& control, const DialogItem& item, PixelRect& rect) {
    // An ordinal title names a picture, not text, so such controls get empty text.
    const std::string text = item.title.isOrdinal ? std::string() : item.title.text;
    GtkWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
        widget = gtk_button_new_with_mnemonic(GtkMnemonicText(text).c_str());
        break;
    case ControlKind::CheckBox:
        widget = gtk_check_button_new_with_mnemonic(GtkMnemonicText(text).c_str());
        break;
    case ControlKind::Text: {
        widget = gtk_label_new(nullptr);
        // SS_NOPREFIX shows ampersands literally instead of making mnemonics.
        if (item.style & SS_NOPREFIX) {
            gtk_label_set_text(GTK_LABEL(widget), text.c_str());
        } else {
            gtk_label_set_text_with_mnemonic(GTK_LABEL(widget), GtkMnemonicText(text).c_str());
        }
        const DWORD alignment = item.style & SS_TYPEMASK;
        // Any type other than SS_CENTER or SS_RIGHT aligns left; the text sits at the top of its
        // rectangle.
        gtk_label_set_xalign(GTK_LABEL(widget), alignment == SS_CENTER ? 0.5f : alignment == SS_RIGHT ? 1.0f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        break;
    }
    case ControlKind::Bitmap: {
        widget = gtk_drawing_area_new();
        // Owned through the widget's data and freed along with it by FreeBitmapPicture.
        auto* picture = new BitmapPicture{LoadBitmapResource(item.title), item.style};
        g_signal_connect(widget, "draw", G_CALLBACK(DrawBitmapStatic), picture);
        g_object_set_data_full(G_OBJECT(widget), "sparse-picture", picture, FreeBitmapPicture);
        // The template size is requested first, so it stays in force when the picture fails to
        // load.
        gtk_widget_set_size_request(widget, rect.width, rect.height);
        FitBitmapStatic(widget, *picture, rect);
        // Returns before the common code, so a bitmap gets no clicked handler.
        return widget;
    }
    }
    gtk_widget_set_size_request(widget, rect.width, rect.height);
    if (control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox) {
        // &control points into dialog.controls, so that vector must not reallocate while the
        // widgets exist.
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &control);
    }
    return widget;
}

const DialogControl* ControlOfWidget(DialogRecord& dialog, GtkWidget* widget) {
    for (const DialogControl& control : dialog.controls) {
        // A null focus matches nothing, even when some control has no widget.
        if (control.widget == widget && widget != nullptr) {
            return &control;
        }
    }
    return nullptr;
}

bool TakesTabFocus(const DialogControl& control) {
    // Only WS_TABSTOP controls that are shown and enabled take focus from Tab.
    return (control.style & WS_TABSTOP) && gtk_widget_get_visible(control.widget) &&
           gtk_widget_is_sensitive(control.widget);
}

// Tab and Shift+Tab walk the tab stops in template order, round the end.
void MoveTabFocus(DialogRecord& dialog, bool backwards) {
    const auto count = static_cast<int>(dialog.controls.size());
    const DialogControl* focused = ControlOfWidget(dialog, gtk_window_get_focus(GTK_WINDOW(dialog.window)));
    // With nothing focused, a forward walk starts at -1 so that its first step lands on control 0;
    // a backward walk starts at 0 so that it wraps to the last control.
    int index = focused != nullptr ? static_cast<int>(focused - dialog.controls.data()) : (backwards ? 0 : -1);
    for (int step = 0; step < count; ++step) {
        // The double modulo keeps the index non-negative: from 0 backwards with 5 controls, (-1 %
        // 5 + 5) % 5 = 4. After count steps with no tab stop found, focus stays where it was.
        index = ((backwards ? index - 1 : index + 1) % count + count) % count;
        if (TakesTabFocus(dialog.controls[index])) {
            gtk_widget_grab_focus(dialog.controls[index].widget);
            return;
        }
    }
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer) {
    DialogRecord& dialog = RecordOf(window);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        // Escape always reports IDCANCEL; returning TRUE keeps GTK from handling the key as well.
        DialogKeyCommand(dialog, IDCANCEL);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        // A focused push button is pressed itself; from anything else Enter
        // presses the default button.
        const DialogControl* focused = ControlOfWidget(dialog, gtk_window_get_focus(GTK_WINDOW(window)));
        const bool onButton = focused != nullptr && focused->kind == ControlKind::PushButton;
        // The id goes to DialogKeyCommand, which reports it to the dialog procedure.
        DialogKeyCommand(dialog, onButton ? focused->id : PartsOf(dialog)->defaultButtonId);
        return TRUE;
    }
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        // On X11, Shift+Tab arrives as ISO_Left_Tab; the Shift check covers the other tab keys.
        MoveTabFocus(dialog, event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK));
        return TRUE;
    default:
        // All other keys go on to GTK's own handling.
        return FALSE;
    }
}

gboolean OnDelete(GtkWidget* window, GdkEvent*, gpointer) {
    DialogCloseRequested(RecordOf(window));
    return TRUE;  // the dialog procedure decides; the window stays until then
}

gboolean OnShutdownSignal(gpointer data) {
    auto* dialog = static_cast<DialogRecord*>(data);
    // Signals that arrive after the dialog ends are ignored. The source stays in place until
    // RunDialogWindow removes it, so repeated signals are absorbed.
    if (!dialog->ended) {
        DialogCloseRequested(*dialog);
    }
    return G_SOURCE_CONTINUE;
}

GdkRectangle CentredRect(GdkDisplay* display, const GdkRectangle* over, int width, int height) {
    GdkMonitor* monitor = nullptr;
    if (over != nullptr) {
        // The monitor under the owner's centre; if there is none, the primary monitor, then the
        // first one.
        monitor = gdk_display_get_monitor_at_point(display, over->x + over->width / 2, over->y + over->height / 2);
    }
    if (monitor == nullptr) {
        monitor = gdk_display_get_primary_monitor(display);
    }
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    // With no monitor at all, the area is the dialog's own size at the origin, so the dialog lands
    // at 0,0.
    GdkRectangle area = {0, 0, width, height};
    if (monitor != nullptr) {
        gdk_monitor_get_workarea(monitor, &area);
    }
    const GdkRectangle& centre = over != nullptr ? *over : area;
    int x = centre.x + (centre.width - width) / 2;
    int y = centre.y + (centre.height - height) / 2;
    // Kept on the monitor, top-left corner first.
    x = std::max(area.x, std::min(x, area.x + area.width - width));
    y = std::max(area.y, std::min(y, area.y + area.height - height));
    return {x, y, width, height};
}

// Owned by a window of another program: transient for it and centred over
// it. Without one (or when it does not exist) centred on the screen.
void PlaceWindow(DialogRecord& dialog, unsigned long owner, int width, int height) {
    GtkWindow* window = GTK_WINDOW(dialog.window);
    GdkDisplay* display = gtk_widget_get_display(dialog.window);
    GdkRectangle ownerRect = {};
    GdkWindow* foreign = nullptr;
    // Only an X11 display can wrap another program's window id.
    if (owner != 0 && GDK_IS_X11_DISPLAY(display)) {
        foreign = gdk_x11_window_foreign_new_for_display(display, owner);
    }
    if (foreign != nullptr) {
        gdk_window_get_origin(foreign, &ownerRect.x, &ownerRect.y);
        ownerRect.width = gdk_window_get_width(foreign);
        ownerRect.height = gdk_window_get_height(foreign);
        // Needs the GdkWindow that realizing creates, which is why BuildDialogWindow realizes the
        // window before calling this.
        gdk_window_set_transient_for(gtk_widget_get_window(dialog.window), foreign);
        // Kept so that FreeParts releases it along with the window.
        PartsOf(dialog)->owner = foreign;
    }
    const GdkRectangle placed = CentredRect(display, foreign != nullptr ? &ownerRect : nullptr, width, height);
    gtk_window_move(window, placed.x, placed.y);
}

int DefaultButtonIdOf(const DialogRecord& dialog) {
    for (const DialogControl& control : dialog.controls) {
        // The first BS_DEFPUSHBUTTON in template order wins.
        if (control.kind == ControlKind::PushButton && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return control.id;
        }
    }
    return IDOK;
}

void FreeParts(gpointer data) {
    auto* parts = static_cast<DialogWindowParts*>(data);
    if (parts->css != nullptr) {
        // Taken off the screen before it is released, so the dialog's rules stop applying to any
        // widget.
        gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(parts->css));
        g_object_unref(parts->css);
    }
    if (parts->owner != nullptr) {
        g_object_unref(parts->owner);
    }
    delete parts;
}

void SetUpWindow(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font) {
    GtkWindow* window = GTK_WINDOW(dialog.window);
    gtk_window_set_title(window, dialogTemplate.caption.c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    // WS_EX_TOOLWINDOW keeps the dialog off the taskbar.
    gtk_window_set_skip_taskbar_hint(window, (dialogTemplate.exStyle & WS_EX_TOOLWINDOW) != 0);
    // WS_CAPTION is two style bits, so both must be set for a title bar.
    gtk_window_set_decorated(window, (dialogTemplate.style & WS_CAPTION) == WS_CAPTION);
    gtk_window_set_deletable(window, (dialogTemplate.style & WS_SYSMENU) != 0);
    if (GList* icons = LoadModuleIcons()) {
        gtk_window_set_icon_list(window, icons);
        // The window keeps its own references, so the list and its references are dropped here.
        g_list_free_full(icons, g_object_unref);
    }
    auto* parts = new DialogWindowParts;
    // FreeParts runs when the window is destroyed.
    g_object_set_data_full(G_OBJECT(window), "sparse-parts", parts, FreeParts);
    g_object_set_data(G_OBJECT(window), kDialogKey, &dialog);
    // The class name is built from the dialog's handle, so each dialog's CSS applies only to its
    // own widgets.
    const std::string styleClass = "win32-dialog-" + std::to_string(reinterpret_cast<std::uintptr_t>(dialog.handle));
    gtk_style_context_add_class(gtk_widget_get_style_context(dialog.window), styleClass.c_str());
    parts->css = MakeStyle(styleClass, dialogTemplate, font);
    // Reads dialog.controls, so the kind and style of each control must be filled in before the
    // window is built.
    parts->defaultButtonId = DefaultButtonIdOf(dialog);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
}

void AddControls(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font, GtkWidget* fixed) {
    // controls[i] pairs with items[i]; BuildDialogWindow has already checked that the counts
    // match.
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        DialogControl& control = dialog.controls[i];
        const DialogItem& item = dialogTemplate.items[i];
        PixelRect rect = DialogRectToPixels(font.baseUnits, item.x, item.y, item.cx, item.cy);
        control.widget = MakeControlWidget(control, item, rect);
        g_object_set_data(G_OBJECT(control.widget), kDialogKey, &dialog);
        // Only push buttons and check boxes take focus; text and bitmap statics never do.
        gtk_widget_set_can_focus(control.widget, control.kind == ControlKind::PushButton ||
                                                     control.kind == ControlKind::CheckBox);
        gtk_widget_set_sensitive(control.widget, (item.style & WS_DISABLED) == 0);
        if ((item.style & WS_VISIBLE) == 0) {
            // Hidden controls are still placed, but the later show_all leaves them hidden.
            gtk_widget_set_no_show_all(control.widget, TRUE);
        }
        gtk_fixed_put(GTK_FIXED(fixed), control.widget, rect.x, rect.y);
        if (control.kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            gtk_widget_set_can_default(control.widget, TRUE);
            // GTK's default widget is also the first BS_DEFPUSHBUTTON, the one DefaultButtonIdOf
            // reports.
            gtk_window_set_default(GTK_WINDOW(dialog.window), control.widget);
        }
    }
}

}  // namespace

bool StartDialogToolkit() {
    // Started only once; a failed start is remembered and never retried.
    static int started = 0;  // 1 running, -1 failed
    if (started == 0) {
        // Restricted to X11, the only backend for which PlaceWindow can wrap an owner's window id.
        gdk_set_allowed_backends("x11");
        started = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    return started > 0;
}

bool BuildDialogWindow(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font,
                       unsigned long owner, std::string* reason) {
    // AddControls pairs controls and items by index, so the counts must match before anything is
    // built.
    if (dialog.controls.size() != dialogTemplate.items.size()) {
        *reason = "controls do not match the template";
        return false;
    }
    dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    SetUpWindow(dialog, dialogTemplate, font);
    const int width = HorizontalDialogUnitsToPixels(font.baseUnits, dialogTemplate.cx);
    const int height = VerticalDialogUnitsToPixels(font.baseUnits, dialogTemplate.cy);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, width, height);
    gtk_container_add(GTK_CONTAINER(dialog.window), fixed);
    AddControls(dialog, dialogTemplate, font, fixed);
    // show_all is called on the fixed, not the window, so the window stays hidden until
    // RunDialogWindow shows it.
    gtk_widget_show_all(fixed);
    // Realized so that PlaceWindow has a GdkWindow to make transient and can move it before it is
    // shown.
    gtk_widget_realize(dialog.window);
    PlaceWindow(dialog, owner, width, height);
    return true;
}

void RunDialogWindow(DialogRecord& dialog) {
    gtk_widget_show(dialog.window);
    gtk_window_present(GTK_WINDOW(dialog.window));
    // A request to end the program closes the dialog as its close box would.
    guint signalSources[] = {g_unix_signal_add(SIGTERM, OnShutdownSignal, &dialog),
                             g_unix_signal_add(SIGINT, OnShutdownSignal, &dialog),
                             g_unix_signal_add(SIGHUP, OnShutdownSignal, &dialog)};
    while (!dialog.ended) {
        // Blocks until an event arrives; ended is set through the calls the window makes into the
        // dialog manager.
        gtk_main_iteration_do(TRUE);
    }
    for (guint source : signalSources) {
        g_source_remove(source);
    }
}

void DestroyDialogWindow(DialogRecord& dialog) {
    if (dialog.window == nullptr) {
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(dialog.window);
    gtk_widget_destroy(dialog.window);
    dialog.window = nullptr;
    for (DialogControl& control : dialog.controls) {
        // Cleared so that the focus, check and click calls do nothing once the window is gone.
        control.widget = nullptr;
    }
    // The window leaves the screen before the program goes on.
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    gdk_display_flush(display);
}

void FocusDialogControl(const DialogControl& control) {
    if (control.widget != nullptr) {
        gtk_widget_grab_focus(control.widget);
    }
}

bool DialogControlChecked(const DialogControl& control) {
    // False for a missing widget or one that is not a toggle button.
    return control.widget != nullptr && GTK_IS_TOGGLE_BUTTON(control.widget) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control.widget));
}

void SetDialogControlChecked(DialogRecord& dialog, const DialogControl& control, bool checked) {
    if (control.widget == nullptr || !GTK_IS_TOGGLE_BUTTON(control.widget)) {
        return;
    }
    // quiet is set around the change, so it counts as the program's own and not as the user's.
    dialog.quiet = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control.widget), checked);
    dialog.quiet = false;
}

void ClickDialogControl(const DialogControl& control) {
    if (control.widget != nullptr && GTK_IS_BUTTON(control.widget)) {
        // Emits clicked as a user click would, so OnClicked and its report follow.
        gtk_button_clicked(GTK_BUTTON(control.widget));
    }
}
