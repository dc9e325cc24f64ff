/*
 * Checks that arguments are UTF-8 and turns the first option-like one into a help text.
 * check_arguments validates the whole of argv before it hands the views to check_command_line, so
 * on that path option names are cut from valid text. Both the validation and the naming of short
 * options measure characters with utf8_sequence. Nothing is printed here; the caller gets the text
 * or the error.
 */
#include "ostrel/src/command_line.hpp"

#include <cstdint>
#include <vector>

namespace ostrel::command_line {

namespace {

// Length of the UTF-8 sequence starting at `text`, 0 when it is not valid.
std::size_t utf8_sequence(std::string_view text)
{
    // Needs a non-empty text: is_utf8 stops at the end, and check_command_line passes what follows
    // the dash of an argument of at least two bytes.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1Fu; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0Fu; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07u; }
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length, here 2 to 4. C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach, so it is refused.
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool is_utf8(std::string_view text)
{
    while (!text.empty()) {
        const auto length = utf8_sequence(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> check_command_line(std::span<const std::string_view> args)
{
    for (const std::string_view arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            continue;
        }
        std::string_view name;
        if (arg.starts_with("--")) {
            name = arg.substr(2);
            // "--size=3" is named "size"; without "=" the whole rest is kept.
            name = name.substr(0, name.find('='));
        } else {
            // A cluster of short options fails at its first letter.
            const auto length = utf8_sequence(arg.substr(1));
            name = arg.substr(1, length == 0 ? 1 : length);
        }
        return "UnrecognizedOption(\"" + std::string(name) + "\")\n" +
               "Command parsing failed. Run without options to use defaults." + "\n\nOptions:\n" + "\n";
    }
    return std::nullopt;
}

std::expected<std::optional<std::string>, std::string> check_arguments(int argc, char** argv)
{
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
        // Checked for every argument up to the first bad one, even after an option or "--", so an
        // encoding error takes precedence over the help text.
        if (!is_utf8(args.back())) {
            return std::unexpected("program argument " + std::to_string(i) + " is not valid UTF-8");
        }
    }
    return check_command_line(args);
}

}  // namespace ostrel::command_line
