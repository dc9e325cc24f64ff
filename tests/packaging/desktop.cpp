/*
 * Drives the installed game from outside, through child processes and shell tools. start_and_close
 * ties the parts together: a Display starts Xvfb, and on request a window manager, as Process
 * children; the game runs as another Process; xdotool, xwininfo and import then find its window,
 * measure it and photograph the screen. What is slow to appear is polled for with eventually.
 * Failures come back as an empty string, nullopt or a message, so callers check each result, and a
 * Display is usable only while its name is not empty.
 */
#include "tests/packaging/desktop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace desktop {

// The shell interprets the command, so pipes and variable prefixes work, and words with special
// characters must go through quote first. The appended `2>&1` binds to the last command of a
// pipeline only.
CommandResult run(const std::string& command, bool with_errors)
{
    CommandResult result;
    FILE* pipe = popen((with_errors ? command + " 2>&1" : command).c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    // Closing the pipe before end of file could end the command with SIGPIPE and cut its output
    // short, so this comes after the read loop.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quote(const std::string& word)
{
    // Within single quotes the shell takes everything literally except a single quote, so each one
    // closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'. An
    // empty word becomes '' and stays an argument.
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillow-test-XXXXXX").string();
    // mkdtemp fills in the X's in place. The path is kept only on success, so an empty path_ means
    // there is no directory to remove.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                 const std::vector<std::string>& env, const std::filesystem::path& log)
{
    // Everything the child needs is prepared before fork.
    std::vector<char*> args;
    // These pointers borrow from argv's strings, which stay alive until execvp replaces the child.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string log_path = log.empty() ? "/dev/null" : log.string();

    pid_ = fork();
    // The parent leaves here. A failed fork leaves pid_ at -1, which running() reports as not
    // running.
    if (pid_ != 0) return;
    for (const auto& e : env) {
        // The split is at the first '=', so "A=b=c" sets A to "b=c", while a bare
        // "WAYLAND_DISPLAY" is unset.
        if (const auto eq = e.find('='); eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    // Opened before chdir, so a relative log path counts from the parent's directory. A relative
    // program path with a slash, in contrast, is looked up from cwd.
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvp(args[0], args.data());
    // Reached only if execvp failed. _exit keeps the child from running the parent's exit handlers
    // or flushing its copied stdio buffers.
    _exit(127);
}

Process::~Process()
{
    if (running()) {
        kill(pid_, SIGKILL);
        wait(5);
    }
}

bool Process::running()
{
    // Once the child is reaped its pid may be given to another process, so a stored status ends
    // all further waitpid and kill calls on it.
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> Process::wait(double seconds)
{
    // running() does the reaping and stores status_, so polling it is what makes the exit status
    // available below.
    eventually(seconds, [&] { return !running(); });
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
}

std::optional<int> Process::terminate(double seconds)
{
    // The check matters: kill with a pid of -1, left by a failed fork, would signal every process
    // the user may signal.
    if (running()) kill(pid_, SIGTERM);
    return wait(seconds);
}

Display::Display(int width, int height, bool window_manager)
{
    // Xvfb picks a free display number and writes it to the pipe when it is ready.
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                             "-nolisten", "tcp"},
                    "/", std::vector<std::string>{}, "");
    // With the parent's write end closed, a server that dies early shows up as end of file instead
    // of a full poll timeout.
    close(fds[1]);
    std::string number;
    // Up to 20 seconds are allowed for each byte. "99" and a newline give the name ":99"; a
    // timeout or end of file before the first digit leaves the name empty.
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;

    if (window_manager) {
        window_manager_.emplace(std::vector<std::string>{"evilwm"}, "/", std::vector<std::string>{env()}, "");
        // A running window manager announces itself through this root property. If it doesn't
        // appear in time, the name is cleared so that callers see the whole display as failed.
        const bool up = eventually(10, [&] {
            return run("xprop -root _NET_SUPPORTING_WM_CHECK").output.find("window id") != std::string::npos;
        });
        if (!up) name_.clear();
    }
}

Display::~Display()
{
    // The window manager goes first, while the server it is connected to still runs.
    if (window_manager_) window_manager_->terminate(5);
    if (server_) server_->terminate(10);
}

CommandResult Display::run(const std::string& command) const
{
    return desktop::run("DISPLAY=" + name_ + " " + command);
}

std::string Display::find_window(const std::string& title, double seconds) const
{
    std::string id;
    eventually(seconds, [&] {
        // xdotool takes the name as a regular expression: the anchors demand the whole title, and
        // special characters in it act as a pattern. If several windows match, the first id is
        // used.
        std::istringstream out(run("xdotool search --onlyvisible --name " + quote("^" + title + "$")).output);
        return static_cast<bool>(out >> id);
    });
    // xdotool prints its complaints on the same stream; a window id is a number.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return {};
    return id;
}

std::optional<Display::Geometry> Display::geometry(const std::string& window) const
{
    const auto result = run("xwininfo -id " + quote(window));
    if (result.status != 0) return std::nullopt;
    Geometry g;
    // All four labels must be found exactly once, or the result is nullopt rather than a partly
    // filled Geometry. atoi skips the blanks after a label, so "Width: 1280" gives 1280.
    int found = 0;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) {
        auto field = [&](const char* label, int& value) {
            if (const auto at = line.find(label); at != std::string::npos) {
                value = std::atoi(line.c_str() + at + std::strlen(label));
                ++found;
            }
        };
        field("Absolute upper-left X:", g.x);
        field("Absolute upper-left Y:", g.y);
        field("Width:", g.width);
        field("Height:", g.height);
    }
    if (found != 4) return std::nullopt;
    return g;
}

double Display::Screenshot::dark_fraction(int x0, int y0, int x1, int y1, int level) const
{
    // x1 and y1 are exclusive, and the rectangle must lie inside the picture because at() does no
    // range check. 25 dark pixels in a 10 x 10 rectangle give 0.25; an empty rectangle gives 0.0.
    std::size_t dark = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = at(x, y);
            dark += p[0] <= level && p[1] <= level && p[2] <= level;
            ++all;
        }
    }
    return all ? static_cast<double>(dark) / static_cast<double>(all) : 0.0;
}

std::optional<Display::Screenshot> Display::screenshot() const
{
    // The output is binary, so error messages must stay out of it.
    const auto result = desktop::run("DISPLAY=" + name_ + " import -silent -window root -depth 8 ppm:- 2>/dev/null", false);
    if (result.status != 0) return std::nullopt;
    // Binary PPM: "P6", width, height, maxval, one whitespace byte, then the pixels.
    std::istringstream in(result.output);
    std::string magic;
    Screenshot shot;
    int maxval = 0;
    in >> magic >> shot.width >> shot.height >> maxval;
    if (magic != "P6" || maxval != 255 || shot.width <= 0 || shot.height <= 0) return std::nullopt;
    // Exactly one byte is skipped, since a pixel byte may itself look like whitespace. After "P6",
    // "1600 900" and "255", each ended by a newline, the pixels start at offset 16 and take
    // 4,320,000 bytes.
    in.get();
    const auto offset = static_cast<std::size_t>(in.tellg());
    const std::size_t size = static_cast<std::size_t>(shot.width) * shot.height * 3;
    if (result.output.size() < offset + size) return std::nullopt;
    shot.rgb.assign(result.output.begin() + static_cast<std::ptrdiff_t>(offset),
                    result.output.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return shot;
}

void Display::tap(const std::string& key) const
{
    // One xdotool call does press, pause and release, so the key stays down for about 0.12 seconds
    // however slowly processes start.
    run("xdotool keydown " + quote(key) + " sleep 0.12 keyup " + quote(key));
}

std::string start_and_close(const std::vector<std::string>& argv, const std::filesystem::path& cwd)
{
    Display display(1600, 900);
    if (display.name().empty()) return "Xvfb did not start";
    TempDir logs;
    const auto log = logs.path() / "game.log";
    auto console = [&] { return "\n--- console:\n" + run("cat " + quote(log.string())).output; };

    // Without WAYLAND_DISPLAY the game can't open on the desktop's own Wayland session. Declared
    // after display and logs, the game is destroyed before them on every return.
    Process game(argv, cwd, {display.env(), "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY"}, log);
    const std::string window = display.find_window(window_title, 60);
    if (window.empty()) return std::string("no window titled \"") + window_title + "\"" + console();
    // The first frames: most of the window shows something other than black.
    const bool drawn = eventually(60, [&] {
        const auto g = display.geometry(window);
        const auto shot = display.screenshot();
        // A window partly off the screen would make dark_fraction read outside the screenshot, so
        // such a frame counts as not drawn yet.
        if (!g || !shot || g->x < 0 || g->y < 0 || g->x + g->width > shot->width || g->y + g->height > shot->height)
            return false;
        return shot->dark_fraction(g->x, g->y, g->x + g->width, g->y + g->height) < 0.5;
    });
    if (!drawn) return "the window stayed black" + console();
    const auto status = game.terminate();
    // An empty optional also differs from 0, so a timeout or death by signal is reported here too.
    if (status != 0)
        return "after SIGTERM the game ended with " + (status ? "status " + std::to_string(*status) : "a signal or not at all") +
               console();
    return {};
}

}  // namespace desktop
