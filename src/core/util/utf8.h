#pragma once
// The one UTF-8 check of the program: the helper's lines, its answers and the vault's texts.
// Hand-written because the core links no text library; pure, safe on any thread.

#include <string_view>

namespace vrel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool is_valid_utf8(std::string_view text);

} // namespace vrel
