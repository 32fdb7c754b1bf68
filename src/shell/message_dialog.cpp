#include "shell/message_dialog.h"

#include "shell/guarded_callback.h"
#include "shell/main_thread.h"

#include <gtk/gtk.h>
#include <memory>

namespace vrel::shell {

namespace {

void on_response(GtkDialog* dialog, gint, gpointer) noexcept { gtk_widget_destroy(GTK_WIDGET(dialog)); }

// The kind decides the icon, for a message and a question alike.
GtkMessageType message_type(MessageKind kind) { return kind == MessageKind::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO; }

} // namespace

void show_message_dialog(std::string const& text, MessageKind kind) {
    assert_main_thread();
    // The text goes in as an argument of "%s": never a format string, never markup.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GtkDialogFlags{}, message_type(kind), GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), MESSAGE_DIALOG_TITLE);
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    // The response (OK or closing the window) only ends the dialog; nobody receives it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    gtk_widget_show(dialog);
}

namespace {

using Answered = std::function<void(bool)>;

void on_question_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
    std::unique_ptr<Answered> answered(static_cast<Answered*>(data));
    // Once answered, the dialog lets go of the callback: no second answer can come.
    g_signal_handlers_disconnect_by_data(dialog, data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    guarded("response", [&] { (*answered)(response == GTK_RESPONSE_ACCEPT); });
}

} // namespace

void ask_question_dialog(Question const& question, std::function<void(bool accepted)> answered) {
    assert_main_thread();
    // The buttons make it a question.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, message_type(question.kind), GTK_BUTTONS_NONE,
                                               "%s", question.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), question.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), question.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
    auto callback = std::make_unique<Answered>(std::move(answered));
    g_signal_connect(dialog, "response", G_CALLBACK(on_question_response), callback.release());
    gtk_widget_show(dialog);
}

} // namespace vrel::shell
