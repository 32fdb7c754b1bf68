#pragma once

namespace vrel {

class App;

// Started once by setup, off the main thread (it may start the helper and wait for its answer):
// when an earlier run left audio sessions to restore and the helper could not put them all back,
// shows "Recuperação de áudio pendente: {t}" as an error message, every "AUDIO_RECOVERY_REQUIRED:"
// marker taken out of t. Silent when nothing is pending.
void report_pending_audio_recovery(App&);

} // namespace vrel
