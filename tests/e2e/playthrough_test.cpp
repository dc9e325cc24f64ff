// The whole game, black box: the shipped binary under Xvfb, played as a person would with the
// mouse, clicks and a held button sent by xdotool, watched through screenshots and the sound it
// writes. (The play of the sanitizer build goes the same way with the space bar.) Each scene is recognised
// by its background colour; the run ends with SIGTERM, which the game takes as a window close.
// One screenshot per scene is kept in the build directory (tests/e2e/playthrough/).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/harness.hpp"
#include "tests/e2e/support/playing.hpp"

namespace {

using namespace quillow::e2e;
using Clock = std::chrono::steady_clock;

TEST(Playthrough, EightScenesInOrderWithMusicToTheEndCard)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();
    TempDir dir;
    const auto sound = dir.path() / "sound.raw";
    const auto shots = std::filesystem::path(QUILLOW_BINARY_DIR) / "tests" / "e2e" / "playthrough";
    std::filesystem::remove_all(shots);

    auto game = Process::launch(game_options(*display, sound));
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window; stdout:\n" << game->stdout_text() << "\nstderr:\n" << game->stderr_text();
    const auto shown = Clock::now();
    // The window shows the intro's plain sky while the sheet loads, then the intro fading in from
    // white: watched from before that white, one showing of the intro would count as two.
    ASSERT_TRUE(wait_for_first_picture(*display, *window, 120s)) << "the intro never drew over its sky; stdout:\n" << game->stdout_text();
    Watcher watcher(*display, *game, *window, sound, shots);
    const Player player{&*display, *window, Hand::mouse};
    play_to_liftoff(player, *game, watcher);
    if (HasFatalFailure()) return;
    launch_blossom(player, watcher);
    if (HasFatalFailure()) return;

    // Space: the end card fades in about two minutes in, and the game stays. Two minutes of the
    // game's own steps: a loaded machine may run it behind the wall clock, never ahead.
    const auto space = watcher.wait_for(Scene::space, 60s);
    ASSERT_TRUE(space) << watcher.context();
    const std::size_t steps_at_space = reported_steps(game->stdout_text());
    const auto steps_in_space = [&] { return reported_steps(game->stdout_text()) - steps_at_space; };
    constexpr std::size_t steps_per_second = 60;
    watcher.watch_until(*space + 95s);
    std::size_t before_card = 0;
    while (Clock::now() < *space + 110s) {
        if (auto shot = watcher.look()) before_card = std::max(before_card, end_card_pixels(*shot));
        std::this_thread::sleep_for(500ms);
    }
    std::optional<Clock::time_point> card;
    std::optional<std::size_t> card_steps;
    std::optional<Image> card_shot;
    while (!card && steps_in_space() < 210 * steps_per_second && Clock::now() < *space + 600s) {
        auto shot = watcher.look();
        if (shot && end_card_pixels(*shot) > before_card + 1500) {
            card = Clock::now();
            card_steps = steps_in_space();
            card_shot = std::move(shot);
        }
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(card) << "no end card; at most " << before_card << " warm pixels before it, "
                      << steps_in_space() << " steps into space";
    EXPECT_GE(*card - *space, 112s);
    EXPECT_LE(*card_steps, 200 * steps_per_second);
    save_png(*card_shot, shots / "9-space-end-card.png");
    EXPECT_EQ(classify(*card_shot), Scene::space);

    game->terminate();
    const auto status = game->wait(20s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << game->stderr_text();

    // When each scene was first seen, for the log.
    {
        std::string when;
        Scene last = Scene::unknown;
        for (const auto& look : watcher.looks) {
            if (look.scene == Scene::white || look.scene == Scene::unknown || look.scene == last) continue;
            last = look.scene;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(look.time - shown).count();
            when += std::string(scene_name(look.scene)) + " " + std::to_string(seconds) + " s, ";
        }
        const auto card_after = std::chrono::duration_cast<std::chrono::seconds>(*card - *space).count();
        RecordProperty("scenes", when);
        RecordProperty("end_card_after_s", std::to_string(card_after));
        std::printf("Scenes first seen: %s end card %lld s into space\n", when.c_str(), static_cast<long long>(card_after));
    }

    // The eight scenes, in order; the two interludes share their grey.
    const std::vector<Scene> expected{Scene::intro,     Scene::focus,     Scene::growing, Scene::petal_flight,
                                      Scene::interlude, Scene::interlude, Scene::liftoff, Scene::space};
    EXPECT_EQ(watcher.sequence(), expected) << watcher.context();

    // Music in every scene: some stretch of each scene's sound is clearly not silent.
    const auto samples = read_disk_audio(sound);
    const std::array<std::pair<Scene, std::size_t>, 8> showings{{{Scene::intro, 0},
                                                                 {Scene::focus, 0},
                                                                 {Scene::growing, 0},
                                                                 {Scene::petal_flight, 0},
                                                                 {Scene::interlude, 0},
                                                                 {Scene::interlude, 1},
                                                                 {Scene::liftoff, 0},
                                                                 {Scene::space, 0}}};
    for (const auto& [scene, run] : showings) {
        SCOPED_TRACE(std::string(scene_name(scene)) + " " + std::to_string(run));
        const auto span = watcher.sound_span(scene, run);
        ASSERT_TRUE(span);
        const std::size_t last = std::min(span->second, samples.size() / 2);
        ASSERT_GT(last, span->first + 1024) << "too short a stretch of sound";
        double loudest = 0.0;
        for (std::size_t frame = span->first; frame + 1024 <= last; frame += 1024) {
            loudest = std::max(loudest, loudness(samples, frame, 1024));
        }
        EXPECT_GT(loudest, 300.0);
    }
}

}  // namespace
