#pragma once
// The updater's settings: what the update flow's updater runs with.

#include <string>
#include <string_view>

namespace vrel {

struct UpdaterSettings {
    std::string endpoint; // the update manifest's address
    std::string pubkey;   // base64 of the minisign public-key file that signs the packages
};

// The settings the program is built with: UPDATE_ENDPOINT and the update key it was given
// (the base64 of the minisign public-key file).
UpdaterSettings built_in_updater_settings(std::string_view update_key);

} // namespace vrel
