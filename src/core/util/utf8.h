#pragma once
// The one UTF-8 check of the program: the helper's lines, its answers and the vault's texts; and
// the length a page's text had in UTF-16, for the command channel.
// Hand-written because the core links no text library; pure, safe on any thread.

#include <cstddef>
#include <string_view>

namespace vrel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool is_valid_utf8(std::string_view text);

// The number of UTF-16 code units that write the same text as `text`, valid UTF-8: one per
// character, two for a character beyond U+FFFF. (Invalid input gives a number, but no meaning.)
std::size_t utf16_length(std::string_view text);

} // namespace vrel
