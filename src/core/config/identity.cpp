#include "core/config/identity.h"

#include "core/util/origin.h"

namespace vrel {

// serialize_origin lives in src/platform/url (GUri); this one only compares.
bool is_quivra_origin(std::string_view url) { return serialize_origin(url) == QUIVRA_ORIGIN; }

} // namespace vrel
