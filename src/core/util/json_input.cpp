#include "core/util/json_input.h"

namespace vrel {

namespace {

// Whether the byte at `offset` lies inside a string, reading `text` as JSON up to there. Only
// quotes and backslash escapes matter; a text that is not JSON before `offset` gets the reader's
// error for that earlier fault whatever this says.
bool inside_string(std::string_view text, std::size_t offset) {
    bool in_string = false;
    for (std::size_t i = 0; i < offset; ++i) {
        if (!in_string) {
            in_string = text[i] == '"';
        } else if (text[i] == '\\') {
            ++i; // the escaped byte, which may be `offset` itself
            if (i == offset)
                return true;
        } else if (text[i] == '"') {
            in_string = false;
        }
    }
    return in_string;
}

} // namespace

std::string_view whole_json_input(std::string_view text, std::string& storage) {
    auto nul = text.find('\0');
    if (nul == std::string_view::npos || inside_string(text, nul))
        return text;
    storage.assign(text);
    storage[nul] = '\x01'; // a control character: never part of JSON outside a string
    return storage;
}

} // namespace vrel
