#pragma once
// The generated configuration's assembly: build_context gathers the constants of core/config and
// what the platform layers built into the program into one Configuration
// (core/config/configuration.h).

#include "core/config/configuration.h"
#include "core/config/pages.h"

#include <string_view>

namespace vrel {

// What the program's platform layers build into it beside the constants here, which core cannot
// name: the packed pages (src/platform/pages) and the update key (src/platform/update). Main
// gathers them; a test build may carry another key.
struct BuiltInParts {
    PageTable pages;
    std::string_view update_key; // base64 of the minisign public-key file
};

// Builds the configuration from the constants and `parts`; nothing in it can fail. That the web
// system's origin reads back as itself, which the remote grants need, is a test of the build's
// setting, not a check at each start.
Configuration build_context(BuiltInParts const& parts);

} // namespace vrel
