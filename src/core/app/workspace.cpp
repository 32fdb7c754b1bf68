#include "core/app/workspace.h"

#include "core/app/states.h"

namespace vrel {

std::optional<std::string> workspace_owner(App& app) { return *workspace_state(app).owner_label.lock(); }

} // namespace vrel
