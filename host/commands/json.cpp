/*
 * Builds a JSON string by walking the bytes one UTF-8 sequence at a time.
 */
#include "json.h"

#include <cstdio>
#include <cstring>

namespace host {

std::string Quoted(const char* text, size_t capacity) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strnlen(text, capacity);
    std::string out = "\"";
    char escape[8];
    for (size_t i = 0; i < length;) {
        const unsigned char c = bytes[i];
        size_t run = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        for (size_t k = 1; k < run; ++k)
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) run = 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || run == 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            run = 1;
        } else {
            out.append(text + i, run);
        }
        i += run;
    }
    return out + "\"";
}

std::string Quoted(const std::string& text) { return Quoted(text.c_str(), text.size()); }

}  // namespace host
