#pragma once
// A few lines of black-box harness for the installed game: commands, a virtual X display (with
// a window manager where fullscreen matters), a child process, screenshots and window geometry.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace desktop {

inline constexpr const char* window_title = "Quillow - by Rennik for tessaline";

struct CommandResult {
    int status = -1;  // exit status, or -1 if the command did not exit normally
    std::string output;
};

// Runs a shell command line; its standard error goes into the output too unless `with_errors` is off.
CommandResult run(const std::string& command, bool with_errors = true);

// Quotes a word for the shell.
std::string quote(const std::string& word);

// A fresh directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A child process with its own working directory and environment changes; killed if still
// running when it goes.
class Process {
public:
    // `env` entries set a variable ("NAME=value") or remove it ("NAME").
    Process(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
            const std::vector<std::string>& env, const std::filesystem::path& log);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running();
    // Waits up to `seconds` for the process to end; its exit status, or nullopt if it is still
    // running or was ended by a signal.
    std::optional<int> wait(double seconds);
    // SIGTERM, then waits.
    std::optional<int> terminate(double seconds = 20);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;  // raw wait status once reaped
};

// An Xvfb server of the given screen size, optionally with a window manager.
class Display {
public:
    Display(int width, int height, bool window_manager = false);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Empty if the server did not start.
    const std::string& name() const { return name_; }
    // "DISPLAY=:N" for a child's environment.
    std::string env() const { return "DISPLAY=" + name_; }
    // Runs a command line with DISPLAY set to this display.
    CommandResult run(const std::string& command) const;

    // Waits up to `seconds` for a visible window titled exactly `title`; its id, or empty.
    std::string find_window(const std::string& title, double seconds) const;

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Geometry> geometry(const std::string& window) const;

    struct Screenshot {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
        // Pixels in the rectangle whose channels all stay at or below `level`.
        double dark_fraction(int x0, int y0, int x1, int y1, int level = 8) const;
    };
    // The whole screen.
    std::optional<Screenshot> screenshot() const;

    // Holds a key down long enough for a once-per-tick keyboard poll to see it.
    void tap(const std::string& key) const;

private:
    std::string name_;
    std::optional<Process> server_;
    std::optional<Process> window_manager_;
};

// Polls `condition` every 100 ms until it holds or `seconds` have passed.
template <class F>
bool eventually(double seconds, F condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Starts the game with `argv` from `cwd` on a fresh display, waits for its window and for a picture
// that is not black, then closes it with SIGTERM. Empty if all went well, else what went wrong.
std::string start_and_close(const std::vector<std::string>& argv, const std::filesystem::path& cwd);

}  // namespace desktop
