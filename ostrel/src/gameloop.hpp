#pragma once
// The engine's application object: the fixed-rate main loop and scene switching. Its start-up
// (startup.cpp) checks the command line (command_line.hpp), starts SDL (sdl.hpp) and creates the
// renderer.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/gamepad.hpp"
#include "ostrel/src/input.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/sdl.hpp"
#include "ostrel/src/scene.hpp"
#include "ostrel/src/screenshot.hpp"

namespace ostrel::gameloop {

class LoopContext;

// Makes the scene a thinker asked for current, at the end of the frame; the old scene is kept
// until the next request. Returns whether it switched.
bool switch_scenes(LoopContext& context, std::unique_ptr<scene::Scene>& scene);

// What every think and handle_message call receives.
class LoopContext {
public:
    static constexpr double tick_rate = 60.0;  // think steps per second
    input::Input input;
    // The controllers the input samples; thinkers may ask them to rumble.
    gamepad::Gamepads gamepads;

    // Asks for `next` to become the current scene at the end of this frame. The scene that was
    // current lives on until the next request; a second request in the same frame replaces the
    // first, whose scene goes at once. A null scene is a fatal error.
    void switch_to(std::unique_ptr<scene::Scene> next);
    // Whether a switch waits for the end of the frame.
    [[nodiscard]] bool switch_requested() const { return switch_requested_; }
    // Takes the scene asked for and drops the request, so the current scene stays: for tests and
    // tools that play one scene on its own. Null when no switch waits.
    std::unique_ptr<scene::Scene> take_pending();

private:
    friend bool switch_scenes(LoopContext& context, std::unique_ptr<scene::Scene>& scene);

    // The scene asked for; after the switch, the scene that was current.
    std::unique_ptr<scene::Scene> pending_;
    bool switch_requested_ = false;
};

// What a program tells the engine about itself.
struct Settings {
    std::string title;        // the window's title
    std::string name;         // its screenshots go into a folder of this name in the user's Pictures
    std::string file_prefix;  // and are called <file_prefix>-YYYYMMDD-HHMMSS.png
    // The base size: the game area in game units, letterboxed into the window, which opens at
    // this size.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string sheet_path;  // the sprite sheet, a PNG, relative to the working directory
    // The pictures on the sheet, as the tex_coords they are drawn with: their shapes are found as
    // the sheet loads rather than in the frame that first draws them.
    std::vector<std::array<float, 4>> pictures{};
    // Linear RGBA the window shows while the sheet loads: the first scene's background, so that
    // the first frame follows without a jump.
    std::array<float, 4> backdrop = {0.0f, 0.0f, 0.0f, 1.0f};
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

// One frame after the event pump: as many think steps as the accumulator covers, so a slow frame
// still keeps real time; a backlog longer than a stall (half a second) is dropped instead, all but
// one step, with the overload line naming the time dropped. Then a draw after at least one step
// while the window is shown, the report at most once a second (its counts start again after a
// drop), and the end-of-frame switch. Lines go to `out`.
FrameResult run_frame(LoopTiming& timing, Clock& clock, double tick_rate, const FrameCalls& calls,
                      std::ostream& out);

// Whole milliseconds the loop may rest at clock value `now` and still wake before the next think
// step is due: one less than the time left, so it wakes early rather than late; 0 when a step is
// due within 2 ms.
std::uint32_t idle_time(const LoopTiming& timing, std::uint32_t now);

// Whole milliseconds from clock value `now` until the next think step is due: the first clock
// value at which a frame runs it, never earlier; 0 when it is due now.
std::uint32_t step_due_in(const LoopTiming& timing, std::uint32_t now);

class Gameloop {
public:
    // Installs the panic hook, checks the command line (an option shows the help and ends the
    // process with status 1), starts SDL and its subsystems and creates the renderer. Errors read
    // "<step>: <cause>"; everything made so far is released, `first_scene` included.
    [[nodiscard]] static std::expected<std::unique_ptr<Gameloop>, std::string> create(
        std::unique_ptr<scene::Scene> first_scene, int argc, char** argv, const Settings& settings);
    ~Gameloop();
    Gameloop(const Gameloop&) = delete;
    Gameloop& operator=(const Gameloop&) = delete;

    // The input actions, for the program to register its actions and binds before `run`.
    [[nodiscard]] input::Input& input() { return context_.input; }
    [[nodiscard]] const renderer::Renderer& renderer() const { return *renderer_; }

    // Runs frames until SDL reports a quit event. Releases nothing. In the browser, the page calls
    // the frames and this never returns.
    void run();

private:
    explicit Gameloop(const Settings& settings);
    // One frame: the events, the think steps and draw (`run_frame`), the screenshot report.
    // False once SDL reports a quit.
    bool frame(LoopTiming& timing, const FrameCalls& calls);
    // Acts on one event; false for the quit event.
    bool handle_event(SDL_Event& event);
    // Whether the window can be seen: not minimised, not hidden.
    [[nodiscard]] bool window_shown() const;

    sdl::Subsystems subsystems_;
    std::unique_ptr<renderer::Renderer> renderer_;
    LoopContext context_;
    std::unique_ptr<scene::Scene> scene_;
    Clock* clock_;
    screenshot::Screenshots screenshots_;
    bool screenshot_requested_ = false;  // F12 was pressed; the next drawn frame is saved
    std::optional<std::uint32_t> release_due_;  // when to hand back what a resize freed
};

}  // namespace ostrel::gameloop
