/*
 * Fills the generated configuration once, from build-time sources: the local origin, policy text,
 * plugin settings, page table, default icon and resolved grants. The identity and the web system's
 * origin keep their member defaults.
 */
#include "core/config/context.h"

#include "core/config/security_policy.h"
#include "core/config/updater_settings.h"
#include "core/util/origin.h"

namespace vrel {

Configuration build_context() {
    Configuration configuration;
    configuration.local_origin = LOCAL_ORIGIN;
    configuration.security_policy = security_policy();
    configuration.plugin_settings = plugin_settings();
    configuration.pages = page_table();
    configuration.default_icon = default_icon_pngs();
    configuration.permissions = resolved_grants();
    return configuration;
}

} // namespace vrel
