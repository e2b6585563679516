/*
 * Escapes text byte by byte: newline, tab and carriage return get their C escapes, other control
 * bytes and DEL become \x with two lower-case hex digits, and quotes and backslashes are escaped
 * only for quoted output.
 */
#include "text_escape.h"

namespace ostrel_tool {

std::string escapeText(std::string const& text, bool quoted)
{
    static char const kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '"':
        case '\\':
            if (quoted)
                out += '\\';
            out += c;
            break;
        default:
            // For example, byte 0x1b becomes \x1b.
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c; /* UTF-8 from the document stays as it is */
            }
        }
    }
    return out;
}

} // namespace ostrel_tool
