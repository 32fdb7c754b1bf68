#pragma once
// The generated configuration: everything fixed when the program is built, gathered once per
// desktop run by build_context() on the configuration thread and then moved to the main thread,
// which owns it from then on. Nothing of it is read from a file. The parts that run read it from
// here: the page server its page table and policy, the updater its settings and the version.

#include "core/config/default_icon.h"
#include "core/config/identity.h"
#include "core/config/pages.h"
#include "core/config/permissions.h"
#include "core/config/updater_settings.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

namespace vrel {

struct Identity {
    std::string_view product_name = PRODUCT_NAME;
    std::string_view version = VERSION;
    SemanticVersion semantic_version = SEMANTIC_VERSION;
    std::string_view identifier = IDENTIFIER;
    std::string_view description = DESCRIPTION;
    std::string_view package_name = PACKAGE_NAME;
    std::string_view authors = AUTHORS;
};

struct Configuration {
    Identity identity;
    std::string_view quivra_origin = QUIVRA_ORIGIN;
    std::string_view local_origin;
    std::string security_policy;            // the policy text, without script hashes
    UpdaterSettings updater;                // what the updater runs with
    nlohmann::ordered_json plugin_settings; // {"updater": {...}}, made from `updater`
    PageTable pages;
    std::span<PngBytes const> default_icon; // PNGs, smallest first; may be empty
    std::span<ResolvedGrant const> permissions;
};

// Builds the configuration. A constant that fails to parse is a broken invariant (fatal).
Configuration build_context();

} // namespace vrel
