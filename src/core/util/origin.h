#pragma once
// The local origin: where this program serves its embedded pages from. Reading a page's origin
// is the URL reader's work (core/util/url_reader.h); these are the names that the rules, the
// security policy and the shell's custom scheme share.

#include <string_view>

namespace vrel {

// The word of the custom URI scheme that serves the embedded pages.
inline constexpr std::string_view LOCAL_SCHEME = "vrel";
// The form of the local origin that this program serves its pages from.
inline constexpr std::string_view LOCAL_ORIGIN = "vrel://localhost";

} // namespace vrel
