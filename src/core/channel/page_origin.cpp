/*
 * Sorts a page URL into Local, WebSystem or Other, testing the local origin first, so a URL
 * matching both counts as Local.
 */
#include "core/channel/page_origin.h"

#include "core/config/identity.h"
#include "core/util/url_reader.h"

namespace vrel {

PageOrigin page_origin(UrlReader const& urls, std::string_view url) {
    if (urls.is_local_origin(url))
        return PageOrigin::Local;
    if (is_quivra_origin(urls, url))
        return PageOrigin::WebSystem;
    return PageOrigin::Other;
}

} // namespace vrel
