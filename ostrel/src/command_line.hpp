#pragma once
// The program's arguments: they must be UTF-8, and the program takes no options.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::command_line {

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_utf8(std::string_view text);

// Returns the help text when an argument (after the program name) looks like an option, nullopt
// otherwise. Free arguments are ignored; "--" ends the options.
std::optional<std::string> check_command_line(std::span<const std::string_view> args);

// Checks the process's arguments: one that is not UTF-8 is a fatal error; an option shows the
// help in a "Commandline Help" box and ends the process with status 1.
void check_arguments(int argc, char** argv);

}  // namespace ostrel::command_line
