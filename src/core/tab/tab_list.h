#pragma once
// The tab list that the tab bar page shows: before the web system connects it holds the tab web
// view "tab-0"; afterwards it mirrors the tabs that the web system reports (FrontSnapshot). Its
// records are named by the ids the bar sees: "tab-0" or the web system's "workspace-…" ids.
//
// The list is sent to the bar as "desktop-tabs", the exact JSON text of a snapshot: compact, UTF-8,
// keys in a fixed order. Strings are escaped by the JSON standard (quotes, backslashes and control
// characters); other non-ASCII characters are written as UTF-8, and bytes that are not UTF-8 become
// U+FFFD.
//
// Threads. Publishing emits to the tab bar, so publish_tabs and the changes that publish run on the
// main thread; the reads and the loading mark on any thread. `tab_state` is taken briefly and
// released before every emission.

#include "core/channel/front_snapshot.h"
#include "core/ground/guarded.h"
#include "core/ground/ranked_mutex.h"
#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrel {

class App;
struct NoArguments;

inline constexpr std::size_t TAB_TITLE_MAX_CHARS = 160;
// The title of "tab-0" whenever the desktop writes its record.
inline constexpr char FIRST_TAB_TITLE[] = "Quivra";
inline constexpr char TABS_EVENT[] = "desktop-tabs";

inline constexpr char TABS_PUBLISH_FAILED[] = "Não foi possível atualizar as abas";
inline constexpr char TAB_FOCUS_FAILED[] = "Não foi possível focar a aba";

struct TabRecord {
    std::string id;         // a web-view label ("tab-0") or a workspace id ("workspace-…")
    std::string title;      // at most TAB_TITLE_MAX_CHARS Unicode scalar values
    bool loading = false;   // the tab's page is loading
    std::uint64_t generation = 0; // navigations of the tab's web view to the web system
    bool operator==(TabRecord const&) const = default;
};

struct TabsState {
    std::vector<TabRecord> tabs;  // in the order the bar shows them
    std::string active;           // id of the shown tab; empty when none
    std::uint64_t revision = 0;   // +1 per publish_tabs; never lowered
    bool workspace_ready = false; // the workspace page has a validated tab list
    bool operator==(TabsState const&) const = default;
};

// A copy of TabsState taken under the lock; the caller owns it.
using TabsSnapshot = TabsState;

struct Tabs {
    // Leaf lock, always held briefly and never across a window, web-view or event call.
    Guarded<TabsState> tab_state{LockRank::TabsState};
    // Serialises whole tab actions (tab bar, shortcuts, links, menu). Never taken on the main thread.
    RankedMutex action_lock{LockRank::TabsAction};
};

// Any thread. Copies the state under `tab_state`.
Result<TabsSnapshot> snapshot_tabs(App&);

// Where the tab list, a table the bar reads, meets the web views: the id of the record that a tab
// web view keeps of itself ("tab-0"), and the web view that a record id names, if any (a workspace
// id names none). The one place where the list's ids and the views' ids are converted.
std::string_view view_record_id(ViewId view);
std::optional<ViewId> record_view(std::string_view id);

// Under `tab_state`: the first record `id`, or none; the same for the record of the view `view`.
TabRecord* find_record(TabsState& state, std::string_view id);
TabRecord* find_record(TabsState& state, ViewId view);

// Any thread. Whether the list holds a record of the view `view`, found under `tab_state` without
// copying the list, which may be long. With `generation`, only that navigation's record while it
// still loads.
bool has_tab_record(App&, ViewId view);
bool is_tab_loading(App&, ViewId view, std::uint64_t generation);

// Main thread. Raises the revision (one critical section), writes the snapshot's JSON text from
// the state (a second one) and emits it as "desktop-tabs" to the tab bar with no lock held. The
// revision stays raised when the emission fails ("Não foi possível atualizar as abas"). Returns the
// emitted snapshot's revision.
Result<std::uint64_t> publish_tabs(App&);

// Any thread. The active id of a fresh snapshot.
Result<std::string> active_tab(App&);

// Main thread. Replaces the whole list (generation 0 for every record), the active id and
// workspace_ready, then publishes. Validation is the caller's.
Result<void> replace_tabs(App&, std::vector<FrontTab> const& tabs, std::string active, bool workspace_ready);

// Removes every record whose id is "tab-0", keeping the order of the others.
void remove_first_tab_entry(std::vector<TabRecord>& tabs);

// Main thread. The one change of a tab's title: the first record of the view `view` takes the
// first 160 characters of `title`, then the list is published (also when there is no such
// record). The text of publish_tabs on failure.
Result<void> set_tab_title(App&, ViewId view, std::string_view title);

// Any thread. The one change of a tab's loading mark: the first record of the view `view` stops
// loading. False when the list holds no record of it. Publishes nothing.
bool mark_tab_loaded(App&, ViewId view);

// Appends {"revision":…,"workspace_ready":…,"tabs":[…],"active":"…"} to `out`; with
// `more_members` (JSON text of members, e.g. "\"confirm_close\":null"), those after "active".
// The text is written straight into `out`: a list of many thousand tabs is published on the main
// thread, and a document tree of it would cost many times the text.
void write_tabs_snapshot(TabsSnapshot const& snapshot, std::string& out, std::string_view more_members = {});

// Appends the member "tabs" with one object per record, keys "id", "title", "loading",
// "generation", to the object whose text `out` ends with: after a comma when the object holds
// members already (when `out` does not end with its "{").
void write_tab_list(std::string& out, std::span<TabRecord const> tabs);

// The command tabs_snapshot: the tab bar reads the tab list, the snapshot JSON, the revision
// untouched. Its caller check, ensure_local_bar, runs before it. Worker; nothing on the main thread.
Result<std::string> tabs_snapshot(App&, ViewId caller, NoArguments);

} // namespace vrel
