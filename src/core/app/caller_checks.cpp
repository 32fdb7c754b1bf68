#include "core/app/caller_checks.h"

#include "core/channel/page_origin.h"
#include "core/ground/states.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"
#include "core/util/url_reader.h"

#include <string>

namespace vrel {

namespace {

// A view this program does not know, a view that is gone, an empty URL and a text that reads as no
// URL at all are the same: the caller's URL cannot be read.
Result<std::string> read_url(App& app, std::optional<ViewId> caller) {
    if (!caller)
        return fail(ORIGIN_UNAVAILABLE);
    auto url = app.views().committed_url(*caller);
    if (!url || !app.urls().is_absolute_url(*url))
        return fail(ORIGIN_UNAVAILABLE);
    return url;
}

} // namespace

Result<ViewId> ensure_quivra_origin(App& app, std::optional<ViewId> caller, LocalOrigin local) {
    auto url = TRY(read_url(app, caller));
    // Two separate critical sections, tab_state first; the tab bar's view is never either of them.
    if (!has_tab_record(app, *caller) && !is_workspace_owner(app, *caller))
        return fail(ORIGIN_NOT_AUTHORIZED);
    auto const origin = page_origin(app.urls(), url);
    if (origin == PageOrigin::WebSystem)
        return *caller;
    if (local == LocalOrigin::Admitted && origin == PageOrigin::Local)
        return *caller;
    return fail(ORIGIN_NOT_AUTHORIZED);
}

Result<ViewId> ensure_local_bar(App& app, std::optional<ViewId> caller) {
    if (caller != ViewId::TabBar)
        return fail(LOCAL_BAR_ONLY);
    auto url = TRY(read_url(app, caller));
    if (page_origin(app.urls(), url) != PageOrigin::Local)
        return fail(LOCAL_BAR_ONLY);
    return *caller;
}

Result<ViewId> ensure_workspace_origin(App& app, std::optional<ViewId> caller) {
    if (caller != ViewId::Tab)
        return fail(WORKSPACE_ORIGIN_NOT_AUTHORIZED);
    auto url = TRY(read_url(app, caller));
    if (page_origin(app.urls(), url) != PageOrigin::WebSystem)
        return fail(WORKSPACE_ORIGIN_NOT_AUTHORIZED);
    return *caller;
}

} // namespace vrel
