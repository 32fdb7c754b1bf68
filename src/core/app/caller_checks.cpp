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

// The one view `view` only, with a document at `origin`; any other caller gets `refusal` (the
// URL of another view is not read).
Result<ViewId> ensure_view_at(App& app, std::optional<ViewId> caller, ViewId view, PageOrigin origin,
                              char const* refusal) {
    if (caller != view)
        return fail(refusal);
    auto url = TRY(read_url(app, caller));
    if (page_origin(app.urls(), url) != origin)
        return fail(refusal);
    return view;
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
    return ensure_view_at(app, caller, ViewId::TabBar, PageOrigin::Local, LOCAL_BAR_ONLY);
}

Result<ViewId> ensure_workspace_origin(App& app, std::optional<ViewId> caller) {
    return ensure_view_at(app, caller, ViewId::Tab, PageOrigin::WebSystem, WORKSPACE_ORIGIN_NOT_AUTHORIZED);
}

} // namespace vrel
