/*
 * Fills one Configuration field by field from the core constants and from the parts that the
 * platform layers build in.
 */
#include "core/app/context.h"

#include "core/config/security_policy.h"
#include "core/config/updater_settings.h"

namespace vrel {

Configuration build_context(BuiltInParts const& parts) {
    Configuration configuration;
    configuration.security_policy = security_policy();
    configuration.updater = built_in_updater_settings(parts.update_key);
    configuration.pages = parts.pages;
    configuration.default_icon = default_icon_pngs();
    return configuration;
}

} // namespace vrel
