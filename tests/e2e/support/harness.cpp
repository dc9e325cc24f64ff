#include "tests/e2e/support/harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

// Last: Xlib defines macros (None, Status, Bool) that would clash with the code above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillow::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exit code, or 128 + signal.
int decode_status(int status)
{
    // Exit code 3 gives 3, an end by SIGTERM (15) gives 143, one by SIGKILL (9) gives 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Polls for the end of `pid` until `timeout`; nullopt while it runs.
std::optional<int> reap(pid_t pid, Duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // This also collects the child: its status can be had only once, and its pid may then be
        // given to another process.
        if (done == pid) return decode_status(status);
        // No such child to wait for: reported as an end with -1, so that the caller does not sit
        // out the timeout.
        if (done < 0 && errno != EINTR) return -1;
        // Tested after the look at the child, so a timeout of zero still looks once.
        // Process::running() relies on that.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// In the child, between fork and exec: dies with the test process, so nothing outlives a
// crashed or killed test.
void die_with_parent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, no signal will ever come; a parent of 1 shows
    // that the child has already been handed to init.
    if (::getppid() == 1) ::_exit(127);
}

// Turns the forked child into the wanted program. Each failure leaves through _exit, not exit, so
// the buffers and exit handlers copied from the test process are not run a second time. The parent
// hears of a failure only as status 127.
[[noreturn]] void exec_child(const LaunchOptions& options, const std::filesystem::path& out,
                             const std::filesystem::path& err)
{
    die_with_parent();
    // Changing directory comes before the exec, so a relative binary path with a slash in it is
    // looked up from working_dir.
    if (::chdir(options.working_dir.c_str()) != 0) ::_exit(127);
    const int in_fd = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(127);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // A value sets the variable and nullopt removes it; whatever is not listed is inherited from
    // the test process. Since this happens before the exec, a changed PATH also decides where a
    // bare name is found.
    for (const auto& [name, value] : options.env) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::string> args;
    args.push_back(options.binary.string());
    args.insert(args.end(), options.args.begin(), options.args.end());
    // The pointers reach into the strings of args, so args must not grow or change from here on.
    // The null pointer marks the end of the list for exec.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A bare name is looked up on PATH; a path is used as it is.
    if (options.binary.has_parent_path()) {
        ::execv(argv[0], argv.data());
    } else {
        ::execvp(argv[0], argv.data());
    }
    ::_exit(127);
}

std::filesystem::path make_temp_dir()
{
    // mkdtemp writes the name it chose over the X's in this very string, which is therefore what
    // gets returned. An empty path means failure, with the reason in errno.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillow-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// For xdotool, which takes a window name as a regular expression: "A+B (1)" becomes "A\+B \(1\)"
// and matches only itself.
std::string regex_escape(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (std::strchr(".^$*+?()[]{}|\\", c) != nullptr) escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

}  // namespace

std::filesystem::path game_binary() { return std::filesystem::path(QUILLOW_BINARY_DIR) / "quillow" / "quillow"; }
std::filesystem::path source_dir() { return QUILLOW_SOURCE_DIR; }

TempDir::TempDir() : path_(make_temp_dir()) {}

TempDir::~TempDir()
{
    // With an error_code a failed removal cannot throw out of the destructor. An empty path means
    // that no directory was made.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// ---- Xvfb ----------------------------------------------------------------------------------

namespace {

// Display numbers are handed out in turn from one counter that every test run on this machine
// shares, so a number comes back only after a thousand others. A server still exiting can remove
// the socket of the number it held after a new server has taken it; with numbers handed out this
// way, no new server takes a number that one of ours held a moment ago. They start above the
// numbers that -displayfd and xvfb-run pick first.
constexpr int first_display = 400;
// Together with first_display this gives the numbers 400 to 1399.
constexpr int display_numbers = 1000;

// Reads the count and writes back the next one under a file lock, so two test processes cannot
// read the same count in between. A file holding 7 gives display 407 and then holds 8; one holding
// 999 gives 1399 and then holds 0. A new, empty file counts as 0.
int next_display_number()
{
    const int fd = ::open("/tmp/quillow-e2e-display-counter", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return first_display;
    ::flock(fd, LOCK_EX);
    char text[16] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const long count = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    const std::string next = std::to_string((count + 1) % display_numbers);
    // The old text is cut off first: writing "0" over "999" would otherwise leave "099", and the
    // next caller would go on from 99.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, next.data(), next.size(), 0) < 0) {
        // The next caller reads what is left; at worst a number is handed out twice and the second
        // server refuses it.
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return first_display + static_cast<int>(count % display_numbers);
}

// Whether a server holds `number`, or left its lock or socket behind.
bool display_taken(int number)
{
    const std::string n = std::to_string(number);
    std::error_code ignored;
    // An error while looking counts as not taken; Xvfb then decides for itself whether it can have
    // the number.
    return std::filesystem::exists("/tmp/.X" + n + "-lock", ignored) ||
           std::filesystem::exists("/tmp/.X11-unix/X" + n, ignored);
}

// A pid of -1 means that no child was made. A real pid with an empty or incomplete number is a
// child that the caller still has to end and reap.
struct Started {
    pid_t pid = -1;
    std::string number;  // empty when the server did not come up
};

// Starts Xvfb on display `number` and waits until it says it is ready, by writing the number on
// the pipe given to -displayfd.
Started start_xvfb(int number, const std::string& screen, Duration timeout)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const std::string display = ":" + std::to_string(number);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        die_with_parent();
        // Only the write end crosses exec, for Xvfb to say it is ready on.
        ::fcntl(fds[1], F_SETFD, 0);
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        const std::string fd = std::to_string(fds[1]);
        // An X server starts over when its last client leaves, and refuses the connections that
        // come in meanwhile: a window manager starting while the harness's probe of the root
        // window closed found no display about once in ten starts on a loaded machine.
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);

    std::string said;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now()).count();
        pollfd reader{fds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&reader, 1, static_cast<int>(left)) <= 0) break;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;  // it ended: the number was taken
        said.append(buffer, static_cast<std::size_t>(got));
        if (said.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())) != 0) said.pop_back();
    return {pid, said};
}

}  // namespace

std::expected<VirtualDisplay, std::string> VirtualDisplay::start(int width, int height, Duration timeout)
{
    // In the form Xvfb takes for a screen, with 24 bits of colour: 320 and 240 give "320x240x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Another machine user's servers may hold some numbers; a handful of tries passes them.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A number that is passed over uses up one of the tries, and the timeout holds for each
        // server started, not for all the tries together.
        const int number = next_display_number();
        if (display_taken(number)) continue;
        const Started server = start_xvfb(number, screen, timeout);
        // Another display number would not help against a failed pipe or fork, so this gives up at
        // once.
        if (server.pid < 0) return std::unexpected(std::string("fork or pipe: ") + std::strerror(errno));
        if (server.number == std::to_string(number)) return VirtualDisplay(server.pid, ":" + server.number);
        ::kill(server.pid, SIGKILL);
        // Reaped even after SIGKILL, or the dead server would stay behind as a zombie for as long
        // as the test process runs.
        reap(server.pid, 5s);
    }
    return std::unexpected(std::string("Xvfb did not start on any display number tried (is xvfb installed?)"));
}

VirtualDisplay::VirtualDisplay(VirtualDisplay&& other) noexcept : pid_(other.pid_), name_(std::move(other.name_))
{
    // Marks the source as owning nothing, so that its destructor leaves the server to the new
    // owner.
    other.pid_ = -1;
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM comes first because Xvfb then removes its lock and socket, which the harness test
    // checks. SIGKILL gives it no chance to, and display_taken() would pass the number over from
    // then on.
    if (!reap(pid_, 5s)) {
        ::kill(pid_, SIGKILL);
        reap(pid_, 5s);
    }
}

// ---- Processes -----------------------------------------------------------------------------

std::expected<Process, std::string> Process::launch(const LaunchOptions& options)
{
    // Success means only that the fork worked. A binary that cannot be run shows up later as
    // status 127, with both output files empty or missing. The directory belongs to the Process
    // and goes when it does.
    std::filesystem::path dir = make_temp_dir();
    if (dir.empty()) return std::unexpected(std::string("mkdtemp: ") + std::strerror(errno));
    const auto out = dir / "stdout";
    const auto err = dir / "stderr";
    const pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) exec_child(options, out, err);
    return Process(pid, out, err, dir);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), status_(other.status_), out_(std::move(other.out_)), err_(std::move(other.err_)),
      dir_(std::move(other.dir_))
{
    // The source must neither kill the child nor delete its output. A moved-from path may still
    // hold anything, so it is cleared explicitly.
    other.pid_ = -1;
    other.dir_.clear();
}

Process::~Process()
{
    // Once a status has been collected the pid may belong to some other process, so only a child
    // not yet reaped is killed.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        reap(pid_, 5s);
    }
    // The output files go too: their text has to be fetched while the Process still exists.
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::optional<int> Process::wait(Duration timeout)
{
    // The status is kept because waitpid gives it out only once; later calls return the kept one
    // without waiting.
    if (!status_ && pid_ > 0) status_ = reap(pid_, timeout);
    return status_;
}

// A single look without waiting. It also stores the status of a child that has ended, which is why
// it is not const.
bool Process::running() { return !wait(0ms).has_value(); }

void Process::terminate()
{
    // An ended child is collected by running() and gets no signal, so a pid that has since been
    // reused is not hit.
    if (running()) ::kill(pid_, SIGTERM);
}

void Process::kill()
{
    if (running()) ::kill(pid_, SIGKILL);
}

// Both read the whole file from its start at each call. Text that the child still holds in its own
// buffers is not in it yet.
std::string Process::stdout_text() const { return read_file(out_); }
std::string Process::stderr_text() const { return read_file(err_); }

bool Process::wait_for_stdout(std::string_view needle, Duration timeout) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Searching the whole text finds a needle that was written in two pieces, and also one
        // printed before this call. An ended child is not noticed: if the needle never came, the
        // full timeout passes.
        if (stdout_text().find(needle) != std::string::npos) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

LaunchOptions game_options(const VirtualDisplay& display, const std::filesystem::path& audio_file)
{
    LaunchOptions options;
    // Removing the two variables keeps a driver choice or a Wayland session of the person running
    // the tests from drawing the game away from the virtual display.
    options.env = {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    // Neither driver needs a sound device: "dummy" discards the sound, "disk" writes the raw
    // samples to the file that read_disk_audio() takes apart.
    if (audio_file.empty()) {
        options.env["SDL_AUDIODRIVER"] = "dummy";
    } else {
        options.env["SDL_AUDIODRIVER"] = "disk";
        options.env["SDL_DISKAUDIOFILE"] = audio_file.string();
    }
    return options;
}

RunResult run_to_exit(const LaunchOptions& options, Duration timeout)
{
    auto process = Process::launch(options);
    // A failed launch looks like a failed command, with status -1 and the reason as its error
    // text, so callers need only one check.
    if (!process) return RunResult{.status = -1, .timed_out = false, .out = {}, .err = process.error()};
    RunResult result;
    std::optional<int> status = process->wait(timeout);
    if (!status) {
        result.timed_out = true;
        process->kill();
        // Collects the killed child, so a timeout usually shows status 137 along with timed_out.
        // The output is read only after this, when nothing more is being written.
        status = process->wait(5s);
    }
    result.status = status.value_or(-1);
    result.out = process->stdout_text();
    result.err = process->stderr_text();
    return result;
}

RunResult run_command(const std::vector<std::string>& argv, const std::string& display, Duration timeout,
                      const EnvChanges& env)
{
    LaunchOptions options;
    // The first element is the program and has to be there: at() throws on an empty list.
    options.binary = argv.at(0);
    options.args.assign(argv.begin() + 1, argv.end());
    options.working_dir = std::filesystem::current_path();
    options.env = env;
    // A given display wins over a DISPLAY in env; an empty one leaves env, or else the inherited
    // value, in force.
    if (!display.empty()) options.env["DISPLAY"] = display;
    return run_to_exit(options, timeout);
}

// Adds up the numbers that follow each label: reports of 60 and 58 make 118. A label with no
// digits after it adds nothing, and a number only half written counts for the digits already
// there.
std::size_t reported_steps(std::string_view console)
{
    constexpr std::string_view label = "Think FPS: ";
    std::size_t steps = 0;
    for (std::size_t at = console.find(label); at != std::string_view::npos; at = console.find(label, at)) {
        // Moving past the label, and then past its digits, lets the next search go on from there
        // instead of finding the same label again.
        at += label.size();
        std::size_t count = 0;
        for (; at < console.size() && std::isdigit(static_cast<unsigned char>(console[at])) != 0; ++at) {
            count = count * 10 + static_cast<std::size_t>(console[at] - '0');
        }
        steps += count;
    }
    return steps;
}

bool wait_for_steps(const Process& game, std::size_t steps, Duration timeout)
{
    // Counted from the start of the game's output, not from this call. The total moves in jumps,
    // one report at a time: with reports of 60, a wait for 180 steps ends at the third.
    return eventually(timeout, [&] { return reported_steps(game.stdout_text()) >= steps; }, 50ms);
}

std::optional<Duration> cpu_time(pid_t pid)
{
    // Fields 14 and 15 (user and system ticks) follow the command name, which may hold blanks
    // and parentheses itself, so counting starts after its closing one.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // Searched from the end: in "12 (a) b) S 1" the name is "a) b". A process that is gone gives
    // an empty text and so nullopt.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    long long user = 0;
    long long system = 0;
    // Fields 3 (state) to 13 come first.
    for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
    if (!(fields >> user >> system)) return std::nullopt;
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    // At 100 ticks a second, 257 ticks are 2570 ms. Multiplying before dividing keeps the part of
    // a second that whole-number division would drop.
    return Duration((user + system) * 1000 / ticks_per_second);
}

// The returned Process owns the manager, so the caller has to keep it for as long as windows are
// to be managed.
std::expected<Process, std::string> start_window_manager(const VirtualDisplay& display, WindowManager manager,
                                                         Duration timeout)
{
    LaunchOptions options;
    if (manager == WindowManager::evilwm) {
        options.binary = "evilwm";
        // Its default font is not on every machine; "fixed" comes with the X core fonts.
        options.args = {"-fn", "fixed"};
    } else {
        options.binary = "openbox";
        options.args = {"--sm-disable"};
    }
    const std::string name = options.binary.string();
    options.working_dir = "/";
    options.env["DISPLAY"] = display.name();
    auto running = Process::launch(options);
    if (!running) return running;
    // A window manager announces itself with this property on the root window.
    const bool up = eventually(timeout, [&] {
        // A manager that has ended also stops the wait, so its failure is reported at once; the
        // test below tells the two cases apart.
        return !running->running() ||
               run_command({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, display.name()).out.find("window id") !=
                   std::string::npos;
    });
    if (!up || !running->running())
        return std::unexpected(name + " did not take charge of " + display.name() + ": " + running->stderr_text());
    return running;
}

// ---- Windows, keys and pixels --------------------------------------------------------------

std::optional<std::string> find_window(const VirtualDisplay& display, std::string_view title, Duration timeout)
{
    // With --sync it is xdotool that waits for the window, so the command's timeout is the limit
    // of the search; when it runs out, xdotool is killed and its status is not 0. The anchors
    // demand the whole title, not a part of it.
    const RunResult found = run_command(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + regex_escape(title) + "$"}, display.name(),
        timeout);
    if (found.status != 0) return std::nullopt;
    std::istringstream lines(found.out);
    std::string id;
    // One id comes per line; if several windows match, the first is taken.
    if (!std::getline(lines, id) || id.empty()) return std::nullopt;
    return id;
}

std::optional<std::string> window_name(const VirtualDisplay& display, const std::string& window)
{
    RunResult named = run_command({"xdotool", "getwindowname", window}, display.name());
    if (named.status != 0) return std::nullopt;
    // Only the newline that ends the output is dropped, so blanks at the end of the name itself
    // survive.
    if (!named.out.empty() && named.out.back() == '\n') named.out.pop_back();
    return named.out;
}

std::optional<Geometry> window_geometry(const VirtualDisplay& display, const std::string& window)
{
    // X and Y are the window's corner on the root window, also when a window manager has
    // reparented it into a frame.
    const RunResult shell = run_command({"xdotool", "getwindowgeometry", "--shell", window}, display.name());
    if (shell.status != 0) return std::nullopt;
    Geometry geometry;
    int found = 0;
    std::istringstream lines(shell.out);
    for (std::string line; std::getline(lines, line);) {
        for (auto [name, value] : {std::pair{"X=", &geometry.x}, std::pair{"Y=", &geometry.y},
                                   std::pair{"WIDTH=", &geometry.width}, std::pair{"HEIGHT=", &geometry.height}}) {
            // The match is at the start of the line and includes the equals sign, so lines for
            // other values are passed over.
            if (line.starts_with(name)) {
                *value = std::atoi(line.c_str() + std::strlen(name));
                ++found;
            }
        }
    }
    // Counting the hits shows that all four were there; a value of 0 would not show it, since 0 is
    // a good corner position.
    if (found != 4) return std::nullopt;
    return geometry;
}

std::optional<Size> window_size(const VirtualDisplay& display, const std::string& window)
{
    const auto geometry = window_geometry(display, window);
    if (!geometry) return std::nullopt;
    return Size{geometry->width, geometry->height};
}

// The key goes up even if pressing it failed, so that it does not stay held for later steps. Each
// half is an xdotool process of its own, so the key is down somewhat longer than hold.
bool tap_key(const VirtualDisplay& display, int keycode, Duration hold)
{
    const std::string key = std::to_string(keycode);
    const bool down = run_command({"xdotool", "keydown", key}, display.name()).status == 0;
    std::this_thread::sleep_for(hold);
    const bool up = run_command({"xdotool", "keyup", key}, display.name()).status == 0;
    return down && up;
}

Rgb Image::at(int x, int y) const
{
    // Rows from the top, three bytes per pixel: in a picture 1280 wide, (2, 1) starts at byte
    // 3846. A position past the end of the data throws, but an x beyond the width lands in the
    // next row.
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return Rgb{rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

double Image::dark_fraction(int x0, int y0, int x1, int y1, int level) const
{
    std::size_t dark = 0;
    std::size_t all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb p = at(x, y);
            // All three channels have to be at or below the level, so a pure blue is not dark. The
            // right and lower edges, x1 and y1, are outside the area.
            dark += p.r <= level && p.g <= level && p.b <= level;
            ++all;
        }
    }
    return all != 0 ? static_cast<double>(dark) / static_cast<double>(all) : 0.0;
}

std::expected<Image, std::string> screenshot(const VirtualDisplay& display, const std::string& window)
{
    // Xlib's default handler ends the process on a protocol error (a window that has gone, for
    // example); record it instead and report it as a failed screenshot.
    static int x_error = 0;
    // A lambda without captures is needed for Xlib's plain function pointer, hence the static
    // x_error. Handler and variable are shared by the whole process, so screenshots are to be
    // taken from one thread at a time.
    XSetErrorHandler([](::Display*, XErrorEvent* event) {
        x_error = event->error_code;
        return 0;
    });
    // Clears what an earlier failed call left, which would otherwise make this one fail too.
    x_error = 0;

    ::Display* connection = XOpenDisplay(display.name().c_str());
    if (connection == nullptr) return std::unexpected("cannot open display " + display.name());
    // Base 0 takes the decimal ids that xdotool prints as well as hexadecimal ones with 0x.
    const ::Window target = window == "root" ? DefaultRootWindow(connection)
                                             : static_cast<::Window>(std::strtoul(window.c_str(), nullptr, 0));
    XWindowAttributes attributes{};
    XImage* pixels = nullptr;
    if (XGetWindowAttributes(connection, target, &attributes) != 0) {
        // A window that is unmapped or partly off the screen is a protocol error here, which the
        // handler records.
        pixels = XGetImage(connection, target, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    }
    // Waits until the server has answered everything, so that an error still on its way is
    // recorded before x_error is tested.
    XSync(connection, False);
    if (pixels == nullptr || x_error != 0) {
        if (pixels != nullptr) XDestroyImage(pixels);
        XCloseDisplay(connection);
        return std::unexpected("cannot read window " + window + " (X error " + std::to_string(x_error) + ")");
    }

    // Each channel is read through its mask, so any 24- or 32-bit TrueColor layout works.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // Without a set bit the loop below would never end.
        if (mask == 0) return std::uint8_t{0};
        int shift = 0;
        while (((mask >> shift) & 1UL) == 0) ++shift;
        // The largest value the channel can hold, used to scale it to 0 to 255: a mask of
        // 0x3ff00000 gives shift 20 and max 1023, and a full 1023 becomes 255.
        const unsigned long max = mask >> shift;
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255UL / max);
    };
    Image image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            image.rgb.push_back(channel(pixel, pixels->red_mask));
            image.rgb.push_back(channel(pixel, pixels->green_mask));
            image.rgb.push_back(channel(pixel, pixels->blue_mask));
        }
    }
    XDestroyImage(pixels);
    XCloseDisplay(connection);
    return image;
}

bool near(Rgb pixel, Rgb want, int tolerance)
{
    return std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
           std::abs(pixel.b - want.b) <= tolerance;
}

bool plain(const Image& image, Rgb want, int tolerance)
{
    // Samples a grid of points, not every pixel: at 1280 x 720 that is 5 rows from y = 72 and 9
    // columns from x = 71, so 45 points. Anything small between them goes unseen. The image has to
    // be at least 9 wide and 5 high, or a step would be 0.
    for (int y = image.height / 10; y < image.height; y += image.height / 5) {
        for (int x = image.width / 18; x < image.width; x += image.width / 9) {
            if (!near(image.at(x, y), want, tolerance)) return false;
        }
    }
    return true;
}

bool wait_for_first_picture(const VirtualDisplay& display, const std::string& window, Duration timeout)
{
    return eventually(timeout, [&] {
        const auto shot = screenshot(display, window);
        // The picture is compared with its own pixel near the corner, so the sky's colour need not
        // be known here. A failed screenshot or another width counts as not drawn yet.
        return shot && shot->width == 1280 && !plain(*shot, shot->at(20, 20), 2);
    }, Duration(50));
}

// Returns an empty string when all went well, otherwise what went wrong, with the game's console
// text once it is running.
std::string start_and_close(const std::filesystem::path& binary, const std::filesystem::path& working_dir)
{
    auto display = VirtualDisplay::start(1600, 900);
    if (!display) return display.error();
    LaunchOptions options = game_options(*display);
    options.binary = binary;
    options.working_dir = working_dir;
    auto game = Process::launch(options);
    if (!game) return game.error();
    // Reads the output when called, so a message carries what the game had printed by the time of
    // the failure.
    const auto console = [&] { return "\n--- console:\n" + game->stdout_text() + game->stderr_text(); };

    const auto window = find_window(*display, game_title, 60s);
    if (!window) return "no window titled \"" + std::string(game_title) + "\"" + console();
    // The first frames: most of the window shows something other than black.
    const bool drawn = eventually(60s, [&] {
        const auto shot = screenshot(*display, *window);
        return shot && shot->dark_fraction(0, 0, shot->width, shot->height) < 0.5;
    });
    if (!drawn) return "the window stayed black" + console();
    game->terminate();
    const auto status = game->wait(20s);
    // An empty optional is unequal to 0 as well, so a game still running after the wait is
    // reported here too, as "no end".
    if (status != 0)
        return "after SIGTERM the game ended with " + (status ? "status " + std::to_string(*status) : "no end") +
               console();
    return {};
}

// ---- Disk audio ----------------------------------------------------------------------------

std::vector<std::int16_t> read_disk_audio(const std::filesystem::path& file)
{
    const std::string bytes = read_file(file);
    // An odd last byte, half a sample, is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first: 0x34 0x12 is 0x1234, and 0xFE 0xFF is -2. Going through unsigned char
        // keeps a byte above 127 from being sign-extended and spoiling the other half.
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

double loudness(const std::vector<std::int16_t>& samples, std::size_t first_frame, std::size_t frames)
{
    // A frame is two samples, one per channel: frame 100 and a length of 50 cover samples 200 to
    // 299. Both ends are held to the data, so a stretch reaching past the end is measured over
    // what there is.
    const std::size_t begin = std::min(samples.size(), first_frame * 2);
    const std::size_t end = std::min(samples.size(), (first_frame + frames) * 2);
    // Nothing to measure counts as silence and avoids dividing by zero.
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    // The root of the mean square over both channels together: samples of 300 and -300 in turn
    // give 300, where a plain mean would give 0.
    return std::sqrt(sum / static_cast<double>(end - begin));
}

}  // namespace quillow::e2e
