#include "core/app/commands/desktop_ready.h"

#include "core/app/states.h"
#include "core/app/tab_view.h"
#include "core/app/workspace_lease.h"
#include "core/update/update_check.h"

#include <algorithm>

namespace vrel {

namespace {

Result<void> clear_caller_loading(App& app, std::string_view label) {
    {
        auto state = tabs_state(app).tab_state.lock();
        auto found = std::ranges::find(state->tabs, label, &TabRecord::id);
        if (found == state->tabs.end())
            return fail(TAB_NOT_FOUND);
        found->loading = false;
    }
    TRY(publish_tabs(app));
    return {};
}

} // namespace

Result<std::string> desktop_ready(App& app, std::string_view label, NoArguments) {
    // The workspace page keeps no record of its own label while it holds the list. Once its lease
    // was given back (its page was lost), the page a retry loads has the tab's record again: its
    // readiness must end the load, or the watchdog would replace it with the failure page.
    auto const view = view_from_label(label);
    if (!view || !holds_tab_list(app, *view))
        TRY(clear_caller_loading(app, label));
    auto& desktop = desktop_state(app);
    desktop.ready = true;
    // Only the exchange that finds it false schedules: one delayed check per process.
    if (!desktop.update_check_scheduled.exchange(true))
        schedule_delayed_update_check(app);
    return std::string("null");
}

} // namespace vrel
