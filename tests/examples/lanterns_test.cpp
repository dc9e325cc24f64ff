// The example program, black box under a private Xvfb: its window at its own base size, the
// lanterns drawn from its own sheet, and the action that lights them one by one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/support/harness.hpp"

namespace quillow::e2e {
namespace {

constexpr std::string_view title = "Lanterns, an Ostrel example";

// The middle of lantern `i` in the window, which opens at the example's base size of 640 x 360.
constexpr int lantern_x(int i) { return 640 * (i + 1) / 4; }
constexpr int lantern_y = 180;

// The example's colours as the screen shows them (its linear values through sRGB).
constexpr Rgb night{16, 18, 48};
constexpr Rgb unlit{63, 63, 69};
constexpr Rgb flame{255, 196, 108};
constexpr int tolerance = 6;

// Whether the first `lit` lanterns burn and the rest are dark, over the night sky.
bool shows(const Image& shot, int lit)
{
    if (!near(shot.at(20, 20), night, tolerance)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!near(shot.at(lantern_x(i), lantern_y), i < lit ? flame : unlit, tolerance)) return false;
    }
    return true;
}

std::string describe(const Image& shot)
{
    std::string text = "sky";
    const auto add = [&](Rgb p) {
        text += " (" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
    };
    add(shot.at(20, 20));
    text += ", lanterns";
    for (int i = 0; i < 3; ++i) add(shot.at(lantern_x(i), lantern_y));
    return text;
}

TEST(ExampleLanterns, DrawsItsSheetAndLightsALanternAtEachPress)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    LaunchOptions options = game_options(*display);
    options.binary = std::filesystem::path(QUILLOW_BINARY_DIR) / "examples/lanterns/lanterns";
    options.working_dir = source_dir() / "examples/lanterns";
    auto program = Process::launch(options);
    ASSERT_TRUE(program) << program.error();

    const auto window = find_window(*display, title, 30s);
    ASSERT_TRUE(window) << program->stdout_text() << program->stderr_text();
    const auto size = window_size(*display, *window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 640);
    EXPECT_EQ(size->height, 360);

    // A second of frames, by the program's own count, before anything is pressed.
    ASSERT_TRUE(wait_for_steps(*program, 60, 60s)) << program->stdout_text();
    Image shot;
    const auto look = [&](int lit) {
        auto taken = screenshot(*display, *window);
        if (!taken) return false;
        shot = std::move(*taken);
        return shows(shot, lit);
    };
    EXPECT_TRUE(look(0)) << describe(shot);

    // Each press lights one more; a press when all three burn puts them out.
    int lit = 0;
    for (const int key : {keys::space, keys::return_key, keys::space, keys::space}) {
        lit = lit == 3 ? 0 : lit + 1;
        ASSERT_TRUE(tap_key(*display, key));
        EXPECT_TRUE(eventually(10s, [&] { return look(lit); })) << lit << " lit, but the screen shows " << describe(shot);
    }

    program->terminate();
    EXPECT_EQ(program->wait(10s), 0) << program->stdout_text() << program->stderr_text();
}

}  // namespace
}  // namespace quillow::e2e
