#include "core/ground/show_message.h"

#include "core/ground/app_handle.h"

namespace vrel {

// Hands the text and kind straight to the dialog seam of the App.
void show_message(App& app, std::string text, MessageKind kind) { app.dialogs().show_message(std::move(text), kind); }

} // namespace vrel
