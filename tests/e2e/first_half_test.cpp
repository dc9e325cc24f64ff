// The shipped game from the start to the end of the focus scene, and its failing starts, seen
// from outside: window, console, exit status, screen pixels and the sound it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <regex>
#include <thread>

#include "tests/e2e/support/harness.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace {

using namespace quillow::e2e;
using Clock = std::chrono::steady_clock;

// Linear (0.9, 0.7, 0.8) on the sRGB framebuffer.
constexpr Rgb focus_pink{243, 218, 231};

// The step from which the title card takes a press, with a few to spare.
constexpr std::size_t title_listens = 610;

// Points near the window's edges: clear of the focus head, its hints and the letterbox.
constexpr std::array<std::array<int, 2>, 4> edge_points = {{{20, 300}, {1260, 300}, {20, 420}, {1260, 420}}};

bool all_points(const Image& image, auto&& test)
{
    return std::ranges::all_of(edge_points, [&](const auto& p) { return test(image.at(p[0], p[1])); });
}
bool white(const Image& image)
{
    return all_points(image, [](Rgb c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; });
}
bool pink(const Image& image)
{
    return all_points(image, [](Rgb c) { return near(c, focus_pink, 6); });
}

// What the edge points showed, for failure messages.
std::string describe(const Image& image)
{
    std::ostringstream text;
    for (const auto& p : edge_points) {
        const Rgb c = image.at(p[0], p[1]);
        text << "(" << p[0] << "," << p[1] << ")=" << int(c.r) << "," << int(c.g) << "," << int(c.b) << " ";
    }
    return text.str();
}

struct Poll {
    std::optional<Clock::time_point> held_at;  // when `test` first held
    std::string last;                          // the last screenshot's edge points, or its error
};

// Takes screenshots until `test` holds or `timeout` passes.
Poll poll_screen(const VirtualDisplay& display, const std::string& window, Duration timeout, auto&& test)
{
    Poll poll;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto shot = screenshot(display, window);
        if (!shot) {
            poll.last = shot.error();
        } else if (shot->width != 1280 || shot->height != 720) {
            poll.last = "window is " + std::to_string(shot->width) + "x" + std::to_string(shot->height);
        } else {
            poll.last = describe(*shot);
            if (test(*shot)) {
                poll.held_at = Clock::now();
                break;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return poll;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ShippedGame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto started = VirtualDisplay::start();
        if (started) {
            display = std::make_unique<VirtualDisplay>(std::move(*started));
        } else {
            display_error = started.error();
        }
    }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override { ASSERT_NE(display, nullptr) << display_error; }

    static inline std::unique_ptr<VirtualDisplay> display;
    static inline std::string display_error;
};

// Start, intro, a press into the focus scene, ten presses, the wait that ends it, SIGTERM.
TEST_F(ShippedGame, PlaysFromTheIntroThroughTheFocusScene)
{
    TempDir dir;
    const auto sound = dir.path() / "sound.raw";
    auto game = Process::launch(game_options(*display, sound));
    ASSERT_TRUE(game) << game.error();

    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window; stdout:\n" << game->stdout_text() << "\nstderr:\n" << game->stderr_text();
    EXPECT_EQ(window_name(*display, *window), std::string(game_title));
    const auto size = window_size(*display, *window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1280);
    EXPECT_EQ(size->height, 720);

    // The window shows the intro's plain sky while the sheet loads (seconds on a loaded machine),
    // and the intro starts, music and all, once it has. Its music is there within the first
    // second of its first picture. The mix is written in real time, so wait until that second is
    // on disk.
    ASSERT_TRUE(wait_for_first_picture(*display, *window, 120s)) << "the intro never drew over its sky; stdout:\n" << game->stdout_text();
    const std::size_t frames_at_intro = std::filesystem::file_size(sound) / 4;
    {
        const std::size_t first_second = frames_at_intro + disk_audio_rate;
        const bool written = eventually(30s, [&] { return std::filesystem::file_size(sound) / 4 >= first_second; });
        ASSERT_TRUE(written) << "the first second of sound was not written within 30 s";
        const auto samples = read_disk_audio(sound);
        double loudest = 0.0;
        for (std::size_t frame = 0; frame < first_second; frame += 1024) {
            loudest = std::max(loudest, loudness(samples, frame, 1024));
        }
        EXPECT_GT(loudest, 300.0) << "silence in the first second (" << samples.size() / 2 << " frames written)";
    }

    // The title listens from its 600th step on. A loaded machine can run the game behind the wall
    // clock, so the game's own count of steps says when; then one press leads through white to
    // the pink focus screen.
    ASSERT_TRUE(wait_for_steps(*game, title_listens, 120s))
        << "the game reported " << reported_steps(game->stdout_text()) << " steps in 120 s";
    ASSERT_TRUE(tap_key(*display, keys::space));
    const Poll faded = poll_screen(*display, *window, 30s, white);
    EXPECT_TRUE(faded.held_at) << "no white fade after the press; last seen " << faded.last;
    const Poll focus = poll_screen(*display, *window, 30s, pink);
    ASSERT_TRUE(focus.held_at) << "no pink focus screen; last seen " << focus.last;

    // Ten presses finish the design, on keys from across the binding.
    const std::array<int, 10> presses = {keys::space, keys::return_key, keys::left_shift, keys::left_ctrl,
                                         keys::right_shift, keys::right_ctrl, keys::z, keys::x, keys::space,
                                         keys::space};
    for (const int key : presses) {
        ASSERT_TRUE(tap_key(*display, key));
        std::this_thread::sleep_for(200ms);
    }
    const auto finished = Clock::now();

    // Fifteen seconds of waiting end the scene: the screen fades to white, and not much before.
    const Poll ended = poll_screen(*display, *window, 60s, white);
    ASSERT_TRUE(ended.held_at) << "the focus scene did not end; last seen " << ended.last;
    EXPECT_GE(*ended.held_at - finished, 10s);

    game->terminate();
    const auto status = game->wait(15s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << game->stderr_text();

    // The console: the SDL version, the three driver lines in order, the controller line and the rate
    // reports.
    const auto lines = lines_of(game->stdout_text());
    ASSERT_GE(lines.size(), 5u) << game->stdout_text();
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Starting SDL version \d+\.\d+\.\d+)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Renderer: \S.*)"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Using OpenGL version \d+\.\d+ .*)"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Using GLSL version \d+\.\d+ .*)"))) << lines[3];
    const std::regex rate(R"(Think FPS: \d+ \(avg \d+\.\d\d ms\)\t\tDraw FPS: \d+ \(avg \d+\.\d\d ms\))");
    const std::regex overload(R"(Too much CPU work this frame, took \d+\.\d ms!)");
    // With no controller plugged in, the game says once that the keyboard plays.
    const std::string keyboard_only = "No game controller found: playing with the keyboard";
    EXPECT_LE(std::ranges::count(lines, keyboard_only), 1);
    int reports = 0;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        if (i == 4 && lines[i] == keyboard_only) continue;
        if (std::regex_match(lines[i], rate)) {
            reports += 1;
        } else {
            EXPECT_TRUE(std::regex_match(lines[i], overload)) << "unexpected line: " << lines[i];
        }
    }
    EXPECT_GE(reports, 30);
}

// ---- Failing starts: no display (DISPLAY unset), so no message box can block ----------------

EnvChanges headless(std::string audio_driver = "dummy")
{
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"SDL_AUDIODRIVER", std::move(audio_driver)}};
}

// A working directory whose data/ holds the sounds and music of the real one but its own sheet.
class DataCopy {
public:
    DataCopy()
    {
        std::filesystem::create_directory(data());
        for (const auto& entry : std::filesystem::directory_iterator(source_dir() / "data")) {
            const auto name = entry.path().filename();
            if (name != "texture.png") std::filesystem::create_symlink(entry.path(), data() / name);
        }
    }
    [[nodiscard]] std::filesystem::path root() const { return dir_.path(); }
    [[nodiscard]] std::filesystem::path data() const { return dir_.path() / "data"; }

private:
    TempDir dir_;
};

// The intro's linear (0.895, 0.92, 0.96) sky on the sRGB framebuffer.
constexpr Rgb intro_sky{243, 246, 250};

// Whether the whole window shows the sky, and nothing else.
bool only_sky(const Image& image) { return plain(image, intro_sky, 4); }

// An 8192 x 8192 sheet takes seconds to load: meanwhile the window shows the intro's sky, not
// black, and then the intro draws over it.
TEST_F(ShippedGame, ALargeSheetOpensOnTheIntrosSkyNotBlack)
{
    DataCopy copy;
    {
        const auto png = ostrel::test::scaled_sheet(source_dir() / "data" / "texture.png", 8192);
        std::ofstream(copy.data() / "texture.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    LaunchOptions options = game_options(*display);
    options.working_dir = copy.root();
    auto game = Process::launch(options);
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window" << game->stdout_text() << game->stderr_text();

    std::optional<Image> first;
    const bool shown = eventually(
        120s,
        [&] {
            auto shot = screenshot(*display, *window);
            if (!shot || shot->dark_fraction(0, 0, shot->width, shot->height) > 0.5) return false;
            first = std::move(*shot);
            return true;
        },
        20ms);
    ASSERT_TRUE(shown && first) << "the window stayed black";
    EXPECT_TRUE(only_sky(*first)) << "the first picture is not the plain sky but " << describe(*first);
    const Poll intro = poll_screen(*display, *window, 120s, [](const Image& image) { return !only_sky(image); });
    EXPECT_TRUE(intro.held_at) << "the intro never drew over the sky";

    game->terminate();
    EXPECT_EQ(game->wait(20s), 0) << game->stdout_text() << game->stderr_text();
}

TEST(BadStart, AnOptionShowsTheCommandlineHelp)
{
    for (const auto& [arg, name] : {std::pair{"-x", "x"}, std::pair{"-h", "h"}, std::pair{"--name=value", "name"}}) {
        LaunchOptions options;
        options.args = {"free", arg};
        options.env = headless();
        const RunResult run = run_to_exit(options, 30s);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1) << arg;
        EXPECT_EQ(run.out, "UnrecognizedOption(\"" + std::string(name) +
                               "\")\nCommand parsing failed. Run without options to use defaults.\n\nOptions:\n\n\n"
                               "(Messagebox could not be displayed)\n")
            << arg;
    }
}

TEST(BadStart, NoDisplay)
{
    LaunchOptions options;
    options.env = headless();
    const RunResult run = run_to_exit(options, 30s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    const auto lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 4u) << run.out;
    EXPECT_TRUE(lines[0].starts_with("Starting SDL version ")) << run.out;
    EXPECT_TRUE(lines[1].starts_with("A panic error occurred on ")) << run.out;
    EXPECT_TRUE(lines[2].starts_with("Could not initialize SDL video subsystem: ")) << run.out;
    EXPECT_EQ(lines.back(), "(Messagebox could not be displayed)");
}

// Without data the first sound effect fails in the audio set-up, before any window, on stderr,
// naming the folder it looked in.
TEST(BadStart, NoDataDirectory)
{
    TempDir empty;
    LaunchOptions options;
    options.working_dir = empty.path();
    options.env = headless();
    const RunResult run = run_to_exit(options, 30s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_NE(run.status, 0);
    EXPECT_LT(run.status, 128) << "died by a signal";
    EXPECT_NE(run.err.find("data/flower_grow.wav"), std::string::npos) << run.err;
    // Named absolute: a player who started it from a menu cannot see where it was started.
    const auto folder = std::filesystem::canonical(empty.path()) / "data";
    EXPECT_NE(run.err.find("\nData folder searched: \"" + folder.string() + "\"\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Starting SDL version"), std::string::npos) << run.out;
}

// A missing or damaged sheet: the offscreen video driver lets start-up reach the sheet.
TEST(BadStart, MissingOrDamagedSheet)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        const char* report;
    };
    // The report (the box's text) names the sheet by its absolute path, and why.
    for (const Case& c : {Case{"missing", std::nullopt, "Could not load \"%\": No such file or directory"},
                          Case{"damaged", "this is not a PNG file", "Failed to read PNG \"%\": "}}) {
        SCOPED_TRACE(c.name);
        DataCopy copy;
        if (c.content) std::ofstream(copy.data() / "texture.png", std::ios::binary) << *c.content;
        std::string report = c.report;
        report.replace(report.find('%'), 1, (std::filesystem::canonical(copy.data()) / "texture.png").string());
        LaunchOptions options;
        options.working_dir = copy.root();
        options.env = headless();
        options.env["SDL_VIDEODRIVER"] = "offscreen";
        const RunResult run = run_to_exit(options, 60s);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("A panic error occurred on "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("(Messagebox could not be displayed)"), std::string::npos) << run.out;
    }
}

// A copy of the data whose intro track is replaced by `make` (given the track's path).
void with_intro_track(const DataCopy& copy, const std::function<void(const std::filesystem::path&)>& make)
{
    std::filesystem::create_symlink(source_dir() / "data" / "texture.png", copy.data() / "texture.png");
    std::filesystem::remove(copy.data() / "OST.ogg");
    make(copy.data() / "OST.ogg");
}

LaunchOptions offscreen_in(const DataCopy& copy, EnvChanges env)
{
    LaunchOptions options;
    options.working_dir = copy.root();
    options.env = std::move(env);
    options.env["SDL_VIDEODRIVER"] = "offscreen";
    return options;
}

// The intro's track cannot be read: the report (the box's text) names it by its absolute path and
// gives the system's reason.
TEST(BadStart, UnreadableMusicNamesItsPathAndWhy)
{
    DataCopy copy;
    with_intro_track(copy, [](const auto& track) { std::filesystem::create_directory(track); });
    const RunResult run = run_to_exit(offscreen_in(copy, headless()), 60s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    const std::string report = "Could not open music \"" +
                               (std::filesystem::canonical(copy.data()) / "OST.ogg").string() +
                               "\": \"Is a directory\"\n(Messagebox could not be displayed)";
    EXPECT_NE(run.out.find("A panic error occurred on "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
}

// A track saved as an MS ADPCM WAV, which SDL2_mixer's own music reader refuses, plays as the intro's
// music: heard in the mix the game writes.
TEST(Music, AnAdpcmWavPlaysAsTheIntroTrack)
{
    DataCopy copy;
    with_intro_track(copy, [](const auto& track) {
        const RunResult sox = run_command({"sox", (source_dir() / "data" / "flower_grow.wav").string(), "-t", "wav",
                                           "-e", "ms-adpcm", track.string()},
                                          "");
        ASSERT_EQ(sox.status, 0) << sox.output();
    });
    TempDir dir;
    const auto sound = dir.path() / "sound.raw";
    EnvChanges env = headless("disk");
    env["SDL_DISKAUDIOFILE"] = sound.string();
    auto game = Process::launch(offscreen_in(copy, env));
    ASSERT_TRUE(game) << game.error();
    // The intro starts its track on its first step: after a second of play by the game's own count,
    // three seconds of the mix as it is written in real time. (The mix runs from the device's
    // opening, so on a loaded machine its first seconds may come before the first step.)
    ASSERT_TRUE(wait_for_steps(*game, 60, 60s)) << game->stdout_text() << game->stderr_text();
    const auto mixed_frames = [&] {
        std::error_code missing;
        const auto bytes = std::filesystem::file_size(sound, missing);
        return missing ? std::size_t{0} : static_cast<std::size_t>(bytes / 4);
    };
    const std::size_t from = mixed_frames();
    constexpr std::size_t frames = 3 * disk_audio_rate;
    const bool written = eventually(60s, [&] { return mixed_frames() >= from + frames || !game->running(); });
    ASSERT_TRUE(written && game->running()) << game->stdout_text() << game->stderr_text();
    const auto samples = read_disk_audio(sound);
    double loudest = 0.0;
    for (std::size_t frame = from; frame < from + frames; frame += 1024) {
        loudest = std::max(loudest, loudness(samples, frame, 1024));
    }
    EXPECT_GT(loudest, 300.0) << "no music in the three seconds after the first second of play";
    game->terminate();
    EXPECT_EQ(game->wait(20s), 0) << game->stdout_text() << game->stderr_text();
}

TEST(BadStart, NoAudioDevice)
{
    LaunchOptions options;
    options.env = headless("no-such-audio-driver");
    RunResult run = run_to_exit(options, 30s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_NE(run.status, 0);
    EXPECT_LT(run.status, 128) << "died by a signal";
    EXPECT_NE(run.err.find("SDL_Mixer device open failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Starting SDL version"), std::string::npos) << run.out;

    // The default driver, where the machine has no sound card.
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound device";
    options.env["SDL_AUDIODRIVER"] = std::nullopt;
    run = run_to_exit(options, 30s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("SDL_Mixer device open failed"), std::string::npos) << run.err;
}

}  // namespace
