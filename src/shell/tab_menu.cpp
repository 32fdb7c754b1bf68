/*
 * Builds a pop-up menu from MenuItem rows and shows it at the pointer over the main window, on the
 * main thread. Choosing an item hands its id to DesktopEvents::menu_item_chosen. When the menu
 * closes, its deactivate handler queues destroy_menu on idle, so an activation runs first. An
 * unmapped window, no pointer or a pop-up GTK refuses gives a failure instead.
 */
#include "shell/tab_menu.h"

#include "shell/guarded_callback.h"
#include "shell/main_thread.h"

#include <gtk/gtk.h>
#include <string>

namespace vrel::shell {

namespace {

// Each item widget carries a copy of its id under this key, freed with the widget.
constexpr char ITEM_ID_KEY[] = "vrel-menu-item-id";
constexpr char POPUP_FAILED[] = "Não foi possível abrir o menu";

void on_item_activate(GtkMenuItem* item, gpointer events) noexcept {
    // An item without the data reports the empty id.
    auto const* id = static_cast<char const*>(g_object_get_data(G_OBJECT(item), ITEM_ID_KEY));
    guarded("activate", [&] { static_cast<DesktopEvents*>(events)->menu_item_chosen(id != nullptr ? id : ""); });
}

// Drops the reference taken in on_menu_deactivate after destroying; G_SOURCE_REMOVE makes it run
// once.
gboolean destroy_menu(gpointer menu) noexcept {
    gtk_widget_destroy(GTK_WIDGET(menu));
    g_object_unref(menu);
    return G_SOURCE_REMOVE;
}

// An item's activation comes after the menu's deactivation: the menu goes only once that is over.
void on_menu_deactivate(GtkMenuShell* menu, gpointer) noexcept { g_idle_add(destroy_menu, g_object_ref(menu)); }

// The text label takes the free width, left-aligned; an accelerator label appears at the end only
// when given. `events` is kept as signal data, so it must outlive the menu.
GtkWidget* menu_item(MenuItem const& item, DesktopEvents& events) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* text = gtk_label_new(item.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
    if (!item.accelerator.empty()) {
        GtkWidget* accelerator = gtk_label_new(item.accelerator.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(accelerator), "accelerator");
        gtk_box_pack_end(GTK_BOX(row), accelerator, FALSE, FALSE, 0);
    }
    GtkWidget* widget = gtk_menu_item_new();
    gtk_container_add(GTK_CONTAINER(widget), row);
    g_object_set_data_full(G_OBJECT(widget), ITEM_ID_KEY, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), &events);
    return widget;
}

} // namespace

Result<void> popup_menu_at_pointer(GtkWindow* window, std::vector<MenuItem> const& items, DesktopEvents& events) {
    assert_main_thread();
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window)))
        return fail(POPUP_FAILED);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    if (pointer == nullptr)
        return fail(POPUP_FAILED);
    int x = 0;
    int y = 0;
    gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);

    // The menu belongs to its own toplevel (GTK's), until destroy_menu or the failure below.
    GtkWidget* menu = gtk_menu_new();
    for (auto const& item : items)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), menu_item(item, events));
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(on_menu_deactivate), nullptr);
    // A 1×1 rectangle at the pointer: the menu's north-west corner goes to its south-east corner,
    // so the menu opens down and right of the pointer.
    GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST, nullptr);
    // Without the pointer (another grab holds it) GTK gives the pop-up up at once.
    if (!gtk_widget_get_visible(menu)) {
        // Disconnected first, so destroying here cannot also queue destroy_menu for a menu that is
        // already gone.
        g_signal_handlers_disconnect_by_func(menu, reinterpret_cast<gpointer>(on_menu_deactivate), nullptr);
        gtk_widget_destroy(menu);
        return fail(POPUP_FAILED);
    }
    return {};
}

} // namespace vrel::shell
