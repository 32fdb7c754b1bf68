#include "platform/secret/user_data_protector.h"

#include "platform/secret/key_file_store.h"
#include "platform/secret/secret_service_store.h"

namespace vrel::secret {

namespace {

constexpr char KEY_CREATION_LOCK_FILE_NAME[] = "session.key.lock";

// A key file that exists already decides, so the store does not switch between runs (which would
// leave the vault unreadable); otherwise the Secret Service where it can keep the key unprompted.
std::unique_ptr<KeyStore> choose_store(std::filesystem::path const& key_directory) {
    std::error_code ignored;
    bool key_file_exists = std::filesystem::exists(std::filesystem::symlink_status(key_directory / KEY_FILE_NAME, ignored));
    if (!key_file_exists && SecretServiceStore::usable())
        return std::make_unique<SecretServiceStore>(key_directory / KEY_CREATION_LOCK_FILE_NAME);
    return std::make_unique<KeyFileStore>(key_directory / KEY_FILE_NAME);
}

} // namespace

SodiumProtector& UserDataProtector::protector() {
    std::lock_guard held(m_choice_lock);
    if (!m_protector) {
        m_store = choose_store(m_key_directory);
        m_protector = std::make_unique<SodiumProtector>(*m_store);
    }
    return *m_protector;
}

Result<vault::Bytes> UserDataProtector::protect(std::span<std::uint8_t const> plain) {
    return protector().protect(plain);
}

Result<vault::Bytes> UserDataProtector::unprotect(std::span<std::uint8_t const> sealed) {
    return protector().unprotect(sealed);
}

KeyStoreKind UserDataProtector::store_kind() {
    protector();
    std::lock_guard held(m_choice_lock);
    return m_store->kind();
}

} // namespace vrel::secret
