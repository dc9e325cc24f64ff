#pragma once
// One way to fail. A fatal error carries its reason and the place it was raised. Before
// `install_panic_hook` the default handling prints the report on standard error, shows it in a
// "Panic Error" box where a display allows and exits with a failure status of its own; afterwards
// `panic_hook` shows the box, copies the report to standard output and ends the process with
// status 1. Neither path runs destructors.

#include <source_location>
#include <string_view>

namespace ostrel::failure {

// Raises a fatal error. Never returns.
[[noreturn]] void fatal(std::string_view reason,
                        std::source_location where = std::source_location::current());

// Raises a fatal error that carries no reason text ("No reason was given.").
[[noreturn]] void fatal_without_reason(std::source_location where = std::source_location::current());

// Routes every later fatal error through `panic_hook`.
void install_panic_hook();

// Reports a fatal error with a message box and on standard output, then exits with status 1.
// A null reason stands for "no reason".
[[noreturn]] void panic_hook(const std::string_view* reason, std::source_location where);

// Prints `message` on standard output and shows it in an SDL error box titled `title`.
// Returns normally whether or not the box could be shown.
void gui_cli_message(std::string_view message, std::string_view title);

}  // namespace ostrel::failure
