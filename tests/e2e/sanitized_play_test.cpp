// The game built with AddressSanitizer and UndefinedBehaviorSanitizer, played black box from the
// title through the focus design, the growing scene, the petal flight and the interludes to the
// lift-off's charge and launch, then closed. The sanitizers stop the game at the first fault
// they see (a read out of bounds, a use after free, undefined behaviour) and at exit the leak
// checker reports what the game lost track of; a clean run ends with status 0 and no report.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/harness.hpp"
#include "tests/e2e/support/playing.hpp"

namespace {

using namespace quillow::e2e;

TEST(SanitizedPlay, TitleToLaunchAndCloseWithoutAReport)
{
    auto display = VirtualDisplay::start();
    ASSERT_TRUE(display) << display.error();

    LaunchOptions options = game_options(*display);
    options.env["ASAN_OPTIONS"] = "halt_on_error=1:detect_leaks=1:verify_asan_link_order=0";
    options.env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1";
    options.env["LSAN_OPTIONS"] = "suppressions=" + (source_dir() / "tests/e2e/support/lsan.supp").string();
    options.env["LD_PRELOAD"] = QUILLOW_KEEP_LIBRARIES;
    auto game = Process::launch(options);
    ASSERT_TRUE(game) << game.error();
    const auto window = find_window(*display, game_title, 60s);
    ASSERT_TRUE(window) << "no window; stdout:\n" << game->stdout_text() << "\nstderr:\n" << game->stderr_text();

    Watcher watcher(*display, *game, *window, {}, {});
    const Player player{&*display, *window, Hand::keyboard};
    play_to_liftoff(player, *game, watcher);
    if (HasFatalFailure()) return;
    launch_blossom(player, watcher);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(watcher.wait_for(Scene::space, 60s)) << watcher.context();

    game->terminate();
    // The leak check runs after the game's own shutdown.
    const auto status = game->wait(120s);
    ASSERT_TRUE(status) << "still running two minutes after SIGTERM";
    const std::string reports = game->stderr_text();
    EXPECT_EQ(*status, 0) << reports;
    for (const char* report : {"Sanitizer", "runtime error"})
        EXPECT_EQ(reports.find(report), std::string::npos) << reports;
}

}  // namespace
