#include "core/audio/session_identity.h"

namespace vrel::audio {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += HEX[byte >> 4];
                out += HEX[byte & 0x0f];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string make_session_identity(std::string_view first, std::string_view second) {
    std::string identity = "[";
    append_json_string(identity, first);
    identity += ',';
    append_json_string(identity, second);
    identity += ']';
    return identity;
}

} // namespace vrel::audio
