#include "core/config/updater_settings.h"

#include "core/config/identity.h"
#include "core/config/update_key.h"

namespace vrel {

UpdaterSettings built_in_updater_settings() {
    return UpdaterSettings{std::string(UPDATE_ENDPOINT), std::string(update_public_key())};
}

} // namespace vrel
