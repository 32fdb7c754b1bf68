#include "core/channel/caller_checks.h"

#include "core/app/states.h"
#include "core/channel/page_origin.h"
#include "core/util/url.h"

#include <string>

namespace vrel {

namespace {

// A view that is gone, an empty URL and a text that reads as no URL at all are the same: the
// caller's URL cannot be read.
Result<std::string> read_url(App& app, std::string_view label) {
    auto url = app.host().view_url(label);
    if (!url || !is_absolute_url(*url))
        return fail(ORIGIN_UNAVAILABLE);
    return url;
}

} // namespace

Result<void> ensure_quivra_origin(App& app, std::string_view label, LocalOrigin local) {
    auto url = TRY(read_url(app, label));
    // Two separate critical sections, tab_state first; "quivra" is never either of them.
    if (!has_tab_record(app, label) && !is_workspace_owner(app, label))
        return fail(ORIGIN_NOT_AUTHORIZED);
    auto const origin = page_origin(url);
    if (origin == PageOrigin::WebSystem)
        return {};
    if (local == LocalOrigin::Admitted && origin == PageOrigin::Local)
        return {};
    return fail(ORIGIN_NOT_AUTHORIZED);
}

Result<void> ensure_local_bar(App& app, std::string_view label) {
    if (label != MAIN_LABEL)
        return fail(LOCAL_BAR_ONLY);
    auto url = TRY(read_url(app, label));
    if (page_origin(url) != PageOrigin::Local)
        return fail(LOCAL_BAR_ONLY);
    return {};
}

Result<void> ensure_workspace_origin(App& app, std::string_view label) {
    if (label != FIRST_TAB_LABEL)
        return fail(WORKSPACE_ORIGIN_NOT_AUTHORIZED);
    auto url = TRY(read_url(app, label));
    if (page_origin(url) != PageOrigin::WebSystem)
        return fail(WORKSPACE_ORIGIN_NOT_AUTHORIZED);
    return {};
}

} // namespace vrel
