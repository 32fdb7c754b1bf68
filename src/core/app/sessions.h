#pragma once
// The session vault's managed state: per caller label, the document that caller last read or
// wrote (none: there was no vault file at that read).

#include "core/app/guarded.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace vrel {

using LastSeenDocuments = std::unordered_map<std::string, std::optional<std::string>>;

struct Sessions {
    // Held for the file and data-protection work of one vault operation; taken before VAULT_LOCK.
    Guarded<LastSeenDocuments> last_seen;
};

} // namespace vrel
