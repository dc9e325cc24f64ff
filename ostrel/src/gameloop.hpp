#pragma once
// The engine's application object: the fixed-rate main loop and scene switching. Its start-up
// (startup.cpp) checks the command line (command_line.hpp), starts SDL (sdl.hpp) and creates the
// renderer.

#include <cstdint>
#include <expected>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "ostrel/src/gamepad.hpp"
#include "ostrel/src/input.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/sdl.hpp"
#include "ostrel/src/scene.hpp"
#include "ostrel/src/screenshot.hpp"

namespace ostrel::gameloop {

// What every think and handle_message call receives.
struct LoopContext {
    double tick_rate = 60.0;
    input::Input input;
    // The controllers the input samples; thinkers may ask them to rumble.
    gamepad::Gamepads gamepads;
    // A thinker switches scenes by storing the next scene here and setting `switch_scene`;
    // after a switch the slot holds the scene that was current.
    std::unique_ptr<scene::Scene> pending_scene = std::make_unique<scene::Scene>();
    bool switch_scene = false;
    // The serial of what the last switch left in `pending_scene` (at first the empty scene). Still
    // there at the next switch, it means no next scene was set. (Not its address: a new scene
    // can be built where a replaced one was.)
    std::uint64_t parked_scene = pending_scene->serial();
};

struct WindowSettings {
    std::string title;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
};

// The millisecond clock the loop runs on (SDL_GetTicks, SDL_Delay and SDL_WaitEventTimeout in
// the game).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t ticks() = 0;
    // Blocks for about `milliseconds`; the loop rests here while no step is due.
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Blocks for at most `milliseconds`, less if an event arrives; the event stays queued. The
    // loop rests here while its window cannot be seen, so showing it wakes the loop at once.
    virtual void wait_for_event(std::uint32_t milliseconds) = 0;
};

class SdlClock final : public Clock {
public:
    std::uint32_t ticks() override;
    void sleep(std::uint32_t milliseconds) override;
    void wait_for_event(std::uint32_t milliseconds) override;
};

// The loop's bookkeeping, kept across frames. Clock values are whole milliseconds and wrap
// modulo 2^32.
struct LoopTiming {
    std::uint32_t last_time = 0;
    double accumulator = 0.0;  // real time not yet covered by think steps; may be negative
    std::uint32_t think_count = 0;
    std::uint32_t draw_count = 0;
    std::uint32_t think_time = 0;
    std::uint32_t draw_time = 0;
    std::uint32_t report_time = 0;
};

// What a frame does besides its arithmetic.
struct FrameCalls {
    std::function<void()> think;      // one think step of the current scene
    std::function<void()> draw;       // draw the current scene
    std::function<bool()> end_frame;  // the scene switch; true when the scene changed
    // Whether the window can be seen (not minimised or hidden); a frame nobody sees is not drawn.
    // Unset: always.
    std::function<bool()> shown;
};

struct FrameResult {
    std::uint32_t steps = 0;
    bool drawn = false;
};

// One frame after the event pump: as many think steps as the accumulator covers (stopping with
// the overload line once they have taken more than a whole step, or once they cover a quarter
// of a second of play), a draw after at least one step while the window is shown, the
// once-a-second report, and the end-of-frame switch. Lines go to `out`.
FrameResult run_frame(LoopTiming& timing, Clock& clock, double tick_rate, const FrameCalls& calls,
                      std::ostream& out);

// Whole milliseconds the loop may rest at clock value `now` and still wake before the next think
// step is due: one less than the time left, so it wakes early rather than late; 0 when a step is
// due within 2 ms.
std::uint32_t idle_time(const LoopTiming& timing, std::uint32_t now);

// Whole milliseconds from clock value `now` until the next think step is due: the first clock
// value at which a frame runs it, never earlier; 0 when it is due now.
std::uint32_t step_due_in(const LoopTiming& timing, std::uint32_t now);

// Makes the pending scene current when a thinker asked for it; the old scene moves into the
// pending slot. Returns whether it switched. A switch asked for without a new scene in the slot
// is a fatal error.
bool switch_scenes(LoopContext& context, std::unique_ptr<scene::Scene>& scene);

class Gameloop {
public:
    // Installs the panic hook, checks the command line (an option shows the help and exits
    // with status 1), starts SDL and its subsystems and creates the renderer. Errors read
    // "<step>: <cause>"; everything made so far is released, `first_scene` included.
    [[nodiscard]] static std::expected<std::unique_ptr<Gameloop>, std::string> create(
        std::unique_ptr<scene::Scene> first_scene, int argc, char** argv, WindowSettings settings);
    ~Gameloop();
    Gameloop(const Gameloop&) = delete;
    Gameloop& operator=(const Gameloop&) = delete;

    // Runs frames until SDL reports a quit event. Releases nothing.
    void run();

    sdl::Subsystems subsystems;
    std::unique_ptr<renderer::Renderer> renderer;
    LoopContext context;
    std::unique_ptr<scene::Scene> scene;
    Clock* clock;  // the SDL clock; tests may substitute their own
    screenshot::Screenshots screenshots{std::cout, std::cerr};
    bool screenshot_requested = false;  // F12 was pressed; the next drawn frame is saved

private:
    Gameloop();
    // Acts on one event; false for the quit event.
    bool handle_event(SDL_Event& event);
    // Whether the window can be seen: not minimised, not hidden.
    [[nodiscard]] bool window_shown() const;
};

}  // namespace ostrel::gameloop
