#pragma once
// The folder of a diagnostic run: "vrel-quivra-diagnostic-<pid>" in the user's temporary folder.
// Its name is predictable and the temporary folder may be shared with other users, so it is made
// ours before anything is put in it: created with mode 0700, or, when it already exists, accepted
// only when it is a real directory (not a symbolic link) owned by this user.

#include "core/util/result.h"

#include <cstdint>
#include <filesystem>

namespace vrel {

std::filesystem::path diagnostic_directory_path(std::filesystem::path const& temporary_dir, std::uint64_t process_id);

// Creates the folder (mode 0700) or accepts an existing one of ours; anything else fails.
Result<void> claim_private_directory(std::filesystem::path const& path);

} // namespace vrel
