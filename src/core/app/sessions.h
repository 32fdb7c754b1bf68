#pragma once
// The session vault's managed state: per caller label, the document that caller last read or
// wrote (none: there was no vault file at that read).

#include "core/app/guarded.h"
#include "core/vault/vault_placement.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace vrel {

using LastSeenDocuments = std::unordered_map<std::string, std::optional<std::string>>;

struct Sessions {
    // Held for the file and data-protection work of one vault operation; taken before VAULT_LOCK.
    Guarded<LastSeenDocuments> last_seen{LockRank::Sessions};
    // Where the vault lives and what seals it: installed once by the shell at start-up, before
    // the first command. While there is none, the session commands answer "Cofre indisponível".
    std::atomic<std::shared_ptr<vault::VaultPlacement const>> placement;
};

} // namespace vrel
