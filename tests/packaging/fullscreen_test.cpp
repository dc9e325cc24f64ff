// F11 under a window manager: the window fills the screen with the picture letterboxed in the
// middle, and F11 again brings back the 1280 x 720 window.
#include <gtest/gtest.h>

#include "tests/e2e/support/harness.hpp"

namespace {

using namespace quillow::e2e;

TEST(Fullscreen, F11FillsTheScreenLetterboxedAndRestores)
{
    // 16:10, so the 16:9 picture (1920 x 1080) leaves 60-pixel black bars above and below.
    constexpr int screen_w = 1920, screen_h = 1200, bar = 60;
    auto display = VirtualDisplay::start(screen_w, screen_h);
    ASSERT_TRUE(display) << display.error();
    auto window_manager = start_window_manager(*display);
    ASSERT_TRUE(window_manager) << window_manager.error();
    auto game = Process::launch(game_options(*display));
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << game->stdout_text() << game->stderr_text();

    std::optional<Geometry> seen;
    auto geometry_is = [&](int w, int h) {
        return eventually(20s, [&] {
            seen = window_geometry(*display, *window);
            return seen && seen->width == w && seen->height == h;
        });
    };
    auto seen_size = [&] {
        return seen ? std::to_string(seen->width) + " x " + std::to_string(seen->height) : std::string("no window");
    };
    ASSERT_TRUE(geometry_is(1280, 720)) << seen_size();
    // The window manager gives the focus to the window under the pointer.
    run_command({"xdotool", "mousemove", "--window", *window, "640", "360", "windowfocus", "--sync", *window},
                display->name());

    tap_key(*display, keys::f11, 120ms);
    ASSERT_TRUE(geometry_is(screen_w, screen_h)) << "F11 did not make the window fill the screen: " << seen_size();
    EXPECT_EQ(seen->x, 0);
    EXPECT_EQ(seen->y, 0);
    // Bars black, picture up to their edges and no further.
    std::optional<Image> shot;
    const bool letterboxed = eventually(30s, [&] {
        auto root = screenshot(*display);
        shot = root ? std::optional<Image>(std::move(*root)) : std::nullopt;
        return shot && shot->width == screen_w && shot->height == screen_h &&
               shot->dark_fraction(0, 0, screen_w, bar - 1) == 1.0 &&
               shot->dark_fraction(0, screen_h - bar + 1, screen_w, screen_h) == 1.0 &&
               shot->dark_fraction(0, bar + 1, screen_w, bar + 40) < 0.5 &&
               shot->dark_fraction(0, screen_h - bar - 40, screen_w, screen_h - bar - 1) < 0.5;
    });
    EXPECT_TRUE(letterboxed) << "top bar dark " << (shot ? shot->dark_fraction(0, 0, screen_w, bar - 1) : -1)
                             << ", picture's top dark " << (shot ? shot->dark_fraction(0, bar + 1, screen_w, bar + 40) : -1);

    tap_key(*display, keys::f11, 120ms);
    EXPECT_TRUE(geometry_is(1280, 720)) << "F11 again did not bring back the window: " << seen_size();

    game->terminate();
    EXPECT_EQ(game->wait(20s), 0);
}

}  // namespace
