#pragma once

namespace vrel {

class App;

// Runs on its own short-lived thread started by setup: tells the user, through a message, when an
// earlier run left audio sessions to restore.
// FIXME: does nothing until the audio recovery check lands.
void report_pending_audio_recovery(App&);

} // namespace vrel
