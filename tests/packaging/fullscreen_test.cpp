// F11 under a window manager: the window fills the screen with the picture letterboxed in the
// middle, and F11 again brings back the 1280 x 720 window.
#include <gtest/gtest.h>

#include "tests/packaging/desktop.hpp"

namespace {

TEST(Fullscreen, F11FillsTheScreenLetterboxedAndRestores)
{
    // 16:10, so the 16:9 picture (1920 x 1080) leaves 60-pixel black bars above and below.
    constexpr int screen_w = 1920, screen_h = 1200, bar = 60;
    desktop::Display display(screen_w, screen_h, true);
    ASSERT_FALSE(display.name().empty()) << "Xvfb or the window manager did not start";
    desktop::TempDir logs;
    desktop::Process game({QUILLOW_BINARY_DIR "/quillow/quillow"}, QUILLOW_SOURCE_DIR,
                          {display.env(), "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY"}, logs.path() / "game.log");
    const std::string window = display.find_window(desktop::window_title, 60);
    ASSERT_FALSE(window.empty()) << desktop::run("cat " + desktop::quote((logs.path() / "game.log").string())).output;

    std::optional<desktop::Display::Geometry> seen;
    auto geometry_is = [&](int w, int h) {
        return desktop::eventually(20, [&] {
            seen = display.geometry(window);
            return seen && seen->width == w && seen->height == h;
        });
    };
    auto seen_size = [&] {
        return seen ? std::to_string(seen->width) + " x " + std::to_string(seen->height) : std::string("no window");
    };
    ASSERT_TRUE(geometry_is(1280, 720)) << seen_size();
    // The window manager gives the focus to the window under the pointer.
    display.run("xdotool mousemove --window " + window + " 640 360 windowfocus --sync " + window);

    display.tap("F11");
    ASSERT_TRUE(geometry_is(screen_w, screen_h)) << "F11 did not make the window fill the screen: " << seen_size();
    EXPECT_EQ(seen->x, 0);
    EXPECT_EQ(seen->y, 0);
    // Bars black, picture up to their edges and no further.
    std::optional<desktop::Display::Screenshot> shot;
    const bool letterboxed = desktop::eventually(30, [&] {
        shot = display.screenshot();
        return shot && shot->width == screen_w && shot->height == screen_h &&
               shot->dark_fraction(0, 0, screen_w, bar - 1) == 1.0 &&
               shot->dark_fraction(0, screen_h - bar + 1, screen_w, screen_h) == 1.0 &&
               shot->dark_fraction(0, bar + 1, screen_w, bar + 40) < 0.5 &&
               shot->dark_fraction(0, screen_h - bar - 40, screen_w, screen_h - bar - 1) < 0.5;
    });
    EXPECT_TRUE(letterboxed) << "top bar dark " << (shot ? shot->dark_fraction(0, 0, screen_w, bar - 1) : -1)
                             << ", picture's top dark " << (shot ? shot->dark_fraction(0, bar + 1, screen_w, bar + 40) : -1);

    display.tap("F11");
    EXPECT_TRUE(geometry_is(1280, 720)) << "F11 again did not bring back the window: " << seen_size();

    EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
