// The game loop's start-up, in its fixed order: the panic hook, the command line, SDL and its
// subsystems, then the renderer with the window, then the game controllers.

#include <SDL.h>

#include <iostream>

#include "ostrel/src/command_line.hpp"
#include "ostrel/src/failure.hpp"
#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/x11_errors.hpp"

namespace ostrel::gameloop {

// Takes ownership of the scene at once, so a failure on the way destroys it along with whatever
// the loop already holds. Errors come back as text for the caller to show.
std::expected<std::unique_ptr<Gameloop>, std::string> Gameloop::create(std::unique_ptr<scene::Scene> first_scene,
                                                                       int argc, char** argv,
                                                                       const Settings& settings)
{
    failure::install_panic_hook();
    const auto arguments = command_line::check_arguments(argc, argv);
    if (!arguments) {
        return std::unexpected(arguments.error());
    }
    if (const auto& help = *arguments) {
        failure::end_with_message(*help, "Commandline Help");
    }
    // Checked before SDL starts, so an empty size such as 0 x 600 fails without opening anything.
    if (settings.width == 0 || settings.height == 0) {
        return std::unexpected("Could not initialize renderer: the base size " + std::to_string(settings.width) + " x " +
                               std::to_string(settings.height) + " is empty");
    }

    SDL_version version;
    // SDL answers this without being initialised, so the version is printed even when the start
    // below fails.
    SDL_GetVersion(&version);
    std::cout << "Starting SDL version " << int(version.major) << "." << int(version.minor) << "."
              << int(version.patch) << "\n"
              << std::flush;

    std::unique_ptr<Gameloop> loop(new Gameloop(settings));
    auto subsystems = sdl::Subsystems::start();
    if (!subsystems) {
        return std::unexpected(subsystems.error());
    }
    // From here the loop owns the subsystems, and a later error return releases them with it.
    loop->subsystems_ = std::move(*subsystems);
    // Must stay between the video start, whose error handler it wraps, and the creation of the
    // window, when the focus request can be refused.
    x11::tolerate_focus_refusals();

    const renderer::WindowRequest request{
        .title = settings.title,
        .width = settings.width,
        .height = settings.height,
        .flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI,
        .backdrop = settings.backdrop,
    };
    const math::Vec2 base_size(static_cast<float>(settings.width), static_cast<float>(settings.height));
    // Video moves out to the renderer, leaving the loop's own video handle empty, so it is not
    // released twice.
    auto created = renderer::Renderer::create(loop->subsystems_.take_video(), request, base_size, settings.sheet_path,
                                                  settings.pictures);
    if (!created) {
        return std::unexpected("Could not initialize renderer: " + created.error());
    }
    loop->renderer_ = std::move(*created);
    // Without controllers, or without SDL's support for them, the keyboard still plays.
    loop->context_.gamepads =
        gamepad::Gamepads::start(loop->subsystems_.start_optional(SDL_INIT_GAMECONTROLLER), std::cout);

    loop->scene_ = std::move(first_scene);
    return loop;
}

}  // namespace ostrel::gameloop
