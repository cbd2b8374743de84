#pragma once

// The `vorlane` command line: what the user asked for, read from the arguments alone.
// Nothing here touches files, Qt or the control, so every wrong use is found before any
// work starts and the parser can be tested on its own.

#include "MemoryBudget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VorlaneCli {

// The pixel buffers that --buffer can write instead of the composed client area.
enum class BufferName { Source, Rotated, Scaled, Mapped };

// The built-in OnCustomMapping handlers of --mapping.
enum class MappingName { Identity, Stretch, Demo };

// The word that names a buffer to --buffer, or a handler to --mapping.
const char* NameOf(BufferName buffer);
const char* NameOf(MappingName mapping);

// The largest client area the command renders, in pixels: the memory budget at 4 bytes a pixel,
// the same bound as for a decoded picture and each of the control's buffers. Composing needs
// several images of this size at once, and a larger request would not fail cleanly but exhaust
// the machine's memory.
inline constexpr int64_t MaxClientPixels = Vorlane::MemoryBudgetBytes / 4;

struct ClientSize {
    int Width = 0;  // 1 .. 65535
    int Height = 0; // 1 .. 65535
};

struct RenderOptions {
    std::string Input;
    std::string Output;
    double Angle = 0.0;             // finite
    std::optional<ClientSize> Size; // none: the turned picture's size
    bool Center = false;
    bool Stretch = false;
    bool Proportional = false;
    bool Transparent = false;
    std::optional<uint32_t> BlendColor; // 0x00BBGGRR; none: the control's default, button face
    uint32_t Background = 0xFFFFFF;     // 0x00BBGGRR
    std::optional<MappingName> Mapping;
    std::optional<BufferName> Buffer;
};

struct CommandLine {
    enum class Action { Help, Version, Render, UsageError };
    Action What = Action::UsageError;
    RenderOptions Options; // for Render
    std::string Error;     // for UsageError: one line naming the problem, without a prefix
};

// arguments: argv[1] .. argv[argc - 1].
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The value parsers behind the options; each gives nothing for text it does not accept.
// A decimal number with '.' as the only decimal point, an optional sign and exponent, finite.
std::optional<double> ParseAngle(const std::string& text);
// "WxH", each side a whole number 1 .. 65535 written in digits only. (The bound on the area is
// checked by the option, so that its message can say which limit was hit.)
std::optional<ClientSize> ParseClientSize(const std::string& text);
// "#RRGGBB" in hexadecimal digits of either case; the result has red in the low byte.
std::optional<uint32_t> ParseColor(const std::string& text);

// The text that --help prints; a usage error prints it after the message.
const char* UsageText();

} // namespace VorlaneCli
