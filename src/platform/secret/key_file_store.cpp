#include "platform/secret/key_file_store.h"

#include "core/util/durable_file.h"
#include "core/util/unique_fd.h"
#include "core/util/write_all.h"
#include "core/vault/vault_texts.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

namespace vrel::secret {

namespace {

namespace fs = std::filesystem;

auto refused() { return fail(vault::VAULT_ACCESS_FAILED); }

bool is_users_key_file(struct stat const& status) {
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
           status.st_size == static_cast<off_t>(SECRET_KEY_BYTES);
}

bool read_exactly(int fd, std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}


// A new, flushed file holding the key, under a unique name beside the key file.
Result<fs::path> write_temporary_key(fs::path const& key_file, SecretKey const& key) {
    std::string name = (key_file.parent_path() / (key_file.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid())
        return refused();
    fs::path temporary(name);
    bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), key.bytes()) == 0 && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written) {
        ::unlink(temporary.c_str());
        return refused();
    }
    return temporary;
}

// Gives the temporary file the key file's name unless a key file already exists. A lost race
// is success: the other instance's key is the one to use.
Result<void> publish_without_replacing(fs::path const& temporary, fs::path const& key_file) {
    int linked = ::link(temporary.c_str(), key_file.c_str());
    int error = errno;
    if (linked != 0 && error != EEXIST) {
        // Some file systems have no hard links; the rename that refuses to replace does the same.
        linked = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, key_file.c_str(), RENAME_NOREPLACE);
        error = errno;
    }
    ::unlink(temporary.c_str());
    if (linked != 0 && error != EEXIST)
        return refused();
    return {};
}

} // namespace

Result<std::optional<SecretKey>> KeyFileStore::load() {
    UniqueFd fd(::open(m_key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::optional<SecretKey>();
        return refused();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !is_users_key_file(status))
        return refused();
    // The user's own key file, readable by others (copied in, or made under a loose umask by
    // another tool): made private before the key is used, never used as it is.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0)
        return refused();
    std::array<std::uint8_t, SECRET_KEY_BYTES> bytes{};
    bool complete = read_exactly(fd.get(), bytes);
    auto key = SecretKey::from_bytes(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    if (!complete)
        return refused();
    return std::optional<SecretKey>(std::move(key));
}

Result<SecretKey> KeyFileStore::load_or_create() {
    if (auto existing = TRY(load()))
        return std::move(*existing);
    TRY(create());
    auto created = TRY(load());
    if (!created)
        return refused();
    return std::move(*created);
}

Result<void> KeyFileStore::create() {
    fs::path directory = m_key_file.parent_path();
    std::error_code error;
    fs::create_directories(directory, error);
    if (error)
        return refused();
    auto temporary = TRY(write_temporary_key(m_key_file, SecretKey::random()));
    TRY(publish_without_replacing(temporary, m_key_file));
    if (flush_folder(directory) != 0)
        return refused();
    return {};
}

} // namespace vrel::secret
