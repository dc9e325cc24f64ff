#pragma once
// One way to fail, written once. Construction (a `create` and what it calls) returns
// std::expected with the text "<what failed>: <cause>", nested outward, and the program entry
// turns an error into `fatal`; after start-up, a condition the program cannot go on from is
// `fatal` where it happens. Only this module ends the process.
//
// A fatal error carries its reason and the place it was raised. Before `install_panic_hook` the
// default handling prints the report on standard error, shows it in a "Panic Error" box where a
// display allows and exits with a failure status of its own; afterwards `panic_hook` shows the
// box, copies the report to standard output and ends the process with status 1. Neither path
// runs destructors.

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

namespace ostrel::failure {

// Raises a fatal error. Never returns.
[[noreturn]] void fatal(std::string_view reason,
                        std::source_location where = std::source_location::current());

// Routes every later fatal error through `panic_hook`.
void install_panic_hook();

// Reports a fatal error with a message box and on standard output, then exits with status 1.
// A null reason stands for "no reason".
[[noreturn]] void panic_hook(const std::string_view* reason, std::source_location where);

// Prints `message` on standard output and shows it in an SDL error box titled `title`.
// Returns normally whether or not the box could be shown.
void gui_cli_message(std::string_view message, std::string_view title);

// What an error box shows of `message`: each line cut to `box_line_bytes` (at a character's start)
// and "..." where it was cut. X refuses a box as wide as a 100 kB line; the console has it all.
inline constexpr std::size_t box_line_bytes = 300;
std::string box_text(std::string_view message);

// Shows `message` as gui_cli_message does and ends the process with status 1, running the
// usual exit handlers: for a start refused before anything was made, such as an unknown option.
[[noreturn]] void end_with_message(std::string_view message, std::string_view title);

}  // namespace ostrel::failure
