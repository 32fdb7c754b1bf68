#pragma once
// The generated configuration: everything fixed when the program is built, gathered once per
// desktop run (build_context, core/app/context.h) on the configuration thread and then moved to
// the main thread, which owns it from then on. Nothing of it is read from a file. The parts that
// run read it from here: the page server its page table and policy, the updater its settings and
// the running version, the shell the identifier and the default icon.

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

} // namespace vrel
