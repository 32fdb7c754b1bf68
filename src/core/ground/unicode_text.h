#pragma once
// Limits on texts counted as Unicode scalar values (what a person sees as characters), not bytes:
// tab titles and the workspace's warnings. The texts are UTF-8, as the JSON reader and the web
// engine hand them over; a character is never split.
//
// Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace vrel {

// The number of characters of `text`.
std::size_t count_characters(std::string_view text);

// The first `limit` characters of `text` (all of it when it is shorter).
std::string first_characters(std::string_view text, std::size_t limit);

} // namespace vrel
