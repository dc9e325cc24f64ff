// Gameloop start-up and a short real run: the command-line exit, the missing-display check, the
// failure texts, and a loop that thinks, draws, switches and stops on a quit event.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "tests/ostrel/panic_child.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace ostrel::gameloop {
namespace {

// What every start here asks for: a 1280 x 720 game area and the sheet of a scratch directory.
Settings test_settings()
{
    return {.title = "ostrel test", .name = "Ostrel test", .file_prefix = "ostrel-test", .width = 1280, .height = 720,
            .sheet_path = test::sheet_file};
}

std::expected<std::unique_ptr<Gameloop>, std::string> start(std::vector<std::string> args)
{
    args.insert(args.begin(), "ostrel-test");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return Gameloop::create(std::make_unique<scene::Scene>(), int(args.size()), argv.data(), test_settings());
}

// Each start runs in a child of its own: SDL and the panic hook are process-wide.
TEST(StartDeathTest, OptionShowsTheHelpAndExitsBeforeAnyWindow)
{
    EXPECT_EXIT_WITHOUT_BOX((void)start({"foo", "-x"}),
        testing::ExitedWithCode(1),
        "UnrecognizedOption\\(\"x\"\\)\nCommand parsing failed\\. Run without options to use defaults\\.\n\n"
        "Options:\n\n\n\\(Messagebox could not be displayed\\)\n");
}

// Without a display SDL would quietly pick a driver that shows nothing.
TEST(StartDeathTest, NoDisplayFailsTheVideoStep)
{
    EXPECT_EXIT_WITHOUT_BOX(
        {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            auto loop = start({});
            std::fprintf(stderr, "[%s]", loop ? "started" : loop.error().c_str());
            std::_Exit(3);
        },
        testing::ExitedWithCode(3),
        "\\[Could not initialize SDL video subsystem: no display available \\(DISPLAY and WAYLAND_DISPLAY are "
        "not set\\)\\]");
}

TEST(StartDeathTest, MissingSheetFailsTheRendererStep)
{
    EXPECT_EXIT_WITHOUT_BOX(
        {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            test::ScratchDir empty;
            auto loop = start({});
            std::fprintf(stderr, "[%s]", loop ? "started" : loop.error().c_str());
            std::_Exit(3);
        },
        testing::ExitedWithCode(3),
        "\\[Could not initialize renderer: Renderer initialization failed: Could not load \"/[^\"]+/data/texture\\.png\": "
        "No such file or directory \\(os error 2\\)\\]");
}

// Counts its steps, switches to `next` on the third and asks SDL to quit on the sixth.
class ScriptThinker final : public scene::SceneThinker {
public:
    ScriptThinker(int& steps, std::unique_ptr<scene::Scene>& next) : steps_(steps), next_(next) {}
    void think(scene::Scene&, LoopContext& context) override
    {
        ++steps_;
        if (steps_ == 3) {
            context.switch_to(std::move(next_));
        }
    }

private:
    int& steps_;
    std::unique_ptr<scene::Scene>& next_;
};

class QuitThinker final : public scene::SceneThinker {
public:
    explicit QuitThinker(int& steps) : steps_(steps) {}
    void think(scene::Scene&, LoopContext&) override
    {
        if (++steps_ == 3) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

private:
    int& steps_;
};

TEST(Start, RunsTheSceneSwitchesAndStopsOnQuit)
{
    test::drop_displays();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::ScratchDir dir;
    dir.write_sheet(test::solid_png(2, 2, {255, 255, 255, 255}));

    int first_steps = 0;
    int second_steps = 0;
    std::unique_ptr<scene::Scene> second = std::make_unique<scene::Scene>();
    second->add_thinker(std::make_unique<QuitThinker>(second_steps));
    auto first = std::make_unique<scene::Scene>();
    first->add_thinker(std::make_unique<ScriptThinker>(first_steps, second));

    testing::internal::CaptureStdout();
    std::string program = "ostrel-test";
    char* argv[] = {program.data(), nullptr};
    auto loop = Gameloop::create(std::move(first), 1, argv, test_settings());
    ASSERT_TRUE(loop.has_value()) << loop.error();
    (*loop)->run();
    const std::string out = testing::internal::GetCapturedStdout();

    SDL_version v;
    SDL_GetVersion(&v);
    EXPECT_TRUE(out.starts_with("Starting SDL version " + std::to_string(v.major) + "." +
                                std::to_string(v.minor) + "." + std::to_string(v.patch) + "\nRenderer: "))
        << out;
    EXPECT_EQ(first_steps, 3);   // no step of the old scene after the switch
    EXPECT_EQ(second_steps, 3);  // none after the quit
    EXPECT_EQ((*loop)->renderer().letterbox().scissor, (renderer::PixelRect{0, 0, 1280, 720}));
}

}  // namespace
}  // namespace ostrel::gameloop
