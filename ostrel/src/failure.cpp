#include "ostrel/src/failure.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ostrel::failure {

namespace {

// Set once by `install_panic_hook`, never cleared.
std::atomic<bool> hook_installed{false};

// Status of a fatal error raised before the hook exists; distinct from the hook's 1.
constexpr int default_failure_status = 101;

// Source paths arrive absolute; reports name them relative to the project root, which is found
// from this file's own path.
std::string_view readable_file_name(std::string_view file)
{
    constexpr std::string_view own_suffix = "ostrel/src/failure.cpp";
    const std::string_view own = std::source_location::current().file_name();
    if (own.ends_with(own_suffix)) {
        const std::string_view root = own.substr(0, own.size() - own_suffix.size());
        if (!root.empty() && file.starts_with(root)) return file.substr(root.size());
    }
    return file;
}

void write_stdout(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

[[noreturn]] void default_failure(std::string_view reason, std::source_location where)
{
    std::fflush(stdout);
    const std::string line = "fatal error at " + std::string(readable_file_name(where.file_name())) +
                             ":" + std::to_string(where.line()) + ": " + std::string(reason) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(default_failure_status);
}

constexpr std::string_view no_reason = "No reason was given.";

}  // namespace

void fatal(std::string_view reason, std::source_location where)
{
    if (hook_installed.load()) panic_hook(&reason, where);
    default_failure(reason, where);
}

void fatal_without_reason(std::source_location where)
{
    if (hook_installed.load()) panic_hook(nullptr, where);
    default_failure(no_reason, where);
}

void install_panic_hook()
{
    hook_installed.store(true);
}

void panic_hook(const std::string_view* reason, std::source_location where)
{
    std::string report = "A panic error occurred on ";
    report += readable_file_name(where.file_name());
    report += ":";
    report += std::to_string(where.line());
    report += ": \n";
    report += reason != nullptr ? *reason : no_reason;
    gui_cli_message(report, "Panic Error");
    std::fflush(stdout);
    // Ends without unwinding: the program's cleanup may be what failed.
    std::_Exit(1);
}

void gui_cli_message(std::string_view message, std::string_view title)
{
    write_stdout(message);
    write_stdout("\n");
    std::fflush(stdout);

    bool shown = false;
    // SDL takes C strings, so an embedded NUL would silently cut the text.
    if (!message.contains('\0') && !title.contains('\0')) {
        const std::string title_text(title);
        const std::string message_text(message);
        shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_text.c_str(), message_text.c_str(),
                                         nullptr) == 0;
    }
    if (!shown) {
        write_stdout("(Messagebox could not be displayed)\n");
        std::fflush(stdout);
    }
}

}  // namespace ostrel::failure
