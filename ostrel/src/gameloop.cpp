#include "ostrel/src/gameloop.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "ostrel/src/failure.hpp"

namespace ostrel::gameloop {

namespace {

std::string fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Length of the UTF-8 sequence starting at `text`, 0 when it is not valid.
std::size_t utf8_sequence(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1Fu; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0Fu; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07u; }
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool is_fallback_driver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL quietly falls back to a driver that shows nothing when there is no display; the game would
// then run unseen. Only a user who asked for such a driver gets it.
std::optional<std::string> missing_display()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!is_fallback_driver(driver) || (requested != nullptr && *requested != '\0')) {
        return std::nullopt;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return "no display available (DISPLAY and WAYLAND_DISPLAY are not set)";
    }
    return std::string("no display available (SDL fell back to its \"") + driver + "\" video driver)";
}

SdlClock sdl_clock;

}  // namespace

std::uint32_t SdlClock::ticks() { return SDL_GetTicks(); }

void SdlClock::sleep(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

FrameResult run_frame(LoopTiming& timing, Clock& clock, double tick_rate, const FrameCalls& calls,
                      std::ostream& out)
{
    FrameResult result;
    const std::uint32_t frame_start = clock.ticks();
    timing.accumulator += static_cast<double>(static_cast<std::uint32_t>(frame_start - timing.last_time));
    std::uint32_t t = frame_start;

    if (timing.accumulator > 0.0) {
        const double step = 1000.0 / tick_rate;
        const auto step_limit = static_cast<std::uint32_t>(step);
        do {
            const std::uint32_t spent = t - frame_start;
            if (spent > step_limit) {
                out << "Too much CPU work this frame, took " << fixed(spent, 1) << " ms!\n" << std::flush;
                // Forget the backlog: the game slows down rather than racing to catch up.
                while (timing.accumulator > 0.0) {
                    timing.accumulator -= step;
                }
                break;
            }
            calls.think();
            t = clock.ticks();
            timing.think_count += 1;
            result.steps += 1;
            timing.accumulator -= step;
        } while (timing.accumulator > 0.0);
    }
    timing.think_time += t - frame_start;

    // An unchanged scene is never drawn again.
    if (result.steps == 0) {
        timing.last_time = frame_start;
        return result;
    }

    calls.draw();
    const std::uint32_t d = clock.ticks();
    timing.draw_count += 1;
    timing.draw_time += d - t;
    result.drawn = true;

    // The report time moves by whole seconds, so after a stall it catches up over a few frames.
    if (frame_start >= static_cast<std::uint32_t>(timing.report_time + 1000)) {
        out << "Think FPS: " << timing.think_count << " (avg "
            << fixed(static_cast<double>(timing.think_time) / timing.think_count, 2)
            << " ms)\t\tDraw FPS: " << timing.draw_count << " (avg "
            << fixed(static_cast<double>(timing.draw_time) / timing.draw_count, 2) << " ms)\n"
            << std::flush;
        timing.think_count = 0;
        timing.draw_count = 0;
        timing.think_time = 0;
        timing.draw_time = 0;
        timing.report_time += 1000;
    }

    // Time spent before a switch is not charged to the new scene.
    timing.last_time = calls.end_frame() ? clock.ticks() : frame_start;
    return result;
}

std::uint32_t idle_time(const LoopTiming& timing, std::uint32_t now)
{
    // The next step runs in the first frame whose elapsed time since `last_time` exceeds
    // -accumulator.
    const double elapsed = static_cast<double>(static_cast<std::uint32_t>(now - timing.last_time));
    const double due_in = -timing.accumulator - elapsed;
    return due_in >= 2.0 ? static_cast<std::uint32_t>(due_in) - 1 : 0;
}

bool switch_scenes(LoopContext& context, std::unique_ptr<scene::Scene>& scene)
{
    if (!context.switch_scene) {
        return false;
    }
    std::swap(context.pending_scene, scene);
    context.switch_scene = false;
    return true;
}

bool is_utf8(std::string_view text)
{
    while (!text.empty()) {
        const auto length = utf8_sequence(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> check_command_line(std::span<const std::string_view> args)
{
    for (const std::string_view arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            continue;
        }
        std::string_view name;
        if (arg.starts_with("--")) {
            name = arg.substr(2);
            name = name.substr(0, name.find('='));
        } else {
            // A cluster of short options fails at its first letter.
            const auto length = utf8_sequence(arg.substr(1));
            name = arg.substr(1, length == 0 ? 1 : length);
        }
        return "UnrecognizedOption(\"" + std::string(name) + "\")\n" +
               "Command parsing failed. Run without options to use defaults." + "\n\nOptions:\n" + "\n";
    }
    return std::nullopt;
}

Gameloop::Gameloop() : clock(&sdl_clock) {}

Gameloop::~Gameloop() = default;

std::expected<std::unique_ptr<Gameloop>, std::string> Gameloop::create(std::unique_ptr<scene::Scene> first_scene,
                                                                       int argc, char** argv,
                                                                       WindowSettings settings)
{
    failure::install_panic_hook();

    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
        if (!is_utf8(args.back())) {
            failure::fatal("program argument " + std::to_string(i) + " is not valid UTF-8");
        }
    }
    if (const auto help = check_command_line(args)) {
        failure::gui_cli_message(*help, "Commandline Help");
        std::fflush(stdout);
        std::exit(1);
    }

    SDL_version version;
    SDL_GetVersion(&version);
    std::cout << "Starting SDL version " << int(version.major) << "." << int(version.minor) << "."
              << int(version.patch) << "\n"
              << std::flush;

    std::unique_ptr<Gameloop> loop(new Gameloop());

    auto core = renderer::sdl::Core::init();
    if (!core) {
        return std::unexpected("Could not initialize SDL: " + core.error());
    }
    auto audio = renderer::sdl::Subsystem::init(*core, SDL_INIT_AUDIO);
    if (!audio) {
        return std::unexpected("Could not initialize SDL audio: " + audio.error());
    }
    loop->audio = std::move(*audio);
    auto events = renderer::sdl::Subsystem::init(*core, SDL_INIT_EVENTS);
    if (!events) {
        return std::unexpected("Could not initialize SDL event pump: " + events.error());
    }
    loop->event_pump = std::move(*events);
    auto timer = renderer::sdl::Subsystem::init(*core, SDL_INIT_TIMER);
    if (!timer) {
        return std::unexpected("Could not initialize SDL timer subsystem: " + timer.error());
    }
    loop->timer = std::move(*timer);
    auto video = renderer::sdl::Subsystem::init(*core, SDL_INIT_VIDEO);
    if (!video) {
        return std::unexpected("Could not initialize SDL video subsystem: " + video.error());
    }
    if (const auto cause = missing_display()) {
        return std::unexpected("Could not initialize SDL video subsystem: " + *cause);
    }
    core->reset();  // the subsystem handles keep SDL alive from here

    renderer::WindowRequest request;
    request.title = std::move(settings.title);
    request.width = settings.width;
    request.height = settings.height;
    request.x = renderer::WindowPosition::centred();
    request.y = renderer::WindowPosition::centred();
    request.flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    auto created = renderer::Renderer::create(std::move(*video), request);
    if (!created) {
        return std::unexpected("Could not initialize renderer: " + created.error());
    }
    loop->renderer = std::move(*created);

    loop->scene = std::move(first_scene);
    return loop;
}

void Gameloop::run()
{
    LoopTiming timing;
    timing.last_time = clock->ticks();
    const FrameCalls calls{
        .think =
            [this] {
                context.input.update();
                scene->think(context);
            },
        .draw = [this] { renderer->draw(*scene); },
        .end_frame = [this] { return switch_scenes(context, scene); },
    };
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                return;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    renderer->resize();
                }
                break;
            case SDL_KEYDOWN:
                if (event.key.repeat == 0) context.input.key_went_down(event.key.keysym.scancode);
                // F11 switches between the window and borderless fullscreen; the size change that
                // follows letterboxes the picture anew. A failed switch leaves things as they were.
                if (event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0) {
                    SDL_Window* window = renderer->window();
                    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
                    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                }
                break;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                SDL_free(event.drop.file);
                break;
            default:
                break;
            }
        }
        run_frame(timing, *clock, context.tick_rate, calls, std::cout);
        // Rest instead of spinning on the clock until the next step is nearly due.
        if (const std::uint32_t idle = idle_time(timing, clock->ticks()); idle > 0) clock->sleep(idle);
    }
}

}  // namespace ostrel::gameloop
