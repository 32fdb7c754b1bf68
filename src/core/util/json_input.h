#pragma once
// Handing a text to nlohmann's JSON reader so that it reads every byte of it.
//
// The reader takes a NUL byte outside a string for the end of its input (it was written to
// read C strings too), so `{"a":1}\0junk` would be read as `{"a":1}` and the tail ignored.
// A NUL byte inside a string is already refused, with the reader's own message.
//
// Pure; safe on any thread.

#include <string>
#include <string_view>

namespace vrel {

// The text to give the reader in place of `text`: `text` itself, or, when its first NUL byte
// lies outside a string, a copy in `storage` where that byte is one the reader refuses as it
// refuses any stray control character ("invalid literal"), at the same position.
std::string_view whole_json_input(std::string_view text, std::string& storage);

} // namespace vrel
