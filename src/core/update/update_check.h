#pragma once
// The update flow's entry points: one flow at a time, started by the update command, the menu's
// "update" and, once per process, the silent check 5 seconds after the first page reported ready.
//
// The flow runs whole on the runtime's blocking pool: it waits for the network and for the user's
// answer to its question, which no worker and never the main thread may do. It builds an updater
// (see updater.h), checks, asks, shows progress in the main window's title, downloads, verifies,
// installs and ends the process with code 0, or reports its one outcome: a dialog through
// show_message, or, in a silent flow, one line on standard error. When the new program file is in
// place but cannot be started, the process runs on with its window, only a line on standard error
// says so, and `updating` stays set: no second flow of this process installs again.

#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;
struct NoArguments;

enum class UpdateMode { Visible, Silent };

inline constexpr int DELAYED_UPDATE_CHECK_SECONDS = 5;

// Any thread; never waits. Claims the `updating` flag of DesktopState and runs the flow on the
// blocking pool; when a flow already runs, a visible check says so in a dialog and a silent one
// does nothing.
void start_update_check(App&, UpdateMode);

// Any thread; never waits. Starts a silent check 5 seconds from now, on a runtime timer. Once per
// process: only `desktop_ready`'s exchange of `update_check_scheduled` that found it false calls it.
void schedule_delayed_update_check(App&);

// The body of the command `check_desktop_update` (its caller checked already): starts a visible
// check and answers null at once.
Result<std::string> check_desktop_update(App&, ViewId caller, NoArguments);

} // namespace vrel
