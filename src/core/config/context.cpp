#include "core/config/context.h"

namespace vrel {

Configuration build_context() { return {}; }

} // namespace vrel
