#pragma once
// Black-box harness for the shipped game: runs the built `quillow` binary as a separate process,
// on a private virtual X display, and looks at it only from outside (console, exit status,
// window, screen pixels, the sound it writes). Every wait has a timeout, so a stuck game or tool
// fails the test instead of hanging it.
//
//   VirtualDisplay     starts Xvfb on a display number not handed out lately (a machine-wide
//                      counter from :400 on), stops it when destroyed and waits until it has
//                      gone. `VirtualDisplay::start()` returns it or an error.
//   LaunchOptions      binary, arguments, working directory (the repo root by default, so data/
//                      is found) and environment changes on top of the test's own environment:
//                      a value sets a variable, std::nullopt removes it.
//   Process            a launched program with stdout and stderr captured to files. `wait`
//                      with a timeout gives the exit status (128 + n for death by signal n),
//                      `terminate` sends SIGTERM, `stdout_text`/`stderr_text` read what it wrote
//                      so far, `wait_for_stdout` polls for a text. The destructor kills and reaps
//                      a process that is still running.
//   run_to_exit        launch, wait (killing it on timeout) and collect status and output.
//   run_command        the same for helper tools (xdotool, dpkg, cmake), argv style.
//   eventually         polls a condition until it holds or a timeout passes.
//   wait_for_first_picture  the game's first picture over its window's plain loading colour.
//   reported_steps     the game's own clock, read from its console: scenes that listen from a
//                      given step on are pressed once that step has come, not after a guess.
//   cpu_time           the CPU time a process has used, from /proc.
//   Window manager     start_window_manager runs evilwm on a display, for tests that need
//                      fullscreen requests carried out, or openbox, for minimising.
//   Window helpers     find_window (xdotool search --sync --onlyvisible --name), window_name,
//                      window_geometry, window_size, tap_key (keydown, ~100 ms, keyup, by X
//                      keycode: keys::space and friends), screenshot (one window or the root read
//                      back with Xlib's XGetImage, as RGB pixels; a few ms, where ImageMagick's
//                      import takes ~1 s).
//   start_and_close    the whole launch of an installed game: window, a picture, a clean SIGTERM.
//   Disk audio         with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE the game writes its mix
//                      as raw signed 16-bit stereo at 44 100 Hz, in real time; read_disk_audio
//                      and loudness measure it.
//
// Typical use:
//   auto display = VirtualDisplay::start();              // ASSERT_TRUE(display) << display.error()
//   auto game = Process::launch(game_options(*display, audio_file));
//   auto window = find_window(*display, game_title, 30s);
//   tap_key(*display, keys::space);
//   Image shot = screenshot(*display, *window);
//   game->terminate(); auto status = game->wait(10s);
// Failing starts that would open a message box must run with DISPLAY unset (no display at all):
// under Xvfb a box waits for a click forever.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillow::e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// The title of the game's window.
inline constexpr std::string_view game_title = "Quillow - by Rennik for tessaline";

// The game binary of this build and the repository it was built from.
std::filesystem::path game_binary();
std::filesystem::path source_dir();

// A fresh, empty directory for one test's files, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class VirtualDisplay {
public:
    // Starts `Xvfb :N -displayfd FD -screen 0 WxHx24 -nolisten tcp -noreset` and waits until it
    // is ready.
    static std::expected<VirtualDisplay, std::string> start(int width = 1920, int height = 1080,
                                                            Duration timeout = 15s);
    VirtualDisplay(VirtualDisplay&& other) noexcept;
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;
    ~VirtualDisplay();

    // The DISPLAY value, for example ":3".
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    VirtualDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
    pid_t pid_ = -1;
    std::string name_;
};

// Environment changes: a value sets the variable, std::nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct LaunchOptions {
    std::filesystem::path binary = game_binary();
    std::vector<std::string> args;  // after the program name
    std::filesystem::path working_dir = source_dir();
    EnvChanges env;
};

// The game in a window on `display`, whatever video driver the test itself was given. Its mix goes
// to `audio_file` through SDL's disk driver, or with no file to the dummy driver.
LaunchOptions game_options(const VirtualDisplay& display, const std::filesystem::path& audio_file = {});

class Process {
public:
    static std::expected<Process, std::string> launch(const LaunchOptions& options);
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    ~Process();

    [[nodiscard]] pid_t pid() const { return pid_; }
    // The exit status once the process has ended within `timeout`: its exit code, or 128 + the
    // signal that killed it. std::nullopt while it still runs.
    std::optional<int> wait(Duration timeout);
    [[nodiscard]] bool running();
    void terminate();  // SIGTERM
    void kill();       // SIGKILL

    [[nodiscard]] std::string stdout_text() const;
    [[nodiscard]] std::string stderr_text() const;
    // Polls standard output until it contains `needle`.
    bool wait_for_stdout(std::string_view needle, Duration timeout) const;

private:
    Process(pid_t pid, std::filesystem::path out, std::filesystem::path err, std::filesystem::path dir)
        : pid_(pid), out_(std::move(out)), err_(std::move(err)), dir_(std::move(dir)) {}
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path out_;
    std::filesystem::path err_;
    std::filesystem::path dir_;  // holds the two capture files; removed with the process
};

struct RunResult {
    int status = -1;  // exit code, 128 + signal, or -1 when it could not start
    bool timed_out = false;
    std::string out;
    std::string err;
    // Both streams, for failure messages.
    [[nodiscard]] std::string output() const { return out + err; }
};

// Runs to the end; a process still running after `timeout` is killed and marked timed out.
RunResult run_to_exit(const LaunchOptions& options, Duration timeout);
// A helper tool, looked up on PATH, with DISPLAY set to `display` when it is not empty and `env`
// changes on top.
RunResult run_command(const std::vector<std::string>& argv, const std::string& display, Duration timeout = 10s,
                      const EnvChanges& env = {});

// Polls `condition` every `every` until it holds (true) or `timeout` has passed (false).
template <class Condition>
bool eventually(Duration timeout, Condition&& condition, Duration every = 100ms)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(every);
    }
}

// The think steps a game has reported so far: the sum of its once-a-second "Think FPS" counts
// in `console`. Never more than it has run, whatever the wall clock did meanwhile.
std::size_t reported_steps(std::string_view console);
// Polls the game's console until it has reported at least `steps` think steps.
bool wait_for_steps(const Process& game, std::size_t steps, Duration timeout);

// The CPU time `pid` has used so far, all its threads, user and system.
std::optional<Duration> cpu_time(pid_t pid);

// evilwm carries out fullscreen requests; openbox also minimises (iconifies) windows.
enum class WindowManager { evilwm, openbox };

// Runs a window manager on `display` and waits until it has taken charge of the screen.
std::expected<Process, std::string> start_window_manager(const VirtualDisplay& display,
                                                         WindowManager manager = WindowManager::evilwm,
                                                         Duration timeout = 10s);

// X keycodes (not keysyms: by name, the right-hand modifiers also press the left ones).
namespace keys {
inline constexpr int space = 65;
inline constexpr int return_key = 36;
inline constexpr int left_shift = 50;
inline constexpr int left_ctrl = 37;
inline constexpr int right_shift = 62;
inline constexpr int right_ctrl = 105;
inline constexpr int z = 52;
inline constexpr int x = 53;
inline constexpr int f11 = 95;
}  // namespace keys

// Waits until a visible window whose title is exactly `title` exists; returns its id.
std::optional<std::string> find_window(const VirtualDisplay& display, std::string_view title, Duration timeout);
std::optional<std::string> window_name(const VirtualDisplay& display, const std::string& window);
struct Size {
    int width = 0;
    int height = 0;
};
std::optional<Size> window_size(const VirtualDisplay& display, const std::string& window);
// Size and the position of the window's top-left corner on the screen.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<Geometry> window_geometry(const VirtualDisplay& display, const std::string& window);
// Holds the key down for `hold` so a once-per-tick keyboard poll sees it. False if xdotool failed.
bool tap_key(const VirtualDisplay& display, int keycode, Duration hold = 100ms);

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows from the top, three bytes per pixel
    [[nodiscard]] Rgb at(int x, int y) const;
    // The share of pixels in [x0, x1) x [y0, y1) whose channels all stay at or below `level`.
    [[nodiscard]] double dark_fraction(int x0, int y0, int x1, int y1, int level = 8) const;
};
// A picture of one window's content (or of the whole screen with window "root").
std::expected<Image, std::string> screenshot(const VirtualDisplay& display, const std::string& window = "root");
// Whether every channel of `pixel` is within `tolerance` of `want`.
bool near(Rgb pixel, Rgb want, int tolerance);
// Whether a grid of 9 x 5 points spread over the whole image are all near `want`: a plain fill.
bool plain(const Image& image, Rgb want, int tolerance);
// Waits up to `timeout` for the 1280 x 720 `window` to show more than one colour: the game's
// first picture, over the plain colour its window shows while the sheet loads.
bool wait_for_first_picture(const VirtualDisplay& display, const std::string& window, Duration timeout);

// Starts `binary` from `working_dir` on a fresh display without sound, waits for its window and
// for a picture that is mostly not black, then closes it with SIGTERM. Empty if all went well,
// else what went wrong, with the game's console.
std::string start_and_close(const std::filesystem::path& binary, const std::filesystem::path& working_dir);

// Disk audio output: interleaved signed 16-bit stereo frames at 44 100 Hz.
inline constexpr int disk_audio_rate = 44100;
std::vector<std::int16_t> read_disk_audio(const std::filesystem::path& file);
// Root mean square of the samples of frames [first_frame, first_frame + frames), 0..32768.
double loudness(const std::vector<std::int16_t>& samples, std::size_t first_frame, std::size_t frames);

}  // namespace quillow::e2e
