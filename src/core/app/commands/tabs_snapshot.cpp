/*
 * Takes a snapshot of the tabs and writes it as the JSON answer; a failed snapshot returns its
 * error.
 */
#include "core/app/commands/tabs_snapshot.h"

#include "core/app/tabs_json.h"

namespace vrel {

Result<std::string> tabs_snapshot(App& app, std::string_view, NoArguments) {
    auto snapshot = TRY(snapshot_tabs(app));
    std::string json;
    write_tabs_snapshot(snapshot, json);
    return json;
}

} // namespace vrel
