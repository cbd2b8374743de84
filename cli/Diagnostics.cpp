/*
 * Reports errors on stderr, each message first passed through Printable so that it stays on one
 * line.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace VorlaneCli {

std::string Printable(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    // Unsigned, since a negative char would pass the test below 0x20 and UTF-8 text would be
    // escaped.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 0xF];
        } else {
            result += char(c);
        }
    }
    return result;
}

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "vorlane: %s\n", Printable(message).c_str());
    std::fflush(stderr);
}

} // namespace VorlaneCli
