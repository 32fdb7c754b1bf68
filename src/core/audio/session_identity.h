#pragma once
// The text by which the helper knows a session, in memory and in the restore journal: the
// compact JSON array of two strings, e.g. ["3f2a…","42"] for a server instance and a stream
// index. Compared as exact text everywhere.

#include <string>
#include <string_view>

namespace vrel::audio {

// "[" + first as a JSON string + "," + second as a JSON string + "]", no spaces.
std::string make_session_identity(std::string_view first, std::string_view second);

} // namespace vrel::audio
