/*
 * Implements UrlReader by passing each call unchanged to the free functions of url.h and
 * url_origin.h; no state is kept between calls.
 */
#include "platform/url/guri_url_reader.h"

#include "platform/url/url.h"
#include "platform/url/url_origin.h"

namespace vrel::platform {

// The vrel:: prefix is needed here: unqualified, the name would find this member itself and
// recurse.
std::string GUriUrlReader::serialize_origin(std::string_view url) const { return vrel::serialize_origin(url); }

bool GUriUrlReader::is_local_origin(std::string_view url) const { return vrel::is_local_origin(url); }

std::optional<std::string> GUriUrlReader::normalize_absolute_url(std::string_view text) const {
    return vrel::normalize_absolute_url(text);
}

bool GUriUrlReader::is_absolute_url(std::string_view text) const { return vrel::is_absolute_url(text); }

// The url_ prefix keeps these free names apart from the members, so they need no qualifier.
std::string GUriUrlReader::scheme(std::string_view url) const { return url_scheme(url); }

std::optional<std::string> GUriUrlReader::query(std::string_view url) const { return url_query(url); }

std::optional<std::string> GUriUrlReader::path(std::string_view url) const { return url_path(url); }

} // namespace vrel::platform
