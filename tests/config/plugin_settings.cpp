/*
 * Builds the plugin settings as JSON for tests: plugin_settings puts the object from
 * updater_settings under "updater", and only the endpoint and public key come from the given
 * UpdaterSettings.
 */
#include "plugin_settings.h"

namespace vrel::test {

nlohmann::ordered_json updater_settings(UpdaterSettings const& settings) {
    // ordered_json keeps keys in insertion order, so they serialize in the order assigned below.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["allowDowngrades"] = false;
    json["endpoints"] = nlohmann::ordered_json::array({settings.endpoint});
    json["pubkey"] = settings.pubkey;
    json["requireSignedVersion"] = true;
    json["windows"] = nlohmann::ordered_json{{"installMode", "passive"}};
    return json;
}

nlohmann::ordered_json plugin_settings(UpdaterSettings const& settings) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["updater"] = updater_settings(settings);
    return json;
}

} // namespace vrel::test
