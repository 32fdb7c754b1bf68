/*
 * Bodies of the tab web view's commands: retrying the web system's address, storing a reported
 * title, and opening a web-system link as a new workspace tab. Each answers JSON null and passes
 * other layers' failures on through TRY.
 */
#include "core/app/commands/tab_commands.h"

#include "core/app/states.h"
#include "core/app/tab_view.h"
#include "core/app/unicode_text.h"
#include "core/util/origin.h"
#include "core/util/url.h"

#include <algorithm>

namespace vrel {

namespace {

constexpr char JSON_NULL[] = "null";

} // namespace

Result<std::string> open_quivra(App& app, std::string_view label, NoArguments) {
    auto address = TRY(quivra_address());
    TRY(navigate_tab_to_quivra(app, std::string(label), std::move(address)));
    return JSON_NULL;
}

Result<std::string> tab_title(App& app, std::string_view label, TabTitleArguments arguments) {
    {
        auto state = tabs_state(app).tab_state.lock();
        // A caller with no record changes nothing here, yet publish_tabs still runs; a title is
        // cut to TAB_TITLE_MAX_CHARS characters.
        auto found = std::ranges::find(state->tabs, label, &TabRecord::id);
        if (found != state->tabs.end())
            found->title = first_characters(arguments.title, TAB_TITLE_MAX_CHARS);
    }
    // The inner block has already released the tab_state lock when publishing starts.
    TRY(publish_tabs(app));
    return JSON_NULL;
}

Result<std::string> tab_open_link(App& app, std::string_view, TabOpenLinkArguments arguments) {
    std::scoped_lock action(tabs_state(app).action_lock);
    auto address = normalize_absolute_url(arguments.url);
    if (!address)
        return fail(ADDRESS_INVALID);
    // Only https addresses at the web system's origin pass; an http link or another site is
    // refused.
    if (url_scheme(*address) != "https" || !is_quivra_origin(*address))
        return fail(ADDRESS_NOT_AUTHORIZED);
    TRY(send_workspace_action(app, "new", std::nullopt, std::move(*address)));
    return JSON_NULL;
}

} // namespace vrel
