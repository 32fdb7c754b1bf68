/*
 * Builds the updater settings from UPDATE_ENDPOINT and the given key, both copied into owned
 * strings.
 */
#include "core/config/updater_settings.h"

#include "core/config/identity.h"

namespace vrel {

UpdaterSettings built_in_updater_settings(std::string_view update_key) {
    return UpdaterSettings{std::string(UPDATE_ENDPOINT), std::string(update_key)};
}

} // namespace vrel
