#pragma once
// The tab web views' audio monitor: what the audio commands need to know of each tab's document
// and of the web engine's own processes, kept in the Audio state. The tab calls these; the window
// and view events reach them through AppEvents.

#include "core/util/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vrel {

class App;

// Worker, inside the tab's action: registers the monitor of the new tab web view `label` and has
// the main thread install it. Fails with the monitor's text.
Result<void> start_audio_monitor(App&, std::string const& label);

// Main thread: a top-frame navigation of `label` started (numbered `navigation_id`), that
// navigation completed, or one of the view's web engine processes ended.
void audio_navigation_started(App&, std::string_view label, std::uint64_t navigation_id);
void audio_navigation_completed(App&, std::string_view label, std::uint64_t navigation_id);
void audio_process_failed(App&, std::string_view label);

} // namespace vrel
