#include "core/audio/helper_loop.h"

namespace vrel::audio {

// FIXME: the loop lands next; the interfaces come first.
Result<void> run_helper_loop(HelperPlatform&, std::uint32_t, std::string const&, HelperStreams) {
    return fail("Processo de áudio indisponível");
}

} // namespace vrel::audio
