#include "core/util/origin.h"

#include "core/config/identity.h"

namespace vrel {

// serialize_origin and is_local_origin live in src/platform/url (GUri); this one only compares.
bool is_quivra_origin(std::string_view url) { return serialize_origin(url) == QUIVRA_ORIGIN; }

} // namespace vrel
