#include "platform/secret/session_protection.h"

#include "core/ground/states.h"
#include "core/vault/sessions.h"
#include "core/vault/vault_placement.h"
#include "platform/secret/user_data_protector.h"

namespace vrel::secret {

void install_session_protection(App& app, Result<std::filesystem::path> local_data_dir) {
    // Without a data directory there is no key file either; the commands then answer
    // "Cofre indisponível" before they would ask the protector.
    auto key_directory = local_data_dir ? *local_data_dir : std::filesystem::path();
    auto placement = std::make_shared<vault::VaultPlacement>(
        vault::VaultPlacement{std::move(local_data_dir), std::make_shared<UserDataProtector>(std::move(key_directory))});
    sessions_state(app).placement.store(std::move(placement));
}

} // namespace vrel::secret
