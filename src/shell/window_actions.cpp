/*
 * Reads a window's maximized and full-screen bits from its GdkWindow state, and passes minimize,
 * maximize and full-screen requests on to GTK.
 */
#include "shell/window_actions.h"

#include <gtk/gtk.h>

namespace vrel::shell {

namespace {

// A GtkWindow that has not been realized has no GdkWindow, so its state cannot be read and a
// failure is returned.
Result<GdkWindowState> window_state(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr)
        return fail("Janela ainda não exibida");
    return gdk_window_get_state(surface);
}

} // namespace

Result<bool> window_is_maximized(GtkWindow* window) {
    auto state = TRY(window_state(window));
    return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

Result<bool> window_is_fullscreen(GtkWindow* window) {
    auto state = TRY(window_state(window));
    return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void minimize(GtkWindow* window) { gtk_window_iconify(window); }

void set_maximized(GtkWindow* window, bool maximized) {
    if (maximized)
        gtk_window_maximize(window);
    else
        gtk_window_unmaximize(window);
}

void set_fullscreen(GtkWindow* window, bool fullscreen) {
    if (fullscreen)
        gtk_window_fullscreen(window);
    else
        gtk_window_unfullscreen(window);
}

} // namespace vrel::shell
