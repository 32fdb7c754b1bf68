#pragma once
// What the tab web views may load and what happens to their links, titles, loads and crashes. The
// shell reports these events through DesktopEvents; AppEvents hands the tab views' events here.
//
// Main thread only: each handler takes `tab_state` or `owner_label` briefly (never both at once),
// never waits, and leaves anything longer to a task on the runtime (open_link_as_tab) or to the
// Host's asynchronous operations (open_with_system, whose failures reach show_message later).

#include "core/app/desktop_events.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr char LINK_OPEN_IN_BROWSER_FAILED[] = "Não foi possível abrir o link no navegador.";
inline constexpr char LINK_OPEN_FAILED[] = "Não foi possível abrir o link.";

// Local pages and the web system's origin load in the tab; "tel", "http", "https" and "mailto"
// addresses go to the system's default handler instead, when the top frame asked for them or a
// person's click or key did; everything else is refused silently. So no frame of another site
// can start the person's mail or phone program, let alone again and again, without a click.
NavigationDecision on_tab_navigation(App&, std::string_view url, NavigationSource source);

// Never opens a window: the web system's https and blob addresses become one of its tabs (a task
// runs open_link_as_tab), other http and https addresses go to the system's default handler.
void on_tab_new_window(App&, std::string_view url);

// Worker: asks the workspace page to open `url` as a new tab; a failure is shown in a dialog.
// Takes no lock of Tabs.
void open_link_as_tab(App&, std::string url);

// The first record of the view `label` takes the title's first 160 characters, and the list is
// published; while the workspace page holds the tab list its titles come through workspace_sync
// instead and are ignored.
void on_tab_title_changed(App&, std::string_view label, std::string_view title);

// A finished load of a blob address, or of the local recovery page in its failure form
// ("recovery=1" in the query), clears the loading flag of the view's record and publishes. The web
// system's pages clear it themselves (desktop_ready).
void on_tab_page_load(App&, std::string_view label, std::string_view url, LoadEvent event);

// The view `label` committed a document at `url`. When it is the workspace owner's view and the
// document is not at the web system's origin, the workspace page is gone: release_lost_workspace.
void on_tab_document_committed(App&, std::string_view label, std::string_view url);

// A web process of the view `label` ended. The workspace page, if it was there, is gone
// (release_lost_workspace), and "tab-0" shows the recovery page in its failure form so that the
// person can retry instead of looking at a blank tab.
void on_tab_process_ended(App&, std::string_view label);

} // namespace vrel
