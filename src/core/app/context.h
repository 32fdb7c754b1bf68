#pragma once
// The generated configuration: everything fixed when the program is built, gathered once per
// desktop run by build_context on the configuration thread and then moved to the main thread,
// which owns it from then on. Nothing of it is read from a file. The parts that run read it from
// here: the page server its page table and policy, the updater its settings and the running
// version, the shell the identifier and the default icon.

#include "core/config/default_icon.h"
#include "core/config/identity.h"
#include "core/config/pages.h"
#include "core/config/updater_settings.h"

#include <span>
#include <string>
#include <string_view>

namespace vrel {

// Who the application is, as what runs reads it: the identifier names the application's folders,
// and the updater compares offered versions with the running one.
struct Identity {
    std::string_view identifier = IDENTIFIER;
    SemanticVersion semantic_version = SEMANTIC_VERSION;
};

struct Configuration {
    Identity identity;
    std::string security_policy;            // the policy text, without script hashes
    UpdaterSettings updater;                // what the updater runs with
    PageTable pages;
    std::span<PngBytes const> default_icon; // PNGs, smallest first; may be empty
};

// What the program's platform layers build into it beside the constants here, which core cannot
// name: the packed pages (src/platform/pages) and the update key (src/platform/update). Main
// gathers them; a test build may carry another key.
struct BuiltInParts {
    PageTable pages;
    std::string_view update_key; // base64 of the minisign public-key file
};

// Builds the configuration from the constants and `parts`. A constant that fails to parse is a
// broken invariant (fatal).
Configuration build_context(BuiltInParts const& parts);

} // namespace vrel
