#pragma once
// The content security policy of the embedded pages. The web system's pages come from their own
// origin and carry whatever policy the web system sends; this one applies only to the page table.

#include "core/util/origin.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace vrel {

inline constexpr std::string_view SCRIPT_SRC_DIRECTIVE = "script-src 'self'";

// The directives in order; joined with "; ", without a trailing separator.
inline constexpr std::array<std::string_view, 8> SECURITY_POLICY_DIRECTIVES = {
    "default-src 'self'",
    SCRIPT_SRC_DIRECTIVE,
    "style-src 'self'",
    // The text the pages' policy is known by (docs/wire-contract.md), kept as it is written.
    // Nothing here serves "ipc:", and the pages' command calls are no connections: they travel
    // over the web view's script message channel, which no directive governs. So this lets the
    // pages connect to their own local origin and nowhere else.
    "connect-src ipc: vrel://localhost",
    "img-src 'self' data:",
    "frame-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
};

// `policy` (directives joined with "; ") with `sources` (hash source expressions such as
// "'sha256-...'") appended, each after one space, to the sources of its "script-src" directive: the
// header an HTML page is served with. (Inline: the page server, outside core, uses it too.)
inline std::string with_script_sources(std::string_view policy, std::span<std::string_view const> sources) {
    constexpr std::string_view SEPARATOR = "; ";
    std::string text;
    while (!policy.empty()) {
        auto const end = policy.find(SEPARATOR);
        std::string_view const directive = policy.substr(0, end);
        policy.remove_prefix(end == std::string_view::npos ? policy.size() : end + SEPARATOR.size());
        if (!text.empty())
            text += SEPARATOR;
        text += directive;
        if (directive != "script-src" && !directive.starts_with("script-src "))
            continue;
        for (std::string_view source : sources) {
            text += ' ';
            text += source;
        }
    }
    return text;
}

// The built-in directives in order, joined with "; ", without a trailing separator.
inline std::string security_policy() {
    std::string text;
    for (std::string_view directive : SECURITY_POLICY_DIRECTIVES) {
        if (!text.empty())
            text += "; ";
        text += directive;
    }
    return text;
}

static_assert(SECURITY_POLICY_DIRECTIVES[3].ends_with(LOCAL_ORIGIN), "connect-src names the local origin");

} // namespace vrel
