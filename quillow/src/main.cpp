// Quillow's entry: puts the game together on Ostrel in a fixed order. Sound first (the mixer
// brings up SDL's audio by itself), then the first scene, which only creates data, then the
// engine's application object with the window, then the one input action, then the loop.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/src/failure.hpp"
#include "ostrel/src/gameloop.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/story.hpp"

namespace {

constexpr std::string_view window_title = "Quillow - by Rennik for tessaline";
constexpr std::array<std::string_view, 8> interact_keys = {
    "space", "return", "left shift", "left ctrl", "right shift", "right ctrl", "z", "x",
};

}  // namespace

int main(int argc, char** argv)
{
    // Lives until the process ends: the scenes play through it.
    quillow::audio::Mixer mixer;

    quillow::random::seed_from_system();
    auto intro = quillow::scenes::story::make_scene(quillow::scenes::story::intro, mixer);

    auto created = ostrel::gameloop::Gameloop::create(
        std::move(intro), argc, argv, {.title = std::string(window_title), .width = 1280, .height = 720});
    if (!created) ostrel::failure::fatal(created.error());
    std::unique_ptr<ostrel::gameloop::Gameloop> gameloop = std::move(*created);

    // Bound before the first think step samples the keyboard.
    auto& input = gameloop->context.input;
    input.add_action("interact");
    for (const std::string_view key : interact_keys) input.add_bind("interact", std::string(key));

    gameloop->run();
    // Scenes, input, renderer and window go, then SDL itself.
    gameloop.reset();
    return 0;
}
