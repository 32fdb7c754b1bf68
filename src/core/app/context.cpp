#include "core/app/context.h"

#include "core/app/permissions.h"
#include "core/config/identity.h"
#include "core/config/security_policy.h"
#include "core/config/updater_settings.h"
#include "core/util/origin.h"

namespace vrel {

Configuration build_context(BuiltInParts const& parts) {
    // The web system's origin must read back as itself, or no page could ever match the remote
    // grants: a broken build setting, fatal like any constant that fails to parse.
    check(is_quivra_origin(QUIVRA_ORIGIN));
    check(serialize_origin(remote_url_pattern()) == QUIVRA_ORIGIN);
    Configuration configuration;
    configuration.security_policy = security_policy();
    configuration.updater = built_in_updater_settings(parts.update_key);
    configuration.pages = parts.pages;
    configuration.default_icon = default_icon_pngs();
    return configuration;
}

} // namespace vrel
