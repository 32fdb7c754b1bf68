#include "core/app/report_pending_audio_recovery.h"

namespace vrel {

void report_pending_audio_recovery(App&) {}

} // namespace vrel
