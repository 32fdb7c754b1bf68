#pragma once
// The plugin settings of the configuration: one entry, "updater", with its keys in a fixed order.

#include <nlohmann/json.hpp>

namespace vrel {

// {"allowDowngrades": false, "endpoints": [UPDATE_ENDPOINT], "pubkey": UPDATE_PUBKEY,
//  "requireSignedVersion": true, "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings();

// {"updater": updater_settings()}: the map from plugin name to its settings.
nlohmann::ordered_json plugin_settings();

} // namespace vrel
