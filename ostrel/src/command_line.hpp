#pragma once
// The program's arguments: they must be UTF-8, and the program takes no options.

#include <expected>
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

// Checks the process's arguments. The help text when one looks like an option, which the caller
// shows in a "Commandline Help" box before the program ends; nullopt when all is well; an error
// naming an argument that is not UTF-8.
std::expected<std::optional<std::string>, std::string> check_arguments(int argc, char** argv);

}  // namespace ostrel::command_line
