/*
 * The real clock's pause blocks the calling thread for the whole duration.
 */
#include "core/audio/clock.h"

#include <thread>

namespace vrel::audio {

void SystemClock::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

} // namespace vrel::audio
