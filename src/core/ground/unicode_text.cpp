#include "core/ground/unicode_text.h"

namespace vrel {

namespace {

// Every character of a UTF-8 text starts with exactly one byte that is not 10xxxxxx.
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

} // namespace

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text)
        count += starts_character(byte) ? 1 : 0;
    return count;
}

std::string first_characters(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!starts_character(text[at]))
            continue;
        if (seen == limit)
            return std::string(text.substr(0, at));
        ++seen;
    }
    return std::string(text);
}

} // namespace vrel
