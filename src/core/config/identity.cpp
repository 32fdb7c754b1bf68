#include "core/config/identity.h"

#include "core/util/url_reader.h"

namespace vrel {

// The reader parses; this one only compares.
bool is_quivra_origin(UrlReader const& urls, std::string_view url) {
    return urls.serialize_origin(url) == QUIVRA_ORIGIN;
}

} // namespace vrel
