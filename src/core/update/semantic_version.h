#pragma once
// Versions of the program as the update manifest names them: "major.minor.patch", three decimal
// numbers without sign or leading zeros, ordered number by number. Pre-release and build suffixes
// are refused: the program is never published with one, and refusing keeps the order total.
// Pure functions; any thread.

#include "core/config/identity.h"
#include "core/util/result.h"

#include <compare>
#include <string_view>

namespace vrel {

// Fails with a short English text naming what is wrong (it never reaches the user).
Result<SemanticVersion> read_semantic_version(std::string_view text);

std::strong_ordering compare_versions(SemanticVersion const& a, SemanticVersion const& b);

} // namespace vrel
