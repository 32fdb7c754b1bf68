/*
 * Keeps the vault key in the desktop's Secret Service through libsecret, as a base64 password in
 * one item found by its purpose attribute. load looks the item up and decodes it. load_or_create
 * makes a key only while holding an flock on a lock file, and looks up again before and after
 * storing, so processes that create at once settle on one key. answers and usable probe the
 * service, and forget deletes the item. Every buffer holding the key's bytes or text is wiped with
 * sodium_memzero.
 */
#include "platform/secret/secret_service_store.h"

#include "core/util/unique_fd.h"
#include "core/vault/vault_texts.h"
#include "platform/glib/glib_handles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/file.h>

namespace vrel::secret {

namespace {

namespace fs = std::filesystem;

constexpr char PURPOSE_ATTRIBUTE[] = "purpose";
constexpr char PURPOSE_VALUE[] = "session-vault-key";
constexpr char ITEM_LABEL[] = "Vrel Quivra: chave do cofre da sessão";

// Static, so every libsecret call gets the same schema; the nullptr entry ends the attribute list.
SecretSchema const* vault_key_schema() {
    static SecretSchema const schema = {
        SECRET_SCHEMA_NAME,
        SECRET_SCHEMA_NONE,
        {{PURPOSE_ATTRIBUTE, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}

using glib::GErrorPtr;
using glib::GObjectPtr;

struct PasswordFree {
    void operator()(gchar* password) const noexcept { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

using ServicePtr = GObjectPtr<SecretService>;

auto refused() { return fail(vault::VAULT_ACCESS_FAILED); }

// base64 of the key, in memory that is wiped when dropped.
class EncodedKey {
public:
    // sodium_base64_ENCODED_LEN counts the terminating NUL: 32 bytes give 44 characters plus the
    // terminator, 45 in all, so c_str() is terminated.
    explicit EncodedKey(SecretKey const& key)
        : m_text(sodium_base64_ENCODED_LEN(SECRET_KEY_BYTES, sodium_base64_VARIANT_ORIGINAL)) {
        sodium_bin2base64(m_text.data(), m_text.size(), key.bytes().data(), key.bytes().size(),
                          sodium_base64_VARIANT_ORIGINAL);
    }
    ~EncodedKey() { sodium_memzero(m_text.data(), m_text.size()); }
    EncodedKey(EncodedKey const&) = delete;
    EncodedKey& operator=(EncodedKey const&) = delete;
    char const* c_str() const { return m_text.data(); }

private:
    std::vector<char> m_text;
};

// Accepts only text that decodes completely to exactly 32 bytes. Invalid or trailing characters, a
// shorter key or a longer one all give nullopt.
std::optional<SecretKey> decode_key(char const* text) {
    std::array<std::uint8_t, SECRET_KEY_BYTES> bytes{};
    std::size_t length = 0;
    int decoded = sodium_base642bin(bytes.data(), bytes.size(), text, std::strlen(text), nullptr, &length, nullptr,
                                    sodium_base64_VARIANT_ORIGINAL);
    std::optional<SecretKey> key;
    if (decoded == 0 && length == SECRET_KEY_BYTES)
        key = SecretKey::from_bytes(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

// Held while a key is looked up, made and stored, so two processes never store two keys.
class CreationLock {
public:
    // A failure to create the folder is not reported here; the open below fails and refuses.
    static Result<CreationLock> acquire(fs::path const& file) {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid())
            return refused();
        int locked;
        // A wait interrupted by a signal is retried; any other flock failure refuses.
        do
            locked = ::flock(fd.get(), LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
            return refused();
        // The flock lasts as long as the returned object, because closing its descriptor releases
        // it.
        return CreationLock(std::move(fd));
    }

private:
    explicit CreationLock(UniqueFd fd) : m_fd(std::move(fd)) {}
    UniqueFd m_fd;
};

Result<void> store_key(SecretKey const& key) {
    EncodedKey encoded(key);
    GError* raw_error = nullptr;
    // Stored in the default collection; a call that reports success but also sets an error is
    // still refused.
    gboolean stored = secret_password_store_sync(vault_key_schema(), SECRET_COLLECTION_DEFAULT, ITEM_LABEL,
                                                 encoded.c_str(), nullptr, &raw_error, PURPOSE_ATTRIBUTE,
                                                 PURPOSE_VALUE, nullptr);
    GErrorPtr error(raw_error);
    if (!stored || error)
        return refused();
    return {};
}

} // namespace

// Answers true as soon as a session opens, without looking at any item or collection.
bool SecretServiceStore::answers() {
    GError* raw_error = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    return service && !error;
}

// True when a key already loads, or when a default collection exists to receive a new one.
bool SecretServiceStore::usable() {
    GError* raw_error = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!service || error)
        return false;
    if (auto key = SecretServiceStore({}).load(); key && key->has_value())
        return true;
    GError* raw_alias_error = nullptr;
    GObjectPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), "default", SECRET_COLLECTION_NONE, nullptr, &raw_alias_error));
    GErrorPtr alias_error(raw_alias_error);
    return collection && !alias_error;
}

// A lookup error refuses and a missing item gives an empty optional. An item that does not decode
// refuses rather than counting as absent, so load_or_create never covers it with a new key.
Result<std::optional<SecretKey>> SecretServiceStore::load() {
    GError* raw_error = nullptr;
    PasswordPtr password(secret_password_lookup_sync(vault_key_schema(), nullptr, &raw_error, PURPOSE_ATTRIBUTE,
                                                     PURPOSE_VALUE, nullptr));
    GErrorPtr error(raw_error);
    if (error)
        return refused();
    if (!password)
        return std::optional<SecretKey>();
    auto key = decode_key(password.get());
    if (!key)
        return refused();
    return key;
}

Result<SecretKey> SecretServiceStore::load_or_create() {
    if (auto existing = TRY(load()))
        return std::move(*existing);
    auto lock = TRY(CreationLock::acquire(m_creation_lock_file));
    // Another process may have stored a key while this one waited for the lock.
    if (auto created_meanwhile = TRY(load()))
        return std::move(*created_meanwhile);
    TRY(store_key(SecretKey::random()));
    // Read back what the service kept rather than trusting what we sent.
    auto stored = TRY(load());
    if (!stored)
        return refused();
    return std::move(*stored);
}

// Only a GError refuses; clearing when no item exists ends without one.
Result<void> SecretServiceStore::forget() {
    GError* raw_error = nullptr;
    secret_password_clear_sync(vault_key_schema(), nullptr, &raw_error, PURPOSE_ATTRIBUTE, PURPOSE_VALUE, nullptr);
    GErrorPtr error(raw_error);
    if (error)
        return refused();
    return {};
}

} // namespace vrel::secret
