#include "core/vault/session_vault_dir.h"

#include "core/vault/vault_texts.h"

#include <cstdlib>

namespace vrel::vault {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_from_environment(char const* name) {
    char const* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

} // namespace

Result<fs::path> session_vault_dir(std::optional<fs::path> const& diagnostic_dir, Result<fs::path> const& local_data_dir) {
    if (diagnostic_dir)
        return *diagnostic_dir / DIAGNOSTIC_SESSION_FOLDER;
    if (!local_data_dir)
        return fail(VAULT_UNAVAILABLE);
    return *local_data_dir;
}

Result<fs::path> xdg_local_data_dir(std::string_view identifier) {
    if (auto data_home = absolute_from_environment("XDG_DATA_HOME"))
        return *data_home / identifier;
    if (auto home = absolute_from_environment("HOME"))
        return *home / ".local" / "share" / identifier;
    return fail(VAULT_UNAVAILABLE);
}

} // namespace vrel::vault
