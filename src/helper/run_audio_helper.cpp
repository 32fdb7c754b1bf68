#include "helper/run_audio_helper.h"

namespace vrel {

// FIXME: placeholder until the audio helper lands.
Result<void> run_audio_helper(std::uint32_t, std::string const&) { return fail("Processo de áudio indisponível"); }

} // namespace vrel
