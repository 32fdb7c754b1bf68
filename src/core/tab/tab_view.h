#pragma once
// The tab web view "tab-0": a child of the main window under the tab bar, created once per run by
// the first "start". It opens on the local recovery page in its connecting form and is then sent to
// the web system; a load that has not finished 15 seconds after a navigation falls back to the
// recovery page in its failure form.
//
// Here too: what the tab may load and what happens to its links, titles, loads and crashes (the
// navigation decision that AppEvents asks for, and the tab's observer of view events), and the
// commands of the tab's pages: the recovery page's retry and the reports of the web system's pages
// (through the tab's initialisation script).
//
// Threads. The creation, navigation, activation, the decision and the observer run on the main
// thread and call the view seam directly: they take `tab_state` or `owner_view` briefly (never
// both at once), never wait, and leave anything longer to the seams' asynchronous operations
// (open_with_system, whose failures reach show_message later). `tab_state` is always released
// before a seam call. The commands run on workers, each with one step on the main thread.

#include "core/ground/desktop_events.h"
#include "core/ground/host.h"
#include "core/ground/view_observer.h"
#include "core/util/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {

class App;
class UrlReader;
struct NoArguments;
struct TabTitleArguments;
struct TabOpenLinkArguments;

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
inline constexpr char ADDRESS_NOT_AUTHORIZED[] = "Endereço não autorizado";
inline constexpr char RECOVERY_UNAVAILABLE[] = "Recuperação indisponível";
inline constexpr char LINK_OPEN_IN_BROWSER_FAILED[] = "Não foi possível abrir o link no navegador.";
inline constexpr char LINK_OPEN_FAILED[] = "Não foi possível abrir o link.";

// The script added to every top-frame document of the tab web view, with the web system's origin
// in place.
std::string const& tab_init_script();

// The web system's origin as the address to load ("https://host/"), written by `urls`;
// ADDRESS_INVALID when it does not parse.
Result<std::string> quivra_address(UrlReader const& urls);

// Whether `url` is the local recovery page, in either form (START_PAGE_URL and RECOVERY_PAGE_URL
// are): the local origin with the path "/recovery.html". The one local page the tab may show.
bool is_recovery_page(UrlReader const& urls, std::string_view url);

// Whether `url` is the local recovery page in its failure form: the local origin with
// "recovery=1" in the query (RECOVERY_PAGE_URL is one). The one test of it.
bool is_recovery_page_in_failure_form(UrlReader const& urls, std::string_view url);

// The tab web view as create_first_tab asks for it: "tab-0" on START_PAGE_URL with the tab's
// initialisation script, in the run's web-view data folder. A shell may make that view ahead and
// hand it over, page and all, when the creation asks for it (ViewHost::create_child_view).
ChildViewOptions first_tab_view_options(App&);

// Main thread. Creates "tab-0" under the bar with its record (title "Quivra", loading,
// generation 0), starts its audio monitor, shows it and sends it to `address`: the whole creation,
// one step. Fails with TAB_ALREADY_OPEN (the tab view exists), WINDOW_UNAVAILABLE (no main window),
// TAB_CREATE_FAILED (the record is removed again), the audio monitor's text (the view and its
// record stay, on the start page), or the texts of activate_tab and navigate_tab_to_quivra.
// Called under the `action_lock` of Tabs, which the worker that posted the step holds.
Result<void> create_first_tab(App&, std::string address);

// Main thread. Raises the generation of the record of `view` and marks it loading, navigates the
// view, publishes and starts the load watchdog for that generation. Fails with TAB_NOT_FOUND,
// QUIVRA_OPEN_FAILED (generation and loading stay raised, nothing published) or the text of
// publish_tabs.
Result<void> navigate_tab_to_quivra(App&, ViewId view, std::string address);

// Any thread. Has recover_stalled_tab run on the main thread 15 seconds from now (a runtime timer,
// cancelled at shutdown, posts it).
void start_tab_load_watchdog(App&, ViewId view, std::uint64_t generation);

// Main thread. The watchdog's check: when the record of `view` still has `generation` and is still
// loading, the view goes to RECOVERY_PAGE_URL (a navigation that fails is written to standard
// error). A later navigation or a finished load silences it, and so does a view that is gone (with
// the window): there is nothing left to recover, and nothing is written. Changes no record and
// publishes nothing.
void recover_stalled_tab(App&, ViewId view, std::uint64_t generation);

// Main thread. The web view that the tab record `id` names, when it exists now; none for the web
// system's own tab ids, which have no view of their own.
std::optional<ViewId> tab_record_view(App&, std::string_view id);

// Main thread. Shows the view of the tab `id`, hides the one that was active (when it has a view),
// makes `id` active, focuses it and publishes. Fails with TAB_NOT_FOUND, TAB_VIEW_UNAVAILABLE (the
// record has no view), TAB_SHOW_FAILED, TAB_HIDE_FAILED, TAB_FOCUS_FAILED or the text of
// publish_tabs.
Result<void> activate_tab(App&, std::string const& id);

// Main thread, the decision for a navigation of a tab web view. The recovery page and the web
// system's origin load in the tab; "tel", "http", "https" and "mailto" addresses go to the system's
// default handler instead, when the top frame asked for them or a person's click or key did;
// everything else is refused silently. So no frame of another site can start the person's mail or
// phone program, let alone again and again, without a click. The program's other local pages are
// refused like any unknown address: the tab bar's page in the tab would be a second bar, whose
// calls are all refused there, in place of the web system's page.
NavigationDecision tab_navigation_decision(App&, std::string_view url, NavigationSource source);

// Main thread: asks the workspace page to open `url` as a new tab; a failure is shown in a dialog.
// Takes no lock of Tabs, so it waits for no tab action.
void open_link_as_tab(App&, std::string url);

// The tab's reactions to the events of its web view (tab web views only; the tab bar's events are
// not the tab's):
// - a new window is never opened: the web system's https and blob addresses become one of its tabs
//   (open_link_as_tab), other http and https addresses go to the system's default handler;
// - a document title becomes the title of the view's record (set_tab_title), unless the view's page
//   holds the tab list: its tabs' titles come with its syncs;
// - a finished load of a blob address, or of the recovery page in its failure form, clears the
//   loading mark of the view's record and publishes (the web system's pages clear it themselves,
//   desktop_ready);
// - when a web process of "tab-0" ends, it shows the recovery page in its failure form so that the
//   person can retry instead of looking at a blank tab.
// Failures to publish go to standard error.
class TabViewObserver final : public ViewObserver {
public:
    explicit TabViewObserver(App& app) : m_app(app) {}
    void new_window_requested(ViewId view, std::string_view url) override;
    void title_changed(ViewId view, std::string_view title) override;
    void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) override;
    void web_process_ended(ViewId view) override;

private:
    App& m_app;
};

// The command open_quivra. The recovery page sends its view to the web system again (a new
// generation, a fresh watchdog). null, or the texts of navigate_tab_to_quivra ("Aba não
// encontrada" without a record). Worker; one step on the main thread.
Result<std::string> open_quivra(App&, ViewId caller, NoArguments);

// The command tab_title: the caller's record takes the title (set_tab_title). null. Worker; one
// step on the main thread.
Result<std::string> tab_title(App&, ViewId caller, TabTitleArguments);

// The command tab_open_link, under the `action_lock`: an https address of the web system becomes
// one of its tabs. null, or "Endereço inválido", "Endereço não autorizado" or the texts of
// send_workspace_action. Worker; the address is checked there, then one step on the main thread.
Result<std::string> tab_open_link(App&, ViewId caller, TabOpenLinkArguments);

// The command desktop_ready: the web system's page reports that it has loaded (called by the tab's
// initialisation script; its caller check, ensure_quivra_origin without the local origin, runs
// before). Clears the loading mark of the caller's record and publishes (skipped while the caller
// holds the tab list as the workspace page, which has no record of its own view then), marks the
// application ready and, the first time in the process, schedules the silent update check. null;
// "Aba não encontrada" when the caller has no record, or the text of publish_tabs (then nothing is
// marked or scheduled). Worker; one step on the main thread.
Result<std::string> desktop_ready(App&, ViewId caller, NoArguments);

} // namespace vrel
