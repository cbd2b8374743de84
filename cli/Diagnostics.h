#pragma once

#include <string>

namespace VorlaneCli {

// text with every control character (newlines and terminal escapes among them) written as
// \xNN, so that a file name or a value from the command line cannot break a message's line
// or drive the terminal.
std::string Printable(const std::string& text);

// "vorlane: <message>" and a newline on stderr, made printable.
void PrintError(const std::string& message);

} // namespace VorlaneCli
