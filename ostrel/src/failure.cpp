#include "ostrel/src/failure.hpp"

#include <SDL.h>

#include <algorithm>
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
        if (!root.empty() && file.starts_with(root)) file.remove_prefix(root.size());
    }
    // A compiler cache with a base folder names sources relative to the folder each was built in.
    while (file.starts_with("../")) file.remove_prefix(3);
    return file;
}

void write_stdout(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

constexpr std::string_view panic_title = "Panic Error";

// An SDL error box, which needs no initialised subsystem; false when it could not be shown (no
// display, or a NUL that SDL's C strings would silently cut at).
bool show_box(std::string_view message, std::string_view title)
{
    if (message.contains('\0') || title.contains('\0')) return false;
    const std::string title_text(box_text(title));
    const std::string message_text(box_text(message));
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_text.c_str(), message_text.c_str(), nullptr) == 0;
}

// Before the hook: the line on standard error, and the same text in a box for a player who
// started the game from a desktop menu and has no console to read it on.
[[noreturn]] void default_failure(std::string_view reason, std::source_location where)
{
    std::fflush(stdout);
    const std::string report = "fatal error at " + std::string(readable_file_name(where.file_name())) + ":" +
                               std::to_string(where.line()) + ": " + std::string(reason);
    const std::string line = report + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    show_box(report, panic_title);
    std::_Exit(default_failure_status);
}

constexpr std::string_view no_reason = "No reason was given.";

}  // namespace

std::string box_text(std::string_view message)
{
    std::string text;
    text.reserve(std::min(message.size(), std::size_t{4096}));
    while (!message.empty()) {
        const std::size_t end = std::min(message.find('\n'), message.size());
        std::string_view line = message.substr(0, end);
        if (line.size() > box_line_bytes) {
            std::size_t cut = box_line_bytes;
            // Never inside a UTF-8 sequence: back up over its continuation bytes.
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
            text.append(line.substr(0, cut)).append("...");
        } else {
            text.append(line);
        }
        if (end < message.size()) text.push_back('\n');
        message.remove_prefix(std::min(end + 1, message.size()));
    }
    return text;
}

void fatal(std::string_view reason, std::source_location where)
{
    if (hook_installed.load()) panic_hook(&reason, where);
    default_failure(reason, where);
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
    gui_cli_message(report, panic_title);
    std::fflush(stdout);
    // Ends without unwinding: the program's cleanup may be what failed.
    std::_Exit(1);
}

void gui_cli_message(std::string_view message, std::string_view title)
{
    write_stdout(message);
    write_stdout("\n");
    std::fflush(stdout);

    if (!show_box(message, title)) {
        write_stdout("(Messagebox could not be displayed)\n");
        std::fflush(stdout);
    }
}

void end_with_message(std::string_view message, std::string_view title)
{
    gui_cli_message(message, title);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace ostrel::failure
