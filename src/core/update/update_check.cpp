#include "core/update/update_check.h"

namespace vrel {

// FIXME: the update flow arrives with the updater.
void start_update_check(App&, UpdateMode) {}
void schedule_delayed_update_check(App&) {}

} // namespace vrel
