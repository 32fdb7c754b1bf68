#pragma once
// The update manifest at the update endpoint: one JSON object with exactly these members, each a
// string: "version" (semantic version), "url" (an https address of the package), "signature"
// (base64 of the whole minisign signature file of the package) and, optionally, "notes". Anything
// else (another member, another type, a duplicate, trailing text) is not a manifest.
// Pure functions; any thread.

#include "core/config/identity.h"
#include "core/util/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vrel {

struct UpdateManifest {
    std::string version_text;
    SemanticVersion version;
    std::string url;
    std::string signature_base64;
    std::optional<std::string> notes;
};

// Fails with a short English text naming what is wrong (the flow reports its own fixed text).
Result<UpdateManifest> read_update_manifest(std::string_view json_text);

// The manifest offers an update only when its version is greater than `running`: an equal or
// lower version is no update (downgrades are never offered).
bool offers_update(UpdateManifest const& manifest, SemanticVersion const& running);

} // namespace vrel
