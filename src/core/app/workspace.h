#pragma once
// The state of the lease protocol by which the web system's workspace page owns the tab list.

#include "core/app/guarded.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace vrel {

class App;

struct Workspace {
    // Label of the page that last called workspace_connect; never cleared.
    Guarded<std::optional<std::string>> owner_label;
    // The last applied sync number; the same lock serialises connect, sync and disconnect.
    Guarded<std::uint64_t> sequence{0};
    // The current lease: +1 per connect and per accepted disconnect.
    std::atomic<std::uint64_t> lease = 0;
    // A validated list is in place: tab actions go to the page.
    std::atomic<bool> connected = false;
    // workspace_exit was called: the main window's close goes through. Never cleared.
    std::atomic<bool> exit = false;
};

// A copy of the owner's label, or none before the first connect. Takes `owner_label` alone and
// briefly; callers hold no lock, or the `action_lock` of Tabs, never `tab_state`.
std::optional<std::string> workspace_owner(App&);

} // namespace vrel
