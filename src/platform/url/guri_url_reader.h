#pragma once
// Core's URL reader (core/util/url_reader.h) on this platform: the origin rules of url_origin.h and
// the URL parts of url.h, all parsed with GLib's GUri. The shell builds one and hands it to the
// App; the tests build their own.

#include "core/util/url_reader.h"

namespace vrel::platform {

// Stateless: any number may exist, and each is safe to use from any thread at once.
class GUriUrlReader final : public UrlReader {
public:
    std::string serialize_origin(std::string_view url) const override;
    bool is_local_origin(std::string_view url) const override;
    std::optional<std::string> normalize_absolute_url(std::string_view text) const override;
    bool is_absolute_url(std::string_view text) const override;
    std::string scheme(std::string_view url) const override;
    std::optional<std::string> query(std::string_view url) const override;
    std::optional<std::string> path(std::string_view url) const override;
};

} // namespace vrel::platform
