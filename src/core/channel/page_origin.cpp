#include "core/channel/page_origin.h"

#include "core/config/identity.h"
#include "core/util/origin.h"

namespace vrel {

PageOrigin page_origin(std::string_view url) {
    if (is_local_origin(url))
        return PageOrigin::Local;
    if (is_quivra_origin(url))
        return PageOrigin::WebSystem;
    return PageOrigin::Other;
}

} // namespace vrel
