#pragma once
// Where the session vault lives. A normal run keeps it in the application's local data
// directory, unchanged; a diagnostic run keeps it in the folder "session" of its diagnostic
// directory and so never sees the user's real vault. Nothing here creates a directory.

#include "core/util/result.h"

#include <filesystem>
#include <optional>

namespace vrel::vault {

inline constexpr char DIAGNOSTIC_SESSION_FOLDER[] = "session";

// The diagnostic directory joined with "session" when there is one; otherwise the local data
// directory. A local data directory that could not be resolved gives VAULT_UNAVAILABLE (its
// cause is dropped).
Result<std::filesystem::path> session_vault_dir(std::optional<std::filesystem::path> const& diagnostic_dir,
                                                Result<std::filesystem::path> const& local_data_dir);

} // namespace vrel::vault
