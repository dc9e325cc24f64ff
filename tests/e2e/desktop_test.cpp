// The shipped game as a desktop treats it: minimised under a window manager, stopped and
// continued like a suspended laptop, started from a menu in a folder without its data. Seen from
// outside: console, CPU time, windows, pixels and exit status.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/support/harness.hpp"
#include "tests/e2e/support/playing.hpp"

namespace {

using namespace quillow::e2e;

struct Report {
    std::size_t think = 0;
    std::size_t draw = 0;
};

// The rate reports in `console` from byte `from` on.
std::vector<Report> reports_in(std::string_view console, std::size_t from)
{
    static const std::regex line(R"(Think FPS: (\d+) \(avg \d+\.\d\d ms\)\t\tDraw FPS: (\d+) \(avg \d+\.\d\d ms\))");
    std::vector<Report> reports;
    const std::string text(console.substr(std::min(from, console.size())));
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        reports.push_back({std::stoul((*it)[1]), std::stoul((*it)[2])});
    }
    return reports;
}

// Polls the console until a report from byte `from` on passes `test`.
bool wait_for_report(const Process& game, std::size_t from, Duration timeout, auto&& test)
{
    return eventually(timeout, [&] { return std::ranges::any_of(reports_in(game.stdout_text(), from), test); }, 50ms);
}

std::string console(const Process& game) { return "\n--- console:\n" + game.stdout_text() + game.stderr_text(); }

// CPU time the game uses over the next ten seconds.
std::optional<Duration> cpu_over_ten_seconds(const Process& game)
{
    const auto before = cpu_time(game.pid());
    std::this_thread::sleep_for(10s);
    const auto after = cpu_time(game.pid());
    if (!before || !after) return std::nullopt;
    return *after - *before;
}

bool drawn(const Report& r) { return r.draw > 0; }

// How wide the intro's central head shows its pale blue core across the middle row, in pixels: the
// camera pulls back from it through the intro, so it narrows as the intro goes on.
int core_width(const Image& image)
{
    const auto core = [&](int x) {
        const Rgb c = image.at(x, image.height / 2);
        return c.r >= 120 && c.g >= c.r + 20 && c.b >= c.g + 15;
    };
    const int centre = image.width / 2;
    if (!core(centre)) return 0;
    int left = centre;
    int right = centre;
    while (left > 0 && core(left - 1)) --left;
    while (right + 1 < image.width && core(right + 1)) ++right;
    return right - left + 1;
}

// Minimised in the intro, the game draws nothing and rests between its think steps, which go on;
// restored, it draws again.
TEST(Desktop, MinimisedItRestsAndDrawsAgainWhenRestored)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    auto manager = start_window_manager(*display, WindowManager::openbox);
    ASSERT_TRUE(manager) << manager.error();
    auto game = Process::launch(game_options(*display));
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window" << console(*game);
    ASSERT_TRUE(wait_for_report(*game, 0, 60s, drawn)) << "no frame drawn" << console(*game);

    const auto visible = cpu_over_ten_seconds(*game);
    ASSERT_TRUE(visible);

    const std::size_t minimised_at = game->stdout_text().size();
    ASSERT_EQ(run_command({"xdotool", "windowminimize", *window}, display->name()).status, 0);
    // A whole second without a frame says the game saw it.
    ASSERT_TRUE(wait_for_report(*game, minimised_at, 30s, [](const Report& r) { return r.draw == 0; }))
        << "still drawing while minimised" << console(*game);
    const std::size_t hidden_from = game->stdout_text().size();
    const auto minimised = cpu_over_ten_seconds(*game);
    ASSERT_TRUE(minimised);
    std::cout << "CPU time over 10 s in the intro: " << visible->count() << " ms visible, " << minimised->count()
              << " ms minimised\n";
    EXPECT_LT(minimised->count() * 10, visible->count());

    // Meanwhile the story went on, undrawn.
    const auto hidden_reports = reports_in(game->stdout_text(), hidden_from);
    EXPECT_GE(hidden_reports.size(), 5u) << console(*game);
    for (const Report& r : hidden_reports) {
        EXPECT_GT(r.think, 0u);
        EXPECT_EQ(r.draw, 0u);
    }

    const std::size_t restored_at = game->stdout_text().size();
    ASSERT_EQ(run_command({"xdotool", "windowactivate", *window}, display->name()).status, 0);
    EXPECT_TRUE(wait_for_report(*game, restored_at, 30s, drawn)) << "no frame drawn after restoring" << console(*game);

    game->terminate();
    const auto status = game->wait(15s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << console(*game);
}

// Stopped for five seconds halfway to the title (a suspended laptop, a debugger), the game does not
// race through the time it missed: one overload line names the time dropped, the rate reports
// start again a second later instead of owing the stopped seconds, and the intro goes on zooming
// from about where it was, the title still to come.
TEST(Desktop, StoppedForFiveSecondsTheIntroDropsWhatItMissed)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    auto game = Process::launch(game_options(*display));
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window" << console(*game);
    // The title card starts to fade in at step 600; five seconds raced through from here would
    // reach it.
    constexpr std::size_t title_shows = 600;
    ASSERT_TRUE(wait_for_steps(*game, 300, 120s)) << console(*game);

    const auto before = screenshot(*display, *window);
    ASSERT_TRUE(before);
    const int width_before = core_width(*before);
    ASSERT_GT(width_before, 0) << "the intro's central head does not fill the middle";
    ASSERT_EQ(::kill(game->pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(5s);
    const std::size_t stopped_at = game->stdout_text().size();
    ASSERT_EQ(::kill(game->pid(), SIGCONT), 0);

    static const std::regex overload(R"(Too much CPU work this frame, took (\d+\.\d) ms!\n)");
    std::smatch line;
    std::string text;
    const bool said = eventually(
        30s,
        [&] {
            text = game->stdout_text().substr(stopped_at);
            return std::regex_search(text, line, overload);
        },
        20ms);
    ASSERT_TRUE(said) << "no overload line after the stop" << console(*game);
    EXPECT_GE(std::stod(line[1]), 4000.0) << line[0];
    // What comes in the second after the line: at most one rate report, and no second line.
    const std::size_t dropped_at = stopped_at + static_cast<std::size_t>(line.position(0) + line.length(0));
    std::this_thread::sleep_for(1s);
    const std::string next_second = game->stdout_text().substr(dropped_at);
    EXPECT_LE(reports_in(next_second, 0).size(), 1u) << console(*game);
    EXPECT_EQ(next_second.find("Too much CPU work"), std::string::npos) << console(*game);

    // Still the intro on screen, its camera still pulling back from the central head, and moving.
    const auto first = screenshot(*display, *window);
    std::this_thread::sleep_for(500ms);
    const auto second = screenshot(*display, *window);
    ASSERT_TRUE(first && second);
    const int width_after = core_width(*first);
    EXPECT_GT(width_after, 0) << "the intro's central head no longer fills the middle";
    EXPECT_LE(width_after, width_before) << "the camera went forward";
    EXPECT_NE(first->rgb, second->rgb) << "the intro stood still";

    // The first report after the line counts about a second of steps, where racing through the
    // stop would count over 300.
    ASSERT_TRUE(eventually(30s, [&] { return !reports_in(game->stdout_text(), dropped_at).empty(); }))
        << console(*game);
    const std::string after = game->stdout_text();
    EXPECT_LT(reports_in(after, dropped_at).front().think, 150u) << console(*game);
    EXPECT_LT(reported_steps(after), title_shows) << console(*game);

    game->terminate();
    const auto status = game->wait(15s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << console(*game);
}

// The id of a window titled exactly `title`, from the whole window tree. (xdotool's search does
// not see SDL's message box, whose name is a UTF-8 string.)
std::optional<std::string> window_titled(const VirtualDisplay& display, std::string_view title)
{
    const RunResult tree = run_command({"xwininfo", "-root", "-tree"}, display.name());
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"" + std::string(title) + "\"") == std::string::npos) continue;
        std::istringstream words(line);
        std::string id;
        words >> id;
        return id;
    }
    return std::nullopt;
}

// Started from a menu in a folder without data/, the game says why in a box that names the folder
// it looked in and waits for the player; closed, it ends with the status it has without a display.
TEST(Desktop, StartedWithoutDataItSaysWhyInABoxNamingTheFolder)
{
    TempDir empty;
    const std::string folder = (std::filesystem::canonical(empty.path()) / "data").string();
    const std::string reason =
        "Could not open sound effect \"" + folder + "/flower_grow.wav\": \"No such file or directory\"";
    const std::string named = "\nData folder searched: \"" + folder + "\"\n";

    LaunchOptions headless;
    headless.working_dir = empty.path();
    headless.env = {{"DISPLAY", std::nullopt},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"SDL_VIDEODRIVER", std::nullopt},
                    {"SDL_AUDIODRIVER", "dummy"}};
    const RunResult without_display = run_to_exit(headless, 30s);
    ASSERT_FALSE(without_display.timed_out);
    EXPECT_NE(without_display.status, 0);
    EXPECT_LT(without_display.status, 128) << "died by a signal";
    EXPECT_NE(without_display.err.find(reason), std::string::npos) << without_display.err;
    EXPECT_NE(without_display.err.find(named), std::string::npos) << without_display.err;

    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    LaunchOptions options = game_options(*display);
    options.working_dir = empty.path();
    auto game = Process::launch(options);
    ASSERT_TRUE(game) << game.error();
    std::optional<std::string> box;
    ASSERT_TRUE(eventually(30s, [&] { return (box = window_titled(*display, "Panic Error")).has_value(); }))
        << "no box" << console(*game);

    // It waits for the player, the same text already on standard error.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game->running());
    EXPECT_NE(game->stderr_text().find(reason), std::string::npos) << console(*game);
    EXPECT_NE(game->stderr_text().find(named), std::string::npos) << console(*game);
    EXPECT_EQ(game->stdout_text(), "");

    // The box draws its text rather than keeping it where X could read it back: an error dialog,
    // with a good deal of light text on its dark face (more than its OK button's).
    const RunResult type = run_command({"xprop", "-id", *box, "_NET_WM_WINDOW_TYPE"}, display->name());
    EXPECT_NE(type.out.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type.output();
    const auto face = screenshot(*display, *box);
    ASSERT_TRUE(face) << face.error();
    std::size_t text_pixels = 0;
    for (int y = 0; y < face->height; ++y) {
        for (int x = 0; x < face->width; ++x) text_pixels += near(face->at(x, y), Rgb{209, 207, 205}, 40) ? 1 : 0;
    }
    EXPECT_GT(text_pixels, 1000u) << face->width << "x" << face->height;

    ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", *box}, display->name()).status, 0);
    ASSERT_TRUE(tap_key(*display, keys::return_key));
    const auto status = game->wait(30s);
    ASSERT_TRUE(status) << "still running after the box was closed" << console(*game);
    EXPECT_EQ(*status, without_display.status) << console(*game);
}

// Started with a 100 kB option, the game still shows its help in a box (cut to fit: X refuses a
// box that wide), while the console has the whole text; closed, the box ends it with status 1.
TEST(Desktop, AHugeOptionStillShowsTheHelpBox)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    LaunchOptions options = game_options(*display);
    const std::string option = "--" + std::string(100'000, 'a');
    options.args = {option};
    auto game = Process::launch(options);
    ASSERT_TRUE(game) << game.error();
    std::optional<std::string> box;
    ASSERT_TRUE(eventually(30s, [&] { return (box = window_titled(*display, "Commandline Help")).has_value(); }))
        << "no box" << console(*game).substr(0, 2000);
    EXPECT_NE(game->stdout_text().find("UnrecognizedOption(\"" + option.substr(2) + "\")"), std::string::npos);

    ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", *box}, display->name()).status, 0);
    ASSERT_TRUE(tap_key(*display, keys::return_key));
    const auto status = game->wait(30s);
    ASSERT_TRUE(status) << "still running after the box was closed";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(game->stdout_text().find("(Messagebox could not be displayed)"), std::string::npos);
}

}  // namespace
