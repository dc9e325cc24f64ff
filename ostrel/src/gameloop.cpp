#include "ostrel/src/gameloop.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "ostrel/src/fullscreen.hpp"

namespace ostrel::gameloop {

namespace {

std::string fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Milliseconds per step or frame, with two digits; a second without frames reads 0.00.
std::string average(std::uint32_t time, std::uint32_t count)
{
    return fixed(count == 0 ? 0.0 : static_cast<double>(time) / count, 2);
}

SdlClock sdl_clock;

// F11 pressed, not one of its repeats.
bool fullscreen_key(const SDL_Event& event)
{
    return event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0;
}

// The GL driver lets go of a window's old buffers in the frames after its size changes (some
// only after a second or so in its own cache), and glibc keeps what was freed for later: a run of
// fullscreen toggles held 40 MiB more than one toggle does. Handing it back once the size has
// been still for a while keeps the process where one toggle leaves it.
constexpr std::uint32_t settle_ms = 3000;

void release_freed_memory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

std::uint32_t SdlClock::ticks() { return SDL_GetTicks(); }

void SdlClock::sleep(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

void SdlClock::wait_for_event(std::uint32_t milliseconds)
{
    SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
}

namespace {

// A backlog longer than this is a stall (a suspended laptop, a debugger, a machine too busy to
// run us), not slow drawing: its time is dropped rather than raced through.
constexpr double stall_ms = 500.0;

void reset_counts(LoopTiming& timing)
{
    timing.think_count = 0;
    timing.draw_count = 0;
    timing.think_time = 0;
    timing.draw_time = 0;
}

// Drops all but the step that runs now of a stalled backlog, with the overload line that says how
// much time it was; the rate counters of the stalled second start again from here.
void drop_stall(LoopTiming& timing, double step, std::uint32_t now, std::ostream& out)
{
    const double before = timing.accumulator;
    while (timing.accumulator > step) {
        timing.accumulator -= step;
    }
    out << "Too much CPU work this frame, took " << fixed(before - timing.accumulator, 1) << " ms!\n" << std::flush;
    reset_counts(timing);
    timing.report_time = now;
}

}  // namespace

FrameResult run_frame(LoopTiming& timing, Clock& clock, double tick_rate, const FrameCalls& calls,
                      std::ostream& out)
{
    FrameResult result;
    const std::uint32_t frame_start = clock.ticks();
    timing.accumulator += static_cast<double>(static_cast<std::uint32_t>(frame_start - timing.last_time));
    std::uint32_t t = frame_start;

    if (timing.accumulator > 0.0) {
        const double step = 1000.0 / tick_rate;
        if (timing.accumulator > stall_ms) drop_stall(timing, step, frame_start, out);
        // Every step of a slow frame runs, so slow drawing keeps real time. Steps that are slow
        // themselves let the backlog grow until it is a stall; until then a frame thinks for at
        // most the length of a stall, so the window still answers.
        do {
            calls.think();
            t = clock.ticks();
            timing.think_count += 1;
            result.steps += 1;
            timing.accumulator -= step;
        } while (timing.accumulator > 0.0 && t - frame_start < stall_ms);
    }
    timing.think_time += t - frame_start;

    // An unchanged scene is never drawn again.
    if (result.steps == 0) {
        timing.last_time = frame_start;
        return result;
    }

    // Nobody sees a minimised or hidden window: the scene goes on thinking, undrawn.
    if (!calls.shown || calls.shown()) {
        calls.draw();
        const std::uint32_t d = clock.ticks();
        timing.draw_count += 1;
        timing.draw_time += d - t;
        result.drawn = true;
    }

    if (static_cast<std::uint32_t>(frame_start - timing.report_time) >= 1000) {
        out << "Think FPS: " << timing.think_count << " (avg " << average(timing.think_time, timing.think_count)
            << " ms)\t\tDraw FPS: " << timing.draw_count << " (avg " << average(timing.draw_time, timing.draw_count)
            << " ms)\n"
            << std::flush;
        reset_counts(timing);
        // At most one report a second of wall clock: a late one owes nothing for the time it missed.
        timing.report_time = frame_start;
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

std::uint32_t step_due_in(const LoopTiming& timing, std::uint32_t now)
{
    if (timing.accumulator > 0.0) return 0;
    // Due in the first frame whose elapsed time exceeds -accumulator.
    const auto due_at = static_cast<std::uint32_t>(-timing.accumulator) + 1;
    const std::uint32_t elapsed = now - timing.last_time;
    return due_at > elapsed ? due_at - elapsed : 0;
}

void LoopContext::switch_to(std::unique_ptr<scene::Scene> next)
{
    if (next == nullptr) failure::fatal("A scene switch needs a scene to switch to; LoopContext::switch_to got none");
    pending_ = std::move(next);
    switch_requested_ = true;
}

std::unique_ptr<scene::Scene> LoopContext::take_pending()
{
    if (!std::exchange(switch_requested_, false)) return nullptr;
    return std::move(pending_);
}

bool switch_scenes(LoopContext& context, std::unique_ptr<scene::Scene>& scene)
{
    if (!context.switch_requested_) {
        return false;
    }
    std::swap(context.pending_, scene);
    context.switch_requested_ = false;
    return true;
}

Gameloop::Gameloop(const Settings& settings)
    : clock_(&sdl_clock),
      screenshots_(std::cout, std::cerr, settings.file_prefix, screenshot::pictures_subfolder(settings.name))
{
}

Gameloop::~Gameloop() = default;

void Gameloop::run()
{
    LoopTiming timing;
    timing.last_time = clock_->ticks();
    const FrameCalls calls{
        .think =
            [this] {
                context_.input.update(context_.gamepads.update());
                scene_->think(context_);
            },
        .draw =
            [this] {
                if (auto pixels = renderer_->draw(*scene_, std::exchange(screenshot_requested_, false))) {
                    screenshots_.save(std::move(*pixels));
                }
            },
        .end_frame = [this] { return switch_scenes(context_, scene_); },
        .shown = [this] { return window_shown(); },
    };
#ifdef __EMSCRIPTEN__
    // A page may ask for fullscreen only while the browser hands it the player's key: F11 is
    // carried out as SDL receives it, inside the browser's key handler, not a frame later.
    SDL_AddEventWatch(
        [](void* window, SDL_Event* event) {
            if (fullscreen_key(*event)) fullscreen::toggle(static_cast<SDL_Window*>(window));
            return 0;
        },
        renderer_->window());
    // The browser owns the loop: it calls one frame per animation frame, and this call never
    // returns, so what the frames use stays on this stack.
    struct WebFrame {
        Gameloop* loop;
        LoopTiming* timing;
        const FrameCalls* calls;
    } web{this, &timing, &calls};
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto& w = *static_cast<WebFrame*>(arg);
            if (!w.loop->frame(*w.timing, *w.calls)) emscripten_cancel_main_loop();
        },
        &web, 0, true);
#else
    while (frame(timing, calls)) {
        // Rest instead of spinning on the clock until the next step is nearly due. Hidden, the
        // loop rests until the step is due, as no frame needs drawing in time, and any event
        // (the one that shows the window again among them) wakes it at once.
        const std::uint32_t now = clock_->ticks();
        if (window_shown()) {
            if (const std::uint32_t idle = idle_time(timing, now); idle > 0) clock_->sleep(idle);
        } else if (const std::uint32_t due = step_due_in(timing, now); due > 0) {
            clock_->wait_for_event(due);
        }
    }
#endif
}

bool Gameloop::frame(LoopTiming& timing, const FrameCalls& calls)
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!handle_event(event)) return false;
    }
    run_frame(timing, *clock_, context_.tick_rate, calls, std::cout);
    screenshots_.report();
    if (release_due_ && static_cast<std::int32_t>(clock_->ticks() - *release_due_) >= 0) {
        release_freed_memory();
        release_due_.reset();
    }
    return true;
}

bool Gameloop::handle_event(SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            renderer_->resize();
            release_due_ = clock_->ticks() + settle_ms;
        }
        context_.input.pointer_event(event);
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat == 0) context_.input.key_went_down(event.key.keysym.scancode);
#ifndef __EMSCRIPTEN__  // the browser's F11 was carried out as it came (run)
        if (fullscreen_key(event)) fullscreen::toggle(renderer_->window());
#endif
        // F12 keeps the next frame as a picture; a held key's repeats take no more.
        if (event.key.keysym.scancode == SDL_SCANCODE_F12 && event.key.repeat == 0) {
            screenshot_requested_ = true;
        }
        break;
    case SDL_KEYUP:
        context_.input.key_went_up(event.key.keysym.scancode);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERDEVICEREMOVED:
        context_.input.pad_event(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
        context_.input.pointer_event(event);
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        break;
    default:
        break;
    }
    return true;
}

bool Gameloop::window_shown() const
{
    return (SDL_GetWindowFlags(renderer_->window()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

}  // namespace ostrel::gameloop
