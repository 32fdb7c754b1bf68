/*
 * Chooses the vault directory: a diagnostic directory always wins, even when the local data
 * directory failed to resolve.
 */
#include "core/vault/session_vault_dir.h"

#include "core/vault/vault_texts.h"

namespace vrel::vault {

namespace fs = std::filesystem;

Result<fs::path> session_vault_dir(std::optional<fs::path> const& diagnostic_dir, Result<fs::path> const& local_data_dir) {
    if (diagnostic_dir)
        return *diagnostic_dir / DIAGNOSTIC_SESSION_FOLDER;
    if (!local_data_dir)
        return fail(VAULT_UNAVAILABLE);
    return *local_data_dir;
}

} // namespace vrel::vault
