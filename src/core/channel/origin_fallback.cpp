// FIXME: temporary stand-in for core/util/origin.h until it is on main; compiles to nothing then.
#include "core/channel/origin_rules.h"

#ifdef VREL_ORIGIN_FALLBACK
#include <algorithm>
#include <cctype>

namespace vrel {

namespace {

// Casting each byte to unsigned char keeps std::tolower's argument in range for bytes above 127.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Any other scheme gets an empty port, which serialize_origin turns into "null".
std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    return {};
}

struct Parts {
    std::string scheme;
    std::string host;
    std::string port;
};

bool split(std::string_view url, Parts& parts) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    parts.scheme = lower(url.substr(0, colon));
    auto rest = url.substr(colon + 1);
    if (!rest.starts_with("//"))
        return parts.scheme == "blob";
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    auto port_colon = authority.rfind(':');
    if (port_colon != std::string_view::npos) {
        parts.port = std::string(authority.substr(port_colon + 1));
        authority = authority.substr(0, port_colon);
    }
    parts.host = lower(authority);
    return true;
}

} // namespace

std::string serialize_origin(std::string_view url) {
    Parts parts;
    if (!split(url, parts))
        return "null";
    if (parts.scheme == "blob")
        return serialize_origin(url.substr(5));
    auto standard_port = default_port(parts.scheme);
    if (standard_port.empty() || parts.host.empty())
        return "null";
    std::string origin = parts.scheme + "://" + parts.host;
    if (!parts.port.empty() && parts.port != standard_port)
        origin += ":" + parts.port;
    return origin;
}

// Local means "vrel" with host "localhost", or http or https with host "vrel.localhost" on any
// port.
bool is_local_origin(std::string_view url) {
    Parts parts;
    if (!split(url, parts))
        return false;
    if (parts.scheme == "vrel")
        return parts.host == "localhost";
    return (parts.scheme == "http" || parts.scheme == "https") && parts.host == "vrel.localhost";
}

// Since default ports are dropped and hosts lowercased, a URL with an uppercase host or an
// explicit ":443" still matches.
bool is_quivra_origin(std::string_view url) { return serialize_origin(url) == QUIVRA_ORIGIN; }

} // namespace vrel
#endif
