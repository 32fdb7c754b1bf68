#pragma once
// The main window "quivra" as the tab work sees it: a frameless window whose top TAB_BAR_HEIGHT
// logical pixels hold the tab bar page, with the tab web view below it.
//
// Any thread (Host calls; see host.h for who may wait for them). No lock is taken.

#include "core/app/host.h"
#include "core/util/result.h"

namespace vrel {

class App;

inline constexpr int TAB_BAR_HEIGHT = 44;

inline constexpr char WINDOW_UNAVAILABLE[] = "Janela indisponível";
inline constexpr char WINDOW_CLOSE_FAILED[] = "Não foi possível fechar a janela";
inline constexpr char WINDOW_SIZE_UNAVAILABLE[] = "Dimensões indisponíveis";
inline constexpr char WINDOW_SCALE_UNAVAILABLE[] = "Escala indisponível";

// Asks the main window to close, as its close button would (the close rule still decides).
// Fails with WINDOW_UNAVAILABLE or WINDOW_CLOSE_FAILED.
Result<void> close_main_window(App&);

// The place of a tab web view for a content area of `size` physical pixels at `scale`: (0, 44),
// the whole width and the height below the bar, at least 1, in logical pixels.
ViewBounds tab_view_bounds(PhysicalSize size, double scale);

// tab_view_bounds for the main window as it is now. Fails with WINDOW_SIZE_UNAVAILABLE or
// WINDOW_SCALE_UNAVAILABLE.
Result<ViewBounds> current_tab_view_bounds(App&);

} // namespace vrel
