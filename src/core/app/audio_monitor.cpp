#include "core/app/audio_monitor.h"

namespace vrel {

// FIXME: the monitor arrives with the audio commands; until then a tab has none.
Result<void> start_audio_monitor(App&, std::string const&) { return {}; }
void audio_navigation_started(App&, std::string_view, std::uint64_t) {}
void audio_navigation_completed(App&, std::string_view, std::uint64_t) {}
void audio_process_failed(App&, std::string_view) {}

} // namespace vrel
