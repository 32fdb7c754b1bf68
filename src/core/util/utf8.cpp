#include "core/util/utf8.h"

#include <cstdint>

namespace vrel {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence that starts with `lead`, or 0 when no sequence starts so.
int sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The first continuation byte's range narrows after some leads: that rules out overlong
// forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
bool second_byte_allowed(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
    }
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto lead = static_cast<unsigned char>(text[at]);
        int length = sequence_length(lead);
        if (length == 0 || text.size() - at < static_cast<std::size_t>(length))
            return false;
        if (length > 1 && !second_byte_allowed(lead, static_cast<unsigned char>(text[at + 1])))
            return false;
        for (int next = 2; next < length; ++next) {
            if (!is_continuation(static_cast<unsigned char>(text[at + next])))
                return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        // Every character has one lead byte; a four-byte sequence needs a surrogate pair.
        if (!is_continuation(byte))
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace vrel
