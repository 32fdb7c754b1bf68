#include "shell/message_dialog.h"

#include "shell/main_thread.h"

#include <gtk/gtk.h>

namespace vrel::shell {

namespace {

void on_response(GtkDialog* dialog, gint, gpointer) noexcept { gtk_widget_destroy(GTK_WIDGET(dialog)); }

} // namespace

void show_message_dialog(std::string const& text, MessageKind kind) {
    assert_main_thread();
    auto type = kind == MessageKind::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    // The text goes in as an argument of "%s": never a format string, never markup.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, type, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), MESSAGE_DIALOG_TITLE);
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    // The response (OK or closing the window) only ends the dialog; nobody receives it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    gtk_widget_show(dialog);
}

} // namespace vrel::shell
