#pragma once
// What the session commands need from the platform: the application's local data directory (the
// vault's home outside diagnostic runs, and the key file's home) and the data protection that
// seals the vault file. The shell installs one at start-up (platform/secret/session_protection.h).

#include "core/util/result.h"
#include "core/vault/data_protector.h"

#include <filesystem>
#include <memory>

namespace vrel::vault {

struct VaultPlacement {
    Result<std::filesystem::path> local_data_dir;
    std::shared_ptr<DataProtector> protector;
};

} // namespace vrel::vault
