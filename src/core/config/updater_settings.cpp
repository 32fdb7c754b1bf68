#include "core/config/updater_settings.h"

#include "core/config/identity.h"

#include <string>

namespace vrel {

nlohmann::ordered_json updater_settings() {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    settings["allowDowngrades"] = false;
    settings["endpoints"] = nlohmann::ordered_json::array({std::string(UPDATE_ENDPOINT)});
    settings["pubkey"] = std::string(UPDATE_PUBKEY);
    settings["requireSignedVersion"] = true;
    settings["windows"] = nlohmann::ordered_json{{"installMode", "passive"}};
    return settings;
}

nlohmann::ordered_json plugin_settings() {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    settings["updater"] = updater_settings();
    return settings;
}

} // namespace vrel
