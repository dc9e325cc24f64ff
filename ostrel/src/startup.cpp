// The game loop's start-up, in its fixed order: the panic hook, the command line, SDL and its
// subsystems, then the renderer with the window, then the game controllers.

#include <SDL.h>

#include <iostream>

#include "ostrel/src/command_line.hpp"
#include "ostrel/src/failure.hpp"
#include "ostrel/src/gameloop.hpp"

namespace ostrel::gameloop {

std::expected<std::unique_ptr<Gameloop>, std::string> Gameloop::create(std::unique_ptr<scene::Scene> first_scene,
                                                                       int argc, char** argv,
                                                                       WindowSettings settings)
{
    failure::install_panic_hook();
    command_line::check_arguments(argc, argv);

    SDL_version version;
    SDL_GetVersion(&version);
    std::cout << "Starting SDL version " << int(version.major) << "." << int(version.minor) << "."
              << int(version.patch) << "\n"
              << std::flush;

    std::unique_ptr<Gameloop> loop(new Gameloop());
    auto subsystems = sdl::Subsystems::start();
    if (!subsystems) {
        return std::unexpected(subsystems.error());
    }
    loop->subsystems = std::move(*subsystems);

    renderer::WindowRequest request;
    request.title = std::move(settings.title);
    request.width = settings.width;
    request.height = settings.height;
    request.x = renderer::WindowPosition::centred();
    request.y = renderer::WindowPosition::centred();
    request.flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    auto created = renderer::Renderer::create(loop->subsystems.take_video(), request);
    if (!created) {
        return std::unexpected("Could not initialize renderer: " + created.error());
    }
    loop->renderer = std::move(*created);
    // Without controllers, or without SDL's support for them, the keyboard still plays.
    loop->context.gamepads =
        gamepad::Gamepads::start(loop->subsystems.start_optional(SDL_INIT_GAMECONTROLLER), std::cout);

    loop->scene = std::move(first_scene);
    return loop;
}

}  // namespace ostrel::gameloop
