// Playing the shipped game from outside; see playing.hpp.

#include "tests/e2e/support/playing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

namespace quillow::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A linear-light colour as the sRGB framebuffer stores it.
constexpr std::uint8_t srgb(double linear)
{
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(encoded * 255.0 + 0.5);
}
Rgb srgb(double r, double g, double b) { return Rgb{srgb(r), srgb(g), srgb(b)}; }

struct Backdrop {
    Scene scene;
    const char* name;
    Rgb color;
    std::size_t points_needed;  // of the sample points; heads and petals hide some of them
    int tolerance;
};

// Each scene's own background colour, as it clears the screen behind everything it draws.
const std::array<Backdrop, 7> backdrops{{
    {Scene::intro, "intro", srgb(0.895, 0.92, 0.96), 3, 3},
    {Scene::focus, "focus", srgb(0.9, 0.7, 0.8), 6, 3},
    {Scene::growing, "growing", srgb(0.93, 0.75, 0.38), 6, 3},
    {Scene::petal_flight, "petal-flight", srgb(1.0, 0.0, 0.1), 6, 3},
    {Scene::interlude, "interlude", srgb(0.9, 0.9, 0.9), 8, 3},
    {Scene::liftoff, "liftoff", srgb(1.0, 0.5, 0.29), 4, 3},
    // The cloud of dark heads is nearly the colour of space itself and counts as its backdrop.
    {Scene::space, "space", srgb(0.00375, 0.00375, 0.03), 6, 12},
}};

// Along the edges of the 1280 x 720 window, where the scenes' backgrounds show longest.
constexpr std::array<std::array<int, 2>, 12> sample_points{{{20, 20},
                                                            {320, 20},
                                                            {640, 20},
                                                            {960, 20},
                                                            {1260, 20},
                                                            {20, 360},
                                                            {1260, 360},
                                                            {20, 700},
                                                            {320, 700},
                                                            {640, 700},
                                                            {960, 700},
                                                            {1260, 700}}};

}  // namespace

Scene classify(const Image& image)
{
    const auto count = [&](auto&& test) {
        return static_cast<std::size_t>(
            std::ranges::count_if(sample_points, [&](const auto& p) { return test(image.at(p[0], p[1])); }));
    };
    if (count([](Rgb c) { return c.r >= 252 && c.g >= 252 && c.b >= 252; }) == sample_points.size()) {
        return Scene::white;
    }
    Scene best = Scene::unknown;
    std::size_t best_count = 0;
    for (const auto& backdrop : backdrops) {
        const std::size_t n = count([&](Rgb c) { return near(c, backdrop.color, backdrop.tolerance); });
        if (n >= backdrop.points_needed && n > best_count) {
            best = backdrop.scene;
            best_count = n;
        }
    }
    return best;
}

const char* scene_name(Scene scene)
{
    for (const auto& backdrop : backdrops) {
        if (backdrop.scene == scene) return backdrop.name;
    }
    return scene == Scene::white ? "white" : "unknown";
}

std::size_t end_card_pixels(const Image& image)
{
    std::size_t n = 0;
    for (int y = 500; y < 600; ++y) {
        for (int x = 440; x < 840; ++x) {
            const Rgb c = image.at(x, y);
            n += (c.r > 110 && c.r - c.b > 35) ? 1 : 0;
        }
    }
    return n;
}

void save_png(const Image& image, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const auto raw = std::filesystem::path(path).replace_extension(".ppm");
    {
        std::ofstream out(raw, std::ios::binary);
        out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    }
    const auto converted = run_command({"convert", raw.string(), "-resize", "640x360", path.string()}, "", 30s);
    EXPECT_EQ(converted.status, 0) << "convert failed: " << converted.err;
    std::filesystem::remove(raw);
}

namespace {

// The middle of the game's 1280 x 720 window, where the pointer goes before its button does.
std::vector<std::string> over_the_window(const Player& player, const char* then)
{
    return {"xdotool", "mousemove", "--window", player.window, "640", "360", then, "1"};
}

}  // namespace

bool press(const Player& player, Duration hold)
{
    if (player.hand == Hand::keyboard) return tap_key(*player.display, keys::space, hold);
    return run_command(over_the_window(player, "click"), player.display->name()).status == 0;
}

Held::Held(const Player& player) : player_(&player)
{
    const auto down = player.hand == Hand::keyboard
                          ? std::vector<std::string>{"xdotool", "keydown", std::to_string(keys::space)}
                          : over_the_window(player, "mousedown");
    held_ = run_command(down, player.display->name()).status == 0;
}

void Held::release()
{
    if (!held_) return;
    const auto up = player_->hand == Hand::keyboard
                        ? std::vector<std::string>{"xdotool", "keyup", std::to_string(keys::space)}
                        : std::vector<std::string>{"xdotool", "mouseup", "1"};
    run_command(up, player_->display->name());
    held_ = false;
}

Watcher::Watcher(const VirtualDisplay& display, Process& game, std::string window, std::filesystem::path sound,
                 std::filesystem::path shots)
    : display_(&display), game_(&game), window_(std::move(window)), sound_(std::move(sound)), shots_(std::move(shots))
{
}

std::optional<Image> Watcher::look()
{
    auto shot = screenshot(*display_, window_);
    if (!shot || shot->width != 1280 || shot->height != 720) return std::nullopt;
    std::size_t sound_frame = 0;
    if (!sound_.empty()) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(sound_, error);
        sound_frame = error ? 0 : static_cast<std::size_t>(bytes / 4);
    }
    const Scene scene = classify(*shot);
    looks.push_back({Clock::now(), scene, sound_frame, reported_steps(game_->stdout_text())});
    if (shots_.empty() || scene == Scene::white || scene == Scene::unknown) return std::move(*shot);
    const auto prefix = [&] { return std::to_string(saved_) + "-" + scene_name(scene); };
    if (runs_of(scene) > saved_runs_[index(scene)]) {
        ++saved_runs_[index(scene)];
        ++saved_;
        save_png(*shot, shots_ / (prefix() + ".png"));
        late_saved_ = Clock::now();
    } else if (Clock::now() - late_saved_ >= 5s) {
        // A later look at the same showing, once the scene has filled up.
        save_png(*shot, shots_ / (prefix() + "-late.png"));
        late_saved_ = Clock::now();
    }
    return std::move(*shot);
}

std::optional<Watcher::Clock::time_point> Watcher::wait_for(Scene scene, Duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && game_->running()) {
        if (look() && looks.back().scene == scene) return looks.back().time;
        std::this_thread::sleep_for(150ms);
    }
    return std::nullopt;
}

void Watcher::watch_until(Clock::time_point until)
{
    while (Clock::now() < until && game_->running()) {
        look();
        std::this_thread::sleep_for(150ms);
    }
}

std::vector<Scene> Watcher::sequence() const
{
    std::vector<Scene> order;
    Scene last = Scene::unknown;
    bool white_since = false;
    for (const auto& look : steady_looks()) {
        if (look.scene == Scene::white) white_since = true;
        if (look.scene == Scene::white || look.scene == Scene::unknown) continue;
        if (look.scene != last || white_since) order.push_back(look.scene);
        last = look.scene;
        white_since = false;
    }
    return order;
}

std::optional<std::pair<std::size_t, std::size_t>> Watcher::sound_span(Scene scene, std::size_t run) const
{
    std::size_t seen = 0;
    Scene last = Scene::unknown;
    bool white_since = false;
    std::optional<std::pair<std::size_t, std::size_t>> span;
    for (const auto& look : steady_looks()) {
        if (look.scene == Scene::white) white_since = true;
        if (look.scene == Scene::white || look.scene == Scene::unknown) continue;
        const bool new_run = look.scene != last || white_since;
        last = look.scene;
        white_since = false;
        if (look.scene != scene) {
            if (span && seen == run + 1) return span;
            continue;
        }
        if (new_run) ++seen;
        if (seen != run + 1) continue;
        if (!span) span.emplace(look.sound_frame, look.sound_frame);
        span->second = look.sound_frame;
    }
    return span;
}

bool Watcher::game_running() const { return game_->running(); }

std::string Watcher::context() const
{
    std::string seen;
    for (const Scene scene : sequence()) seen += std::string(scene_name(scene)) + " ";
    return "scenes seen: " + seen + "\nstderr:\n" + game_->stderr_text();
}

// The looks with every scene seen only briefly taken as unknown: a frame in the middle of a fade
// can blend into another scene's colour (the lift-off's deep blue under a white veil passes the
// intro's pale blue, its dusk the interludes' grey). A scene shows for seconds of the game's own
// steps, the blend for a few steps; on a loaded machine one slow frame can stay on screen for
// many looks, but not for two seconds of steps.
std::vector<Watcher::Look> Watcher::steady_looks() const
{
    constexpr std::size_t steady_steps = 120;
    std::vector<Look> steady = looks;
    for (std::size_t first = 0; first < looks.size();) {
        std::size_t end = first + 1;
        while (end < looks.size() && looks[end].scene == looks[first].scene) ++end;
        const Scene scene = looks[first].scene;
        if (scene != Scene::white && scene != Scene::unknown && looks[end - 1].steps - looks[first].steps < steady_steps) {
            for (std::size_t i = first; i < end; ++i) steady[i].scene = Scene::unknown;
        }
        first = end;
    }
    return steady;
}

std::size_t Watcher::runs_of(Scene scene) const
{
    const auto order = sequence();
    return static_cast<std::size_t>(std::ranges::count(order, scene));
}

void play_to_liftoff(const Player& player, Process& game, Watcher& watcher)
{
    // Intro: the title listens from its 600th step on. A loaded machine may run the game behind
    // the wall clock, so the game's own count of steps says when to press.
    const bool listening = eventually(120s, [&] {
        watcher.look();
        return reported_steps(game.stdout_text()) >= 610 || !game.running();
    }, 150ms);
    ASSERT_TRUE(listening && game.running()) << watcher.context() << "\nthe game reported " << reported_steps(game.stdout_text()) << " steps in 120 s";
    ASSERT_TRUE(press(player, 250ms));

    // Focus: ten presses design the head, then fifteen seconds of waiting end the scene. (A press
    // after the design is finished would start it over, so there are exactly ten.)
    ASSERT_TRUE(watcher.wait_for(Scene::focus, 60s)) << watcher.context();
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(press(player, 200ms));
        std::this_thread::sleep_for(400ms);
    }
    const auto growing = watcher.wait_for(Scene::growing, 75s);

    // Growing: a press at least four seconds after the last one plants the next ring. Pressing
    // on until the scene ends covers presses that a slow frame made come early.
    ASSERT_TRUE(growing) << watcher.context();
    auto next_press = *growing + 4500ms;
    std::optional<Clock::time_point> petals;
    for (const auto deadline = *growing + 240s; Clock::now() < deadline && game.running();) {
        if (Clock::now() >= next_press) {
            // Held a little longer than a quick tap: frames get slow once the field is full.
            ASSERT_TRUE(press(player, 250ms));
            next_press = Clock::now() + 4500ms;
        }
        if (watcher.look() && watcher.looks.back().scene == Scene::petal_flight) {
            petals = watcher.looks.back().time;
            break;
        }
        std::this_thread::sleep_for(150ms);
    }
    ASSERT_TRUE(petals) << watcher.context();

    // Petal flight: wind for a while, then calm until the scene ends by itself.
    {
        Held wind(player);
        ASSERT_TRUE(wind.held());
        watcher.watch_until(Clock::now() + 6s);
    }

    // The two interludes, with a fade between them, then the lift-off.
    ASSERT_TRUE(watcher.wait_for(Scene::interlude, 90s)) << watcher.context();
    ASSERT_TRUE(watcher.wait_for(Scene::white, 30s)) << watcher.context();
    ASSERT_TRUE(watcher.wait_for(Scene::interlude, 30s)) << watcher.context();
    ASSERT_TRUE(watcher.wait_for(Scene::liftoff, 45s)) << watcher.context();
}

void launch_blossom(const Player& player, Watcher& watcher)
{
    // The blossom launches and the sky goes dark.
    Held charge(player);
    ASSERT_TRUE(charge.held());
    for (const auto deadline = Clock::now() + 90s; Clock::now() < deadline && watcher.game_running();) {
        if (watcher.look() && watcher.looks.back().scene != Scene::liftoff &&
            watcher.looks.back().scene != Scene::unknown) {
            return;
        }
        std::this_thread::sleep_for(150ms);
    }
}

}  // namespace quillow::e2e
