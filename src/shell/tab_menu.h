#pragma once
// A pop-up menu over a window, built anew for each pop-up: one item per MenuItem, in order, its
// accelerator shown as a label beside its text. Activating an item reports its id to
// DesktopEvents::menu_item_chosen; the menu is destroyed once it closes.
//
// Main thread only.

#include "core/ground/desktop_events.h"
#include "core/ground/host.h"
#include "core/util/result.h"

#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace vrel::shell {

// Pops the menu up at the pointer, over `window` (to which it is attached, so
// gtk_menu_get_for_attach_widget finds it while it is open). Fails when the window is not shown
// or the menu could not take the pointer. `events` must outlive the menu.
Result<void> popup_menu_at_pointer(GtkWindow* window, std::vector<MenuItem> const& items, DesktopEvents& events);

} // namespace vrel::shell
