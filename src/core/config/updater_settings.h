#pragma once
// The updater's settings: what the update flow's updater runs with, and the plugin settings of the
// configuration, one entry "updater" with its keys in a fixed order, made from the same values.

#include <nlohmann/json.hpp>

#include <string>

namespace vrel {

struct UpdaterSettings {
    std::string endpoint; // the update manifest's address
    std::string pubkey;   // base64 of the minisign public-key file that signs the packages
};

// The settings the program is built with: UPDATE_ENDPOINT and update_public_key().
UpdaterSettings built_in_updater_settings();

// {"allowDowngrades": false, "endpoints": [endpoint], "pubkey": pubkey,
//  "requireSignedVersion": true, "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings(UpdaterSettings const& settings = built_in_updater_settings());

// {"updater": updater_settings(settings)}: the map from plugin name to its settings.
nlohmann::ordered_json plugin_settings(UpdaterSettings const& settings = built_in_updater_settings());

} // namespace vrel
