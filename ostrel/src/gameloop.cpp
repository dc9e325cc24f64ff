#include "ostrel/src/gameloop.hpp"

#include <SDL.h>

#include <cstdio>
#include <iostream>
#include <utility>

#include "ostrel/src/fullscreen.hpp"

namespace ostrel::gameloop {

namespace {

std::string fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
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
    if (context.pending_scene == nullptr || context.pending_scene->serial() == context.parked_scene) {
        failure::fatal("A scene switch was asked for, but no next scene was set: LoopContext::pending_scene " +
                       std::string(context.pending_scene == nullptr ? "is empty" : "still holds the parked scene"));
    }
    std::swap(context.pending_scene, scene);
    context.parked_scene = context.pending_scene->serial();
    context.switch_scene = false;
    return true;
}

Gameloop::Gameloop() : clock(&sdl_clock) {}

Gameloop::~Gameloop() = default;

void Gameloop::run()
{
    LoopTiming timing;
    timing.last_time = clock->ticks();
    const FrameCalls calls{
        .think =
            [this] {
                context.input.update(context.gamepads.update());
                scene->think(context);
            },
        .draw =
            [this] {
                if (auto pixels = renderer->draw(*scene, std::exchange(screenshot_requested, false))) {
                    screenshots.save(std::move(*pixels));
                }
            },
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
                if (event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0) {
                    fullscreen::toggle(renderer->window());
                }
                // F12 keeps the next frame as a picture; a held key's repeats take no more.
                if (event.key.keysym.scancode == SDL_SCANCODE_F12 && event.key.repeat == 0) {
                    screenshot_requested = true;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERAXISMOTION:
                context.gamepads.went_down(event);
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
        screenshots.report();
        // Rest instead of spinning on the clock until the next step is nearly due.
        if (const std::uint32_t idle = idle_time(timing, clock->ticks()); idle > 0) clock->sleep(idle);
    }
}

}  // namespace ostrel::gameloop
