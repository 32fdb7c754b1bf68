#pragma once
// The session vault's managed state: per calling web view, the document that caller last read or
// wrote (none: there was no vault file at that read).

#include "core/ground/guarded.h"
#include "core/ground/view_id.h"
#include "core/vault/vault_placement.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace vrel {

// What one caller last saw of the vault: the document text it last read (none: there was no vault
// file then) or last stored.
using SeenDocument = std::optional<std::string>;
// Per web view: its entry, or none before its first read (and after a clear).
using LastSeenDocuments = PerView<std::optional<SeenDocument>>;

struct Sessions {
    // Held for the file and data-protection work of one vault operation; taken before VAULT_LOCK.
    // Kept apart from the other per-view records for that lock: it is held across file and
    // data-protection work, which no lock that the main thread takes may be.
    Guarded<LastSeenDocuments> last_seen{LockRank::Sessions};
    // Where the vault lives and what seals it: installed once by the shell at start-up, before
    // the first command. While there is none, the session commands answer "Cofre indisponível".
    std::atomic<std::shared_ptr<vault::VaultPlacement const>> placement;
};

} // namespace vrel
