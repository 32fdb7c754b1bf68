#pragma once
// Where the session vault lives. A normal run keeps it in the application's local data
// directory, unchanged; a diagnostic run keeps it in the folder "session" of its diagnostic
// directory and so never sees the user's real vault. Nothing here creates a directory.

#include "core/util/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vrel::vault {

inline constexpr char DIAGNOSTIC_SESSION_FOLDER[] = "session";

// The diagnostic directory joined with "session" when there is one; otherwise the local data
// directory. A local data directory that could not be resolved gives VAULT_UNAVAILABLE (its
// cause is dropped).
Result<std::filesystem::path> session_vault_dir(std::optional<std::filesystem::path> const& diagnostic_dir,
                                                Result<std::filesystem::path> const& local_data_dir);

// The application's local data directory by the XDG rules: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share; joined with the application identifier. Fails with
// VAULT_UNAVAILABLE when neither gives an absolute path.
Result<std::filesystem::path> xdg_local_data_dir(std::string_view identifier);

} // namespace vrel::vault
