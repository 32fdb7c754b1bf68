#pragma once
// The audio helper process: mutes and restores the other applications' audio for the desktop
// that started it, under the control lock, with a durable restore journal.

#include "core/util/result.h"

#include <cstdint>
#include <string>

namespace vrel {

// Runs the helper's main loop until its standard input ends; an error text otherwise.
Result<void> run_audio_helper(std::uint32_t parent_pid, std::string const& journal_directory);

} // namespace vrel
