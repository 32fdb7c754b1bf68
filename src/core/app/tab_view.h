#pragma once
// The tab web view "tab-0": a child of the main window under the tab bar, created once per run by
// the first "start". It opens on the local recovery page in its connecting form and is then sent to
// the web system; a load that has not finished 15 seconds after a navigation falls back to the
// recovery page in its failure form.
//
// Workers only (Host calls that wait for the main thread). `tab_state` is taken briefly and
// released before every Host call.

#include "core/util/result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrel {

class App;

// The first page of the tab web view, and the page the load watchdog shows.
inline constexpr char START_PAGE_URL[] = "vrel://localhost/recovery.html";
inline constexpr char RECOVERY_PAGE_URL[] = "vrel://localhost/recovery.html?recovery=1";
inline constexpr std::chrono::seconds TAB_LOAD_WATCHDOG_DELAY{15};

inline constexpr char TAB_ALREADY_OPEN[] = "A Quivra já está aberta nesta janela";
inline constexpr char TAB_CREATE_FAILED[] = "Não foi possível criar a aba";
inline constexpr char TAB_NOT_FOUND[] = "Aba não encontrada";
inline constexpr char TAB_VIEW_UNAVAILABLE[] = "Aba indisponível";
inline constexpr char TAB_SHOW_FAILED[] = "Não foi possível exibir a aba";
inline constexpr char TAB_HIDE_FAILED[] = "Não foi possível ocultar a aba anterior";
inline constexpr char QUIVRA_OPEN_FAILED[] = "Não foi possível abrir a Quivra";
inline constexpr char ADDRESS_INVALID[] = "Endereço inválido";
inline constexpr char RECOVERY_UNAVAILABLE[] = "Recuperação indisponível";

// The script added to every top-frame document of the tab web view, with the web system's origin
// in place.
std::string const& tab_init_script();

// The web system's origin as the address to load ("https://host/"); ADDRESS_INVALID when it does
// not parse.
Result<std::string> quivra_address();

// Creates "tab-0" under the bar with its record (title "Quivra", loading, generation 0), starts its
// audio monitor, shows it and sends it to `address`. Fails with TAB_ALREADY_OPEN, the window texts,
// TAB_CREATE_FAILED (the record is removed again), the audio monitor's text (the view and its
// record stay, on the start page), or the texts of activate_tab and navigate_tab_to_quivra.
// Called under the `action_lock` of Tabs.
Result<void> create_first_tab(App&, std::string address);

// Raises the generation of the record `label` and marks it loading, navigates the view, publishes
// and starts the load watchdog for that generation. Fails with TAB_NOT_FOUND, QUIVRA_OPEN_FAILED
// (generation and loading stay raised, nothing published) or the text of publish_tabs.
Result<void> navigate_tab_to_quivra(App&, std::string const& label, std::string address);

// Runs recover_stalled_tab 15 seconds from now, on a runtime timer (cancelled at shutdown).
void start_tab_load_watchdog(App&, std::string label, std::uint64_t generation);

// The watchdog's check: when the record `label` still has `generation` and is still loading, its
// view goes to RECOVERY_PAGE_URL (a failure is written to standard error). A later navigation or a
// finished load silences it. Changes no record and publishes nothing.
void recover_stalled_tab(App&, std::string const& label, std::uint64_t generation);

// Shows the view of the tab `id`, hides the one that was active, makes `id` active, focuses it and
// publishes. Fails with TAB_NOT_FOUND, TAB_VIEW_UNAVAILABLE, TAB_SHOW_FAILED, TAB_HIDE_FAILED,
// TAB_FOCUS_FAILED or the text of publish_tabs.
Result<void> activate_tab(App&, std::string const& id);

} // namespace vrel
