// Quillow's entry: puts the game together on Ostrel in a fixed order. Sound first (the mixer
// brings up SDL's audio by itself), then the first scene, which only creates data, then the
// engine's application object with the window, then the one input action, then the loop.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/src/failure.hpp"
#include "ostrel/src/gameloop.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/story.hpp"

namespace {

constexpr std::string_view window_title = "Quillow - by Rennik for tessaline";

}  // namespace

int main(int argc, char** argv)
{
    // Lives until the process ends: the scenes play through it.
    auto opened = quillow::audio::Mixer::create();
    if (!opened) ostrel::failure::fatal(opened.error());
    quillow::audio::Mixer& mixer = *opened;

    quillow::random::seed_from_system();
    auto intro = quillow::scenes::story::make_scene(quillow::scenes::story::intro, mixer);

    auto created = ostrel::gameloop::Gameloop::create(std::move(intro), argc, argv,
                                                      {
                                                          .title = std::string(window_title),
                                                          .name = "Quillow",
                                                          .file_prefix = "quillow",
                                                          .width = static_cast<std::uint32_t>(quillow::draw::screen_width),
                                                          .height = static_cast<std::uint32_t>(quillow::draw::screen_height),
                                                          .sheet_path = quillow::sheet::file,
                                                          .pictures = {quillow::sheet::pictures.begin(),
                                                                       quillow::sheet::pictures.end()},
                                                          // The window opens on the intro's sky.
                                                          .backdrop = quillow::scenes::intro::sky,
                                                      });
    if (!created) ostrel::failure::fatal(created.error());
    std::unique_ptr<ostrel::gameloop::Gameloop> gameloop = std::move(*created);

    // Bound before the first think step samples the keyboard.
    quillow::controls::bind(gameloop->input());

    gameloop->run();
    // Scenes, input, renderer and window go, then SDL itself.
    gameloop.reset();
    return 0;
}
