#pragma once
// Who the application is: fixed when the program is built, never read from a file.

#include "core/config/build_settings.h"

#include <string_view>

namespace vrel {

class UrlReader;

inline constexpr std::string_view PRODUCT_NAME = "Vrel Quivra";
inline constexpr std::string_view VERSION = build_settings::VERSION;
// The maker's domain in reverse label order followed by ".quivra.windows"; it also names the
// application's own folders in the user's profile.
inline constexpr std::string_view IDENTIFIER = "br.com.vrel.quivra.windows";
inline constexpr std::string_view DESCRIPTION = "Vrel Quivra para Windows";
inline constexpr std::string_view PACKAGE_NAME = "vrel-quivra";
inline constexpr std::string_view AUTHORS = "";

// The web system's origin: "https://" and its host, no port, no trailing slash.
inline constexpr std::string_view QUIVRA_ORIGIN = build_settings::QUIVRA_ORIGIN;
// The web system's host: its origin without the scheme.
inline constexpr std::string_view QUIVRA_HOST = QUIVRA_ORIGIN.substr(std::string_view("https://").size());
inline constexpr std::string_view UPDATE_HOST = build_settings::UPDATE_HOST;
inline constexpr std::string_view UPDATE_PATH = "/downloads/windows/stable.json";
// The update manifest's address: fixed, without placeholders, on the maker's web host.
inline constexpr std::string_view UPDATE_ENDPOINT = build_settings::UPDATE_ENDPOINT;
// The update key is src/platform/update/update_key.h: one file of its own, which a test build
// re-links; main hands it to build_context.
static_assert(UPDATE_ENDPOINT.starts_with("https://") && UPDATE_ENDPOINT.ends_with(UPDATE_PATH));
static_assert(QUIVRA_ORIGIN.starts_with("https://") && !QUIVRA_ORIGIN.ends_with("/"));

// True when the origin `urls` serialises for `url` is exactly the web system's origin.
bool is_quivra_origin(UrlReader const& urls, std::string_view url);

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    bool operator==(SemanticVersion const&) const = default;
};

namespace detail {
// Reads "major.minor.patch" (decimal, no sign, no pre-release); a malformed text cannot compile.
consteval SemanticVersion parse_semantic_version(std::string_view text) {
    unsigned parts[3] = {0, 0, 0};
    unsigned index = 0;
    bool digit_seen = false;
    for (char c : text) {
        if (c == '.') {
            if (!digit_seen || index == 2)
                throw "malformed version";
            ++index;
            digit_seen = false;
        } else if (c >= '0' && c <= '9') {
            parts[index] = parts[index] * 10 + static_cast<unsigned>(c - '0');
            digit_seen = true;
        } else {
            throw "malformed version";
        }
    }
    if (index != 2 || !digit_seen)
        throw "malformed version";
    return {parts[0], parts[1], parts[2]};
}
} // namespace detail

inline constexpr SemanticVersion SEMANTIC_VERSION = detail::parse_semantic_version(VERSION);

} // namespace vrel
