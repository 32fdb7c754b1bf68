#pragma once
// The updater of this platform (see core/update/updater.h): the manifest and the package over
// HTTPS with libcurl, the package verified with minisign against the configured key and read with
// libzip, the program file replaced atomically and started again.

#include "core/config/identity.h"
#include "core/update/updater.h"
#include "platform/update/minisign.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {
class App;
struct Configuration;
}

namespace vrel::update {

inline constexpr std::size_t MAX_MANIFEST_BYTES = 64u << 10;
inline constexpr std::size_t MAX_PACKAGE_BYTES = 256u << 20;

class LinuxUpdater final : public Updater {
  public:
    // Fails when `key_base64` is no minisign public key.
    static Result<std::unique_ptr<Updater>> create(std::string_view key_base64, std::string endpoint,
                                                   SemanticVersion running);

    Result<std::optional<UpdateManifest>> check() override;
    Result<std::vector<unsigned char>> download(UpdateManifest const& manifest) override;
    Result<void> install(std::vector<unsigned char> const& program) override;
    Result<void> restart() override;

    LinuxUpdater(MinisignKey key, std::string endpoint, SemanticVersion running);

  private:
    MinisignKey m_key;
    std::string m_endpoint;
    SemanticVersion m_running;
    // The program file that install replaced: /proc/self/exe no longer names it afterwards.
    std::optional<std::filesystem::path> m_installed;
};

// The way every update flow builds its updater: a LinuxUpdater with the key and the endpoint of
// the configuration's updater settings and the configuration's version as the running one.
UpdaterFactory updater_factory(Configuration const& configuration);

// Start-up wiring: installs updater_factory(configuration) into the App. Call once, after
// `setup`, before the first command can arrive.
void install_updater(App& app, Configuration const& configuration);

} // namespace vrel::update
