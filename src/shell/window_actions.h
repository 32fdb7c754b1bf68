#pragma once
// The window actions the tab bar and the menu ask for, on a GTK window: minimize, maximize and full
// screen. The states are read from GDK's window state, that is as the window manager last reported
// them; a request is carried out by the window manager later (without one, nothing happens).
//
// Main thread only.

#include "core/util/result.h"

typedef struct _GtkWindow GtkWindow;

namespace vrel::shell {

// Fail when the window has no GDK window yet (never shown).
Result<bool> window_is_maximized(GtkWindow* window);
Result<bool> window_is_fullscreen(GtkWindow* window);

void minimize(GtkWindow* window);
void set_maximized(GtkWindow* window, bool maximized);
void set_fullscreen(GtkWindow* window, bool fullscreen);

} // namespace vrel::shell
