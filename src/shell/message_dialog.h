#pragma once
// Message dialogs for work that no page waits for: a window of its own (no parent, not
// modal) with a fixed title, the text shown as plain text, and one OK button. Nobody waits
// for the user; any number can be open at once.

#include "core/ground/host.h"

#include <functional>
#include <string>

namespace vrel::shell {

inline constexpr char MESSAGE_DIALOG_TITLE[] = "Vrel Quivra — Atualizações";

// Main thread. Shows the dialog and returns at once; it goes away when the user closes it.
void show_message_dialog(std::string const& text, MessageKind kind);

// Main thread. A question with an accepting and a cancelling button, of its own and not modal;
// `answered` runs once with true when the accepting button was chosen, false otherwise (the
// other button or the window closed). Returns at once.
void ask_question_dialog(Question const& question, std::function<void(bool accepted)> answered);

} // namespace vrel::shell
