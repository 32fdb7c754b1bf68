/*
 * Builds a session identity from two JSON-encoded strings in brackets: "a" and "7" give ["a","7"].
 */
#include "core/audio/session_identity.h"

#include "core/util/json_string.h"

namespace vrel::audio {

std::string make_session_identity(std::string_view first, std::string_view second) {
    std::string identity = "[";
    identity += json_string(first);
    identity += ',';
    identity += json_string(second);
    identity += ']';
    return identity;
}

} // namespace vrel::audio
