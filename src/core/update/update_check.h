#pragma once
// The update flow's entry points: one flow at a time, started by the update command, the menu's
// "update" and, once per process, the silent check after the first page reported ready.

namespace vrel {

class App;

enum class UpdateMode { Visible, Silent };

// Any thread; never waits. Claims the `updating` flag of DesktopState and runs the flow as a
// task; when a flow already runs, a visible check says so in a dialog and a silent one does
// nothing.
void start_update_check(App&, UpdateMode);

// Any thread; never waits. Starts a silent check 5 seconds from now, on a runtime timer.
void schedule_delayed_update_check(App&);

} // namespace vrel
