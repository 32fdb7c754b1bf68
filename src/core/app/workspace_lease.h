#pragma once
// The lease protocol: the workspace page takes the tab list over with a lease (connect), keeps it
// in step under increasing sequence numbers (sync) and gives it back (disconnect). A newer lease
// makes every call that carries an older one stale.
//
// Workers only: each holds the `sequence` lock of Workspace for its whole run, Host calls (the
// "desktop-tabs" event, the focus request) included, and takes `owner_label` and `tab_state`
// inside it, never the other way round.

#include "core/app/front_snapshot.h"
#include "core/app/view_id.h"
#include "core/util/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr std::size_t FRONT_TAB_ID_MAX_BYTES = 64;
inline constexpr char FRONT_TAB_ID_PREFIX[] = "workspace-";

inline constexpr char WORKSPACE_REPLACED[] = "Área de trabalho substituída";
inline constexpr char TAB_SELECTION_INVALID[] = "Seleção de aba inválida";
inline constexpr char TABS_STATE_INVALID[] = "Estado das abas inválido";

// The checks of a synced list: not empty; ids "workspace-" and 1 to 54 bytes of [A-Za-z0-9-],
// unique; titles of at most 160 characters; an active id that is one of the ids, or empty while
// every tab is loading. Fails with TAB_SELECTION_INVALID or TABS_STATE_INVALID, first failure first.
Result<void> validate_front_snapshot(FrontSnapshot const&);

// `view` becomes the owner; `connected` false, stored sequence 0, and the new lease is answered.
Result<std::uint64_t> connect_workspace(App&, ViewId view);

// Applies the page's list when `lease` is current and `sequence` is larger than the last applied
// one; an old or equal sequence is answered with success and changes nothing. The focus goes to
// `view` when the active id changed to a non-empty one.
Result<void> sync_workspace(App&, ViewId view, std::uint64_t lease, std::uint64_t sequence,
                            FrontSnapshot const& snapshot);

// Whether the workspace page's list is in place: `connected`, or the bar still shows the list the
// page synced last (a new lease taken after a reload, not synced yet). Any thread; takes
// `tab_state` briefly.
bool workspace_list_in_place(App&);

// Whether the page in `view` holds the tab list now: it owns the workspace and its list is in
// place. Its own label then has no tab record. Any other time (before its first connect, or after
// its lease was given back when the page was lost) "tab-0" is a tab of the desktop's like any
// other. The one rule of who holds the tab list. Any thread; takes `owner_label` and `tab_state`
// one after the other, each briefly.
bool holds_tab_list(App&, ViewId view);

enum class LeaseRelease {
    // The page gives its list back (workspace_disconnect).
    Always,
    // The page is gone: only when its list is in place (connected, or shown as ready).
    OnlyWhenInPlace,
};

// When `lease` is current: `connected` false, lease + 1, and the tab list becomes the single tab
// of `view` (its label) titled "Quivra", not loading, active, with workspace_ready false. An old
// lease changes nothing. Fails with the error of replace_tabs (the lease stays raised).
Result<void> disconnect_workspace(App&, ViewId view, std::uint64_t lease, LeaseRelease);

// The same for whoever owns the workspace now (nothing when nobody ever connected).
Result<void> release_workspace_lease(App&, std::uint64_t lease, LeaseRelease);

} // namespace vrel
