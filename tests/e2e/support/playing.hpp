#pragma once
// Playing the shipped game from outside, as a person would: the scenes recognised by their
// background colours, a watcher that looks at the window a few times a second, and the moves
// that take a game from its title to the lift-off. Used by the play-through and by the play of
// the sanitizer build.
//
//   Scene, classify, scene_name   which scene a screenshot shows (white between scenes)
//   end_card_pixels               the end card's warm text in a screenshot
//   save_png                      a screenshot kept as a 640 x 360 PNG
//   Player, press, Held           "interact" as a key (the space bar) or the left mouse button over
//                                 the window: a press, and a hold for as long as the object lives
//   Watcher                       every look classified and stamped with the time and the sound
//                                 written so far; the order of scenes seen; what the game said
//   play_to_liftoff, launch_blossom  the moves, with gtest assertions on the way

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/support/harness.hpp"

namespace quillow::e2e {

enum class Scene { white, intro, focus, growing, petal_flight, interlude, liftoff, space, unknown };

Scene classify(const Image& image);
const char* scene_name(Scene scene);

// The light warm text of the end card, counted in the middle of where it is drawn.
std::size_t end_card_pixels(const Image& image);

// A 640 x 360 PNG of `image`, through ImageMagick.
void save_png(const Image& image, const std::filesystem::path& path);

// What the player presses "interact" with.
enum class Hand { keyboard, mouse };

// Someone playing the game's window on a display, with the space bar or the left mouse button.
struct Player {
    const VirtualDisplay* display;
    std::string window;
    Hand hand = Hand::keyboard;
};

// One press: the space bar down for `hold`, or `xdotool click` (down and up at once) in the middle
// of the window. False if xdotool failed.
bool press(const Player& player, Duration hold = 100ms);

// Holds the space bar or the mouse button (over the window) down until `release` is called or
// the object goes.
class Held {
public:
    explicit Held(const Player& player);
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void release();
    [[nodiscard]] bool held() const { return held_; }

private:
    const Player* player_;
    bool held_ = false;
};

// Watches the game's window: every look is classified and stamped with the time and the number
// of sound frames written so far, so scenes can be matched with the stretch of sound they
// played. Waits end early once the game has ended. With an empty `shots` nothing is saved,
// else the first good look at each showing of a scene (and a later one every five seconds).
class Watcher {
public:
    using Clock = std::chrono::steady_clock;
    struct Look {
        Clock::time_point time;
        Scene scene;
        std::size_t sound_frame;
        std::size_t steps;  // the game's reported steps by then
    };

    Watcher(const VirtualDisplay& display, Process& game, std::string window, std::filesystem::path sound,
            std::filesystem::path shots);

    // One screenshot, classified.
    std::optional<Image> look();
    // Looks until `scene` is on screen, `timeout` passes or the game ends; the time it was first seen.
    std::optional<Clock::time_point> wait_for(Scene scene, Duration timeout);
    // Keeps looking until `until` or the game's end.
    void watch_until(Clock::time_point until);

    // The scenes in the order they appeared, a scene counted again only after another one
    // (not white) came between.
    [[nodiscard]] std::vector<Scene> sequence() const;
    // Sound frames from the first to the last look at the `run`th showing of `scene`.
    [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> sound_span(Scene scene, std::size_t run) const;
    [[nodiscard]] bool game_running() const;
    // The scenes seen so far and what the game wrote to stderr, for failure messages.
    [[nodiscard]] std::string context() const;

    std::vector<Look> looks;

private:
    [[nodiscard]] std::vector<Look> steady_looks() const;
    [[nodiscard]] std::size_t runs_of(Scene scene) const;
    static std::size_t index(Scene scene) { return static_cast<std::size_t>(scene); }

    const VirtualDisplay* display_;
    Process* game_;
    std::string window_;
    std::filesystem::path sound_;
    std::filesystem::path shots_;
    std::array<std::size_t, 9> saved_runs_{};
    int saved_ = 0;
    Clock::time_point late_saved_{};
};

// From the title (the game just shown) to the lift-off scene on screen: the title pressed once
// it listens, the focus design's ten presses, a press every few seconds in the growing scene,
// wind in the petal flight, then the two interludes. Fatal gtest failures on the way.
void play_to_liftoff(const Player& player, Process& game, Watcher& watcher);

// Holds the key or button through the lift-off's whole charge until the scene has gone.
void launch_blossom(const Player& player, Watcher& watcher);

}  // namespace quillow::e2e
