/*
 * Implements the updater as a chain of steps. check fetches the manifest and keeps it only when
 * offers_update finds it newer than the running version. download fetches the package, verifies
 * its minisign signature for the manifest's version, and reads the program out of it. install
 * replaces the running program file and records the path for restart, which starts that file
 * detached with this process's arguments.
 */
#include "platform/update/linux_updater.h"

#include "core/config/configuration.h"
#include "platform/update/https_fetch.h"
#include "platform/update/program_file.h"
#include "platform/update/update_package.h"

#include <chrono>

namespace vrel::update {

namespace {

// Manifest: 65536 bytes at most, 30 s in all. Package: 268435456 bytes at most, 600 s in all. Both
// allow 15 s to connect.
constexpr FetchLimits MANIFEST_LIMITS{MAX_MANIFEST_BYTES, std::chrono::seconds(15), std::chrono::seconds(30)};
constexpr FetchLimits PACKAGE_LIMITS{MAX_PACKAGE_BYTES, std::chrono::seconds(15), std::chrono::seconds(600)};

} // namespace

LinuxUpdater::LinuxUpdater(MinisignKey key, std::string endpoint, SemanticVersion running)
    : m_key(key), m_endpoint(std::move(endpoint)), m_running(running) {}

Result<std::unique_ptr<Updater>> LinuxUpdater::create(std::string_view key_base64, std::string endpoint,
                                                      SemanticVersion running) {
    // The key is parsed when the updater is built, so a bad configured key fails before any fetch.
    auto key = TRY(read_minisign_key(key_base64));
    return std::make_unique<LinuxUpdater>(key, std::move(endpoint), running);
}

Result<std::optional<UpdateManifest>> LinuxUpdater::check() {
    auto bytes = TRY(https_fetch(m_endpoint, MANIFEST_LIMITS));
    // The fetched bytes are viewed as characters in place for the manifest reader.
    auto manifest =
        TRY(read_update_manifest(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size())));
    // An empty optional means there is no newer version, which is not an error.
    if (!offers_update(manifest, m_running))
        return std::optional<UpdateManifest>();
    return std::optional<UpdateManifest>(std::move(manifest));
}

Result<std::vector<unsigned char>> LinuxUpdater::download(UpdateManifest const& manifest) {
    auto package = TRY(https_fetch(manifest.url, PACKAGE_LIMITS));
    // The signature covers the whole package as fetched; the archive is opened only once it holds.
    TRY(verify_minisign(m_key, manifest.signature_base64, package, manifest.version_text));
    return read_update_package(package);
}

Result<void> LinuxUpdater::install(std::vector<unsigned char> const& program) {
    auto target = TRY(running_program_path());
    TRY(replace_program_file(target, program));
    m_installed = std::move(target);
    return {};
}

Result<void> LinuxUpdater::restart() {
    std::filesystem::path program;
    // When install has not run on this object, restart falls back to the running program's path.
    if (m_installed)
        program = *m_installed;
    else
        program = TRY(running_program_path());
    // The arguments are read back from /proc, so the new program starts with the same command
    // line.
    auto arguments = TRY(own_arguments());
    return start_detached(program, arguments);
}

UpdaterFactory updater_factory(Configuration const& configuration) {
    // The settings and version are captured by value, so the factory does not refer to the
    // configuration later, and each call builds a fresh LinuxUpdater.
    return [settings = configuration.updater, running = configuration.identity.semantic_version] {
        return LinuxUpdater::create(settings.pubkey, settings.endpoint, running);
    };
}

void install_updater(App& app, Configuration const& configuration) {
    install_updater_factory(app, updater_factory(configuration));
}

} // namespace vrel::update
