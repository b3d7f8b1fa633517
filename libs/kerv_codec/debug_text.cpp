#include "kerv_codec/debug_text.hpp"

namespace kerv_codec {

std::string debug_quoted_text(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\0') {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u{";
            if (byte >= 16)
                out += kHex[byte >> 4];
            out += kHex[byte & 15];
            out += '}';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace kerv_codec
