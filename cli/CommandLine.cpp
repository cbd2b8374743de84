/*
 * Turns the argument list into a CommandLine in one pass from left to right, after a first look
 * for help and version. Run takes the command word, hands options to Option, which finds them in
 * one of two tables and either sets a switch or calls the member function that reads the value,
 * and keeps the one INPUT. These steps share a Parser: its position, the names already given and
 * the result being filled. The first problem ends the pass with false, its text kept in the
 * result. The public value parsers signal bad text with an empty optional.
 */
#include "CommandLine.h"

#include "PixelBuffer.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <set>

namespace VorlaneCli {

namespace {

// Plain comparisons, because isdigit is undefined for the negative values a char can have when a
// name or value holds bytes past ASCII.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value 0 to 15 of a hexadecimal digit of either case, or -1, which callers must test before
// doing arithmetic with it.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Optional sign, digits with at most one '.', at least one digit, optional exponent.
// Everything strtod would also take (hex, "inf", "nan", blanks, a locale's comma) is out.
bool IsPlainDecimal(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "+"
    // do not.
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // An exponent letter commits to an exponent: "1e" and "1e+" are refused, not read as 1.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, such as a trailing blank or a second point, makes the whole text bad.
    return i == n;
}

// The C locale, whatever the process's locale says: an angle reads the same everywhere.
locale_t CLocale()
{
    // Made once, on the first call, and kept for the life of the process, so no caller frees it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Names reach the system through Qt, which reads them as UTF-8 and would turn a byte it cannot
// read into U+FFFD: another name, perhaps another file's. Such a name is refused instead.
bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length;
        uint32_t code;
        if (lead < 0x80) {
            ++i;
            // no
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // Leads C0 and C1 could only start overlong forms, and those from F5 up only values
            // past U+10FFFF, so they fall to the refusal below along with stray continuation
            // bytes.
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it. The subtraction cannot wrap, since i < n.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // For example, E0 80 80 gives 0, below the least value 0x800 for three bytes; ED A0 80
        // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// The bytes of a name that is not UTF-8, with those past ASCII as \xHH, so the message can show it.
std::string EscapedBytes(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15: byte E9 picks 'E' and
        // '9'.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            result += "\\x";
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        }
    }
    return result;
}

std::optional<int> ParseSide(const std::string& text)
{
    // At most five characters, so the value stays within 99999 and cannot overflow an int. Leading
    // zeros count towards the five: "00640" is 640, "000640" is refused.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > Vorlane::MaxPictureSide)
        return std::nullopt;
    return value;
}

// The entry of table called name, or nullptr.
template <class Entry, size_t Count> const Entry* EntryNamed(const Entry (&table)[Count], const std::string& name)
{
    // Exact, case-sensitive match; the first entry wins. The pointer returned points into the
    // table itself.
    for (const Entry& entry : table)
        if (name == entry.Name)
            return &entry;
    return nullptr;
}

// The words --mapping and --buffer take, one table each: the parser reads them, its messages
// list them and the renderer names a buffer by them.
template <class T> struct NamedValue {
    const char* Name;
    T Value;
};
// The order of the entries here is also the order in which an error message lists them.
constexpr NamedValue<MappingName> MappingNames[]
    = {{"identity", MappingName::Identity}, {"stretch", MappingName::Stretch}, {"demo", MappingName::Demo}};
constexpr NamedValue<BufferName> BufferNames[] = {{"source", BufferName::Source},
                                                  {"rotated", BufferName::Rotated},
                                                  {"scaled", BufferName::Scaled},
                                                  {"mapped", BufferName::Mapped}};

// Goes from the word on the command line to its enum value; NameOfValue goes the other way over
// the same table, so the two cannot disagree.
template <class T, size_t Count>
std::optional<T> ValueNamed(const NamedValue<T> (&table)[Count], const std::string& name)
{
    if (const NamedValue<T>* entry = EntryNamed(table, name))
        return entry->Value;
    return std::nullopt;
}

template <class T, size_t Count> const char* NameOfValue(const NamedValue<T> (&table)[Count], T value)
{
    for (const NamedValue<T>& entry : table)
        if (entry.Value == value)
            return entry.Name;
    // Reached only for a value without an entry, so a new enum value needs its row in the table as
    // well.
    return "";
}

// "a, b or c", for a message that says what a value may be.
template <class T, size_t Count> std::string NamesListed(const NamedValue<T> (&table)[Count])
{
    std::string list;
    // The separator goes before each word but the first: with three entries, i = 1 takes ", " and
    // i = 2, the last, takes " or ", which gives "identity, stretch or demo".
    for (size_t i = 0; i < Count; ++i)
        list += (i == 0 ? "" : i + 1 == Count ? " or " : ", ") + std::string(table[i].Name);
    return list;
}

// Declared ahead because ValueOption holds pointers to its member functions, while the table of
// them can only follow the full definition.
struct Parser;

// The switches, each turning on one setting.
struct FlagOption {
    const char* Name;
    // Names a field of RenderOptions without an object; Option applies it to the options being
    // filled.
    bool RenderOptions::*Setting;
};
constexpr FlagOption FlagOptions[] = {{"--center", &RenderOptions::Center},
                                      {"--stretch", &RenderOptions::Stretch},
                                      {"--proportional", &RenderOptions::Proportional},
                                      {"--transparent", &RenderOptions::Transparent}};

// The options that take a value, each with the step that reads it.
struct ValueOption {
    const char* Name;
    // Returns false when the value is bad, having recorded the failure through Fail.
    bool (Parser::*Read)(const std::string& value);
};

// The state of one parse. It serves for a single Run, since nothing resets the fields, and it
// refers to the caller's vector, which must outlive it.
struct Parser {
    const std::vector<std::string>& Arguments;
    // Index of the first argument not yet taken. Run and TakeValue both advance it, so a value
    // taken by an option is not read again as an option or INPUT.
    size_t Next = 0;
    CommandLine Result;
    std::set<std::string> Seen; // options given so far, by their canonical name

    // Returns false so that a step can record its problem and stop in one statement. Callers must
    // stop then, as a second call would replace the first message.
    bool Fail(std::string message)
    {
        Result.What = CommandLine::Action::UsageError;
        Result.Error = std::move(message);
        return false;
    }

    // The value of an option: the text after '=' in "--name=value", else the next argument
    // (whatever it looks like, so "--angle -90" works).
    bool TakeValue(const std::string& name, const std::optional<std::string>& inlineValue, std::string& value)
    {
        // Present but empty for "--angle=": the empty text goes on to the option's reader, which
        // refuses it, instead of the next argument being taken.
        if (inlineValue) {
            value = *inlineValue;
            return true;
        }
        if (Next >= Arguments.size())
            return Fail(name + " needs a value");
        value = Arguments[Next++];
        return true;
    }

    // One argument that starts with '-', with its value when it takes one.
    bool Option(const std::string& argument);
    // One step for each option that takes a value: it stores the value or records why not.
    bool Output(const std::string& value);
    bool Angle(const std::string& value);
    bool Size(const std::string& value);
    bool BlendColor(const std::string& value);
    bool Background(const std::string& value);
    bool Mapping(const std::string& value);
    bool Buffer(const std::string& value);
    // The colour given to the option name; nothing, with the failure recorded, for a bad one.
    std::optional<uint32_t> Color(const std::string& name, const std::string& value);
    bool Run();
};

// A new option with a value needs a row here and a reader in Parser; Option itself need not
// change.
constexpr ValueOption ValueOptions[] = {{"-o", &Parser::Output},
                                        {"--angle", &Parser::Angle},
                                        {"--size", &Parser::Size},
                                        {"--blend-color", &Parser::BlendColor},
                                        {"--background", &Parser::Background},
                                        {"--mapping", &Parser::Mapping},
                                        {"--buffer", &Parser::Buffer}};

bool Parser::Option(const std::string& argument)
{
    std::string name = argument;
    std::optional<std::string> inlineValue;
    // Only names starting with "--" are split, at the first '=', so a value may hold more of them.
    // "--angle=-90" gives "--angle" and "-90", while "-o=x.png" stays whole and is reported as
    // unknown.
    if (const size_t eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = argument.substr(0, eq);
        inlineValue = argument.substr(eq + 1);
    }
    const FlagOption* flag = EntryNamed(FlagOptions, name);
    const ValueOption* valued = EntryNamed(ValueOptions, name);
    if (!flag && !valued)
        return Fail("unknown option '" + name + "'");
    // The name is stored without its inline value, so "--angle=1 --angle 2" counts as a repeat.
    // Switches may not be repeated either.
    if (!Seen.insert(name).second)
        return Fail(name + " is given more than once");
    if (flag) {
        // Tests for the '=' and not for text after it, so "--center=" is refused too.
        if (inlineValue)
            return Fail(name + " takes no value");
        // The arrow binds tighter than the member-pointer operator: flag->Setting is fetched
        // first, then applied to the options.
        Result.Options.*flag->Setting = true;
        return true;
    }
    std::string value;
    // The reader runs only when a value was found; otherwise TakeValue has already recorded the
    // failure.
    return TakeValue(name, inlineValue, value) && (this->*valued->Read)(value);
}

bool Parser::Output(const std::string& value)
{
    // Run takes an empty Output to mean that -o was not given, so an empty name must be stopped
    // here with a message of its own.
    if (value.empty())
        return Fail("-o needs a file name");
    if (!IsValidUtf8(value))
        return Fail("the OUTPUT name '" + EscapedBytes(value) + "' is not valid UTF-8");
    Result.Options.Output = value;
    return true;
}

bool Parser::Angle(const std::string& value)
{
    const std::optional<double> angle = ParseAngle(value);
    if (!angle)
        return Fail("bad angle '" + value + "': expected a finite decimal number with '.' as decimal point");
    // Stored as given, not reduced to one turn: "-450" stays -450.
    Result.Options.Angle = *angle;
    return true;
}

bool Parser::Size(const std::string& value)
{
    std::optional<ClientSize>& size = Result.Options.Size;
    // Written before the area is checked, so after a failure Options may hold a size that is too
    // large; the UsageError action tells callers not to use it.
    size = ParseClientSize(value);
    if (!size)
        return Fail("bad size '" + value + "': expected WxH, W and H whole numbers from 1 to "
                    + std::to_string(Vorlane::MaxPictureSide));
    // Widened before multiplying, because two sides of 65535 give 4294836225, more than a 32-bit
    // int holds.
    if (int64_t(size->Width) * size->Height > MaxClientPixels)
        return Fail("bad size '" + value + "': larger than " + std::to_string(MaxClientPixels)
                    + " pixels in all (1 GiB at 4 bytes a pixel)");
    return true;
}

bool Parser::BlendColor(const std::string& value)
{
    // Assigned even when the colour is bad; the empty optional is then also what makes this step
    // return false.
    Result.Options.BlendColor = Color("--blend-color", value);
    return Result.Options.BlendColor.has_value();
}

bool Parser::Background(const std::string& value)
{
    // Background is a plain number with a default, so unlike BlendColor it is written only once
    // the colour is known to be good.
    const std::optional<uint32_t> color = Color("--background", value);
    if (color)
        Result.Options.Background = *color;
    return color.has_value();
}

std::optional<uint32_t> Parser::Color(const std::string& name, const std::string& value)
{
    const std::optional<uint32_t> color = ParseColor(value);
    // The result of Fail is dropped here; the empty optional carries the failure to the caller,
    // which turns it into false.
    if (!color)
        Fail("bad colour '" + value + "' for " + name + ": expected #RRGGBB");
    return color;
}

bool Parser::Mapping(const std::string& value)
{
    // A word that is not in the table leaves the setting empty, which is the test for failure just
    // below.
    Result.Options.Mapping = ValueNamed(MappingNames, value);
    if (!Result.Options.Mapping)
        return Fail("unknown mapping '" + value + "': expected " + NamesListed(MappingNames));
    return true;
}

bool Parser::Buffer(const std::string& value)
{
    // Works as Mapping does, over the other table.
    Result.Options.Buffer = ValueNamed(BufferNames, value);
    if (!Result.Options.Buffer)
        return Fail("unknown buffer '" + value + "': expected " + NamesListed(BufferNames));
    return true;
}

// Returns false once Fail has recorded a problem, and true with the action set to Help, Version or
// Render.
bool Parser::Run()
{
    // --help and --version win wherever they stand, as long as they are options.
    for (const std::string& argument : Arguments) {
        // What follows "--" is a file name, so "render -- --help" takes "--help" as INPUT.
        if (argument == "--")
            break;
        // This look ahead does not know which arguments are values, so "-o --help" also prints the
        // help, and a usage error elsewhere on the line does not matter.
        if (argument == "--help" || argument == "-h") {
            Result.What = CommandLine::Action::Help;
            return true;
        }
        if (argument == "--version") {
            Result.What = CommandLine::Action::Version;
            return true;
        }
    }

    if (Arguments.empty())
        return Fail("missing command: expected 'render'");
    // The command must come first: an option before it is reported as an unknown command.
    const std::string& command = Arguments[Next++];
    if (command != "render")
        return Fail("unknown command '" + command + "': expected 'render'");

    bool optionsEnded = false;
    bool haveInput = false;
    while (Next < Arguments.size()) {
        // Stays valid while Option moves Next on, because the vector itself is not changed.
        const std::string& argument = Arguments[Next++];
        // Only the first "--" ends the options; a second one is taken as the INPUT name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The length test lets a lone "-" through as an INPUT name. Once options have ended, a
        // name may start with '-'.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (!Option(argument))
                return false;
            continue;
        }
        if (haveInput)
            return Fail("unexpected argument '" + argument + "': only one INPUT is taken");
        if (argument.empty())
            return Fail("INPUT is an empty file name");
        if (!IsValidUtf8(argument))
            return Fail("the INPUT name '" + EscapedBytes(argument) + "' is not valid UTF-8");
        Result.Options.Input = argument;
        haveInput = true;
    }
    // The required parts are checked only after the loop, since INPUT and the options may come in
    // either order.
    if (!haveInput)
        return Fail("missing INPUT");
    if (Result.Options.Output.empty())
        return Fail("missing -o OUTPUT.png");
    // Set last, so a Render action means that INPUT and OUTPUT are both present and every option
    // given was accepted.
    Result.What = CommandLine::Action::Render;
    return true;
}

} // namespace

std::optional<double> ParseAngle(const std::string& text)
{
    // Checked first because strtod_l alone would accept more, such as "0x10", "nan" or leading
    // blanks.
    if (!IsPlainDecimal(text))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, CLocale());
    // So "1e999" is refused, while "1e-999" is accepted as 0.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt; // an overflowing exponent gives infinity; an underflow its rounded value
    return value;
}

std::optional<ClientSize> ParseClientSize(const std::string& text)
{
    // Splits at the first 'x' or 'X': "640x480" gives 640 and 480. In "1x2x3" the second part is
    // "2x3", which ParseSide refuses for its letter; a missing side is refused as empty text.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const std::optional<int> width = ParseSide(text.substr(0, x));
    const std::optional<int> height = ParseSide(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return ClientSize{*width, *height};
}

std::optional<uint32_t> ParseColor(const std::string& text)
{
    // The exact length makes the six index reads below valid.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint32_t rgb[3];
    for (int channel = 0; channel < 3; ++channel) {
        // Channels 0, 1 and 2 take the characters at 1 and 2, 3 and 4, 5 and 6.
        const int high = HexValue(text[1 + 2 * channel]);
        const int low = HexValue(text[2 + 2 * channel]);
        if (high < 0 || low < 0)
            return std::nullopt;
        rgb[channel] = uint32_t(high * 16 + low);
    }
    // The byte order is the reverse of the text: "#FF8000" gives 255, 128 and 0, hence 0x000080FF.
    // The top byte stays 0.
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

const char* NameOf(BufferName buffer)
{
    return NameOfValue(BufferNames, buffer);
}

const char* NameOf(MappingName mapping)
{
    return NameOfValue(MappingNames, mapping);
}

// The bool from Run is not needed, as the action in the result tells the same. On a usage error
// the options may be partly filled.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    Parser parser{arguments, 0, CommandLine{}, {}};
    parser.Run();
    return parser.Result;
}

const char* UsageText()
{
    // Option names, words, defaults and limits are typed out here and not taken from the tables or
    // constants, so a change to those must be repeated in this text.
    return "Usage: vorlane render INPUT -o OUTPUT.png [options]\n"
           "       vorlane --help | --version\n"
           "\n"
           "Turns the picture INPUT with the Vorlane control, headless, and writes what the\n"
           "control shows as a 24-bit RGB PNG.\n"
           "\n"
           "Options:\n"
           "  -o OUTPUT.png            the file to write (required); replaced only when all went well,\n"
           "                           and only a regular file or a symbolic link is (the link itself,\n"
           "                           never what it points to; a file keeps its mode and owner).\n"
           "                           '-' writes to standard output.\n"
           "  --angle DEG              RotationAngle in degrees, '.' as decimal point; any finite value.\n"
           "                           Default 0.\n"
           "  --size WxH               the control's client size, each side 1 to 65535.\n"
           "                           Default: the turned picture's size.\n"
           "  --center                 Center on\n"
           "  --stretch                Stretch on\n"
           "  --proportional           Proportional on\n"
           "  --transparent            Transparent on\n"
           "  --blend-color #RRGGBB    BlendColor. Default: the button-face system colour.\n"
           "  --background #RRGGBB     the solid colour beneath the control. Default #FFFFFF.\n"
           "  --mapping NAME           CustomMapping on, with a built-in OnCustomMapping handler:\n"
           "                             identity  AX := AU, AY := AV\n"
           "                             stretch   the proposed point unchanged\n"
           "                             demo      AX := AU / ((5 x AV) / Height + 1)\n"
           "  --buffer NAME            write the pixel buffer NAME (source, rotated, scaled or mapped)\n"
           "                           instead, as 32-bit RGBA PNG with straight alpha, top row first\n"
           "  -h, --help               print this text and exit\n"
           "  --version                print the version and exit\n"
           "A long option's value may also follow it after '=' (--angle=-90); '--' ends the options.\n"
           "\n"
           "The PNG is written for speed, with zlib's fastest level: often a third larger than\n"
           "the smallest file, in a fraction of the time. Recompress it for storage if size counts.\n"
           "\n"
           "INPUT is read only when it is a regular file; the references an SVG document makes to\n"
           "other files or addresses are not followed. An SVG document is refused before it is\n"
           "drawn when it would draw more than 1,000,000 elements or 1,000,000 path points (each\n"
           "<use> counted as often as it is drawn), or when its dashed strokes would be cut into\n"
           "more than 1,000,000 dashes; its inline images are read as files are, at most 256 MiB\n"
           "of them together, documents among them at most 4 deep. A document still drawing after\n"
           "10 s is stopped between elements and refused (exit 1, \"took longer than 10 s to draw\").\n"
           "\n"
           "Memory: the picture as read, its two captures and the buffers turned, scaled and\n"
           "mapped from it count together against a budget of 1024 MiB; what would pass it is\n"
           "refused before it is taken (exit 1, naming the buffer and what is held). On top of\n"
           "the budget a run takes at most 64 MiB of its own (the libraries, the decoders' rows),\n"
           "8 bytes a client pixel for the output (the composed client area and the pixels\n"
           "beneath the control; with --buffer, 4 bytes a pixel of that buffer), and for a format\n"
           "read through Qt's image plugins (TIFF, WebP, ...) the picture as the plugin gives it\n"
           "while it is converted to 32 bits (up to 3 bytes a pixel).\n"
           "\n"
           "Exit status: 0 done; 1 INPUT unreadable or OUTPUT unwritable, or a buffer the settings\n"
           "need could not be had; 2 bad usage (a file name that is not UTF-8 among it);\n"
           "3 the requested buffer is empty (nothing is written).\n";
}

} // namespace VorlaneCli
