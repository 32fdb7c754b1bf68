// Origins under the WHATWG URL rules, with GLib's GUri as the parser of record. We split the
// scheme and authority ourselves as a browser would and let GUri parse the same scheme and
// authority; a URL on which the two do not agree, or that a browser would first have to repair
// (whitespace, controls, backslashes in the authority, missing or extra slashes after a special
// scheme, several "@", percent-escapes or IDNA in a host), is refused.

#include "platform/url/url_origin.h"

#include "core/util/origin.h"
#include "platform/glib/glib_handles.h"

#include <glib.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vrel {

namespace {

using glib::GErrorPtr;
using glib::GUriPtr;

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> default_port;
};

constexpr auto SPECIAL_SCHEMES = std::to_array<SpecialScheme>({
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
});

// The parts of a URL that decide its origin, as a browser reads them.
struct Authority {
    std::string scheme;             // lower case
    std::string host;               // special schemes: lower case, canonical IP forms
    std::optional<std::uint16_t> port;
};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return ascii_lower(c); });
    return out;
}

// Browsers strip leading and trailing spaces and controls and drop tabs and line breaks anywhere
// before they parse; GUri does not. Such input is refused instead of repaired.
bool has_whitespace_or_controls(std::string_view url) {
    return url.empty() || static_cast<unsigned char>(url.front()) <= 0x20 ||
           static_cast<unsigned char>(url.back()) <= 0x20 ||
           std::ranges::any_of(url, [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; });
}

// Printable ASCII only: the scheme and authority of a URL a browser takes as it is.
bool is_plain_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c > 0x20 && c < 0x7f; });
}

std::optional<std::string> parse_scheme(std::string_view url) {
    std::size_t const colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(url[0]))
        return std::nullopt;
    for (char c : url.substr(0, colon)) {
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return ascii_lower(url.substr(0, colon));
}

SpecialScheme const* find_special(std::string_view scheme) {
    auto found = std::ranges::find(SPECIAL_SCHEMES, scheme, &SpecialScheme::name);
    return found == SPECIAL_SCHEMES.end() ? nullptr : &*found;
}

// A port as a browser reads it: decimal digits (leading zeros allowed), at most 65535; -1 for an
// empty port, none when it is not a port.
std::optional<std::int32_t> parse_port(std::string_view text) {
    if (text.empty())
        return -1;
    std::int32_t value = 0;
    for (char c : text) {
        if (!is_ascii_digit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

// The value of one digit in `base`; nothing for a character that is not one.
std::optional<int> digit_value(char c, int base) {
    int digit = 16;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    if (digit >= base)
        return std::nullopt;
    return digit;
}

// Larger than any part of an IPv4 address: a part this large makes the host invalid.
constexpr std::uint64_t TOO_LARGE_FOR_AN_ADDRESS = std::uint64_t{1} << 40;

// One part of an IPv4 address in any of the number forms browsers accept (decimal, 0x hex,
// leading-zero octal). Any number of digits is a number (leading zeros included); a value too
// large for an address comes back as TOO_LARGE_FOR_AN_ADDRESS rather than as "not a number",
// because a host whose last label is a number is an address, valid or not.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        base = 8;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        auto const digit = digit_value(c, base);
        if (!digit)
            return std::nullopt;
        value = std::min(value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*digit),
                         TOO_LARGE_FOR_AN_ADDRESS);
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t const at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// True when the last label (ignoring one trailing dot) is a number, which makes the host an IPv4
// address for a browser.
bool ends_in_a_number(std::string_view host) {
    auto labels = split(host, '.');
    if (labels.back().empty()) {
        if (labels.size() == 1)
            return false;
        labels.pop_back();
    }
    std::string_view const last = labels.back();
    if (!last.empty() && std::ranges::all_of(last, is_ascii_digit))
        return true;
    return parse_ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
           (last[1] == 'x' || last[1] == 'X');
}

std::optional<std::string> parse_ipv4(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto const number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    std::uint64_t const limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty())
            text += '.';
        text += std::to_string((address >> shift) & 0xff);
    }
    return text;
}

// "[...]" in the browser's canonical form: lower-case hexadecimal pieces without leading zeros,
// the first longest run of two or more zero pieces written "::".
std::optional<std::string> parse_ipv6(std::string_view literal) {
    std::string const text(literal);
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1)
        return std::nullopt;
    std::array<unsigned, 8> pieces{};
    for (std::size_t i = 0; i < 8; ++i)
        pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    std::size_t best_start = 8, best_length = 0;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0)
            ++j;
        if (j - i > best_length && j - i >= 2) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        char buffer[8];
        auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, pieces[i], 16);
        out.append(buffer, end);
        if (i != 7)
            out += ':';
    }
    return out + "]";
}

bool is_forbidden_domain_character(char c) {
    static constexpr std::string_view FORBIDDEN = " #%/:<>?@[\\]^|";
    return c <= 0x20 || c >= 0x7f || FORBIDDEN.find(c) != std::string_view::npos;
}

// The host of a special URL as a browser serialises it, or none when it would fail or would need
// repairs we do not make (percent-escapes, IDNA).
std::optional<std::string> special_host(std::string_view raw) {
    if (raw.empty())
        return std::nullopt;
    if (raw.front() == '[') {
        if (raw.size() < 3 || raw.back() != ']')
            return std::nullopt;
        return parse_ipv6(raw.substr(1, raw.size() - 2));
    }
    std::string host = ascii_lower(raw);
    if (std::ranges::any_of(host, is_forbidden_domain_character))
        return std::nullopt;
    for (std::string_view label : split(host, '.')) {
        if (label.starts_with("xn--"))
            return std::nullopt; // a browser checks the punycode; we do not guess at it
    }
    if (ends_in_a_number(host))
        return parse_ipv4(host);
    return host;
}

// The host of a URL with a non-special scheme: kept as written (browsers do not lower its case).
std::optional<std::string> opaque_host(std::string_view raw) {
    if (raw.empty())
        return std::string();
    if (raw.front() == '[') {
        if (raw.size() < 3 || raw.back() != ']')
            return std::nullopt;
        return parse_ipv6(raw.substr(1, raw.size() - 2));
    }
    static constexpr std::string_view FORBIDDEN = " #/:<>?@[\\]^|%";
    if (std::ranges::any_of(raw, [](char c) { return FORBIDDEN.find(c) != std::string_view::npos; }))
        return std::nullopt;
    return std::string(raw);
}

// GUri's reading of the same URL: host (brackets dropped by GUri) and port.
struct GUriView {
    std::string host;
    int port = -1;
};

std::optional<GUriView> parse_with_guri(std::string const& url) {
    GError* raw_error = nullptr;
    GUriPtr uri(g_uri_parse(url.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS),
                            &raw_error));
    GErrorPtr error(raw_error);
    if (!uri)
        return std::nullopt;
    char const* host = g_uri_get_host(uri.get());
    if (host == nullptr)
        return std::nullopt;
    return GUriView{host, g_uri_get_port(uri.get())};
}

// Scheme, host and port, as a browser reads them, when GUri reads them the same way.
std::optional<Authority> read_authority(std::string_view url) {
    if (has_whitespace_or_controls(url))
        return std::nullopt;
    auto scheme = parse_scheme(url);
    if (!scheme)
        return std::nullopt;
    SpecialScheme const* special = find_special(*scheme);
    std::string_view rest = url.substr(scheme->size() + 1);
    // A browser skips any run of slashes and backslashes after a special scheme; GUri does not.
    if (!rest.starts_with("//") || (rest.size() > 2 && (rest[2] == '/' || rest[2] == '\\')))
        return std::nullopt;
    rest.remove_prefix(2);
    std::size_t const end = rest.find_first_of(special ? "/?#\\" : "/?#");
    if (end != std::string_view::npos && rest[end] == '\\')
        return std::nullopt;
    std::string_view authority = rest.substr(0, end);
    if (!is_plain_ascii(authority))
        return std::nullopt;
    std::string_view const scheme_and_authority = url.substr(0, url.size() - rest.size() + authority.size());
    std::size_t const at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (authority.find('@') != at)
            return std::nullopt;
        authority.remove_prefix(at + 1);
    }
    // The port follows the last ":" that is not inside an IPv6 literal.
    std::size_t const bracket = authority.rfind(']');
    std::size_t const colon = authority.rfind(':');
    std::string_view host_text = authority;
    std::optional<std::uint16_t> port;
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        auto const parsed = parse_port(authority.substr(colon + 1));
        if (!parsed)
            return std::nullopt;
        if (*parsed >= 0)
            port = static_cast<std::uint16_t>(*parsed);
        host_text = authority.substr(0, colon);
    }

    // Only the scheme and authority decide the origin, so only they go to GUri: a path, query or
    // fragment that a browser would percent-encode on its own does not cause a refusal.
    auto guri = parse_with_guri(std::string(scheme_and_authority));
    if (!guri)
        return std::nullopt;
    std::string_view const bare = host_text.starts_with('[') && host_text.ends_with(']')
                                      ? host_text.substr(1, host_text.size() - 2)
                                      : host_text;
    if (guri->host != bare || guri->port != (port ? int{*port} : -1))
        return std::nullopt;

    auto host = special ? special_host(host_text) : opaque_host(host_text);
    if (!host)
        return std::nullopt;
    if (special && special->default_port && port == special->default_port)
        port.reset();
    return Authority{std::move(*scheme), std::move(*host), port};
}

std::optional<std::string> tuple_origin(std::string_view url, bool inside_blob) {
    auto const scheme = parse_scheme(url);
    if (!scheme)
        return std::nullopt;
    if (*scheme == "blob") {
        if (inside_blob)
            return std::nullopt;
        std::string_view const inner = url.substr(5);
        auto const inner_scheme = parse_scheme(inner);
        if (!inner_scheme || (*inner_scheme != "http" && *inner_scheme != "https"))
            return std::nullopt;
        return tuple_origin(inner, true);
    }
    SpecialScheme const* special = find_special(*scheme);
    if (special == nullptr || special->name == "file")
        return std::nullopt; // opaque origin
    auto authority = read_authority(url);
    if (!authority)
        return std::nullopt;
    std::string origin = authority->scheme + "://" + authority->host;
    if (authority->port)
        origin += ":" + std::to_string(*authority->port);
    return origin;
}

} // namespace

std::string serialize_origin(std::string_view url) { return tuple_origin(url, false).value_or("null"); }

bool is_local_origin(std::string_view url) {
    auto const authority = read_authority(url);
    return authority && authority->scheme == LOCAL_SCHEME && authority->host == "localhost";
}

} // namespace vrel
