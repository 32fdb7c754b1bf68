#pragma once
// The plugin settings as the configuration's listing reads them: one entry "updater" with its keys
// in a fixed order, made from the settings the updater runs with. The program needs no JSON form of
// them (the updater reads UpdaterSettings, core/config/updater_settings.h); the tests make it here.

#include "core/config/updater_settings.h"
#include "platform/update/update_key.h"

#include <nlohmann/json.hpp>

namespace vrel::test {

// {"allowDowngrades": false, "endpoints": [endpoint], "pubkey": pubkey,
//  "requireSignedVersion": true, "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings(UpdaterSettings const& settings = built_in_updater_settings(update_public_key()));

// {"updater": updater_settings(settings)}: the map from plugin name to its settings.
nlohmann::ordered_json plugin_settings(UpdaterSettings const& settings = built_in_updater_settings(update_public_key()));

} // namespace vrel::test
