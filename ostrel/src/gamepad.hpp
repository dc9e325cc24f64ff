#pragma once
// Game controllers through SDL's GameController API (its built-in mappings, and any given in
// SDL_GAMECONTROLLERCONFIG): the controllers plugged in, their buttons and axes for the input
// actions, and rumble. Controllers may come and go while the game runs; any number work at once.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ostrel/src/sdl.hpp"

namespace ostrel::gamepad {

// One controller at one think step, indexed by SDL_GameControllerButton and SDL_GameControllerAxis.
struct PadState {
    SDL_JoystickID id = -1;  // the controller's instance id, as its events name it
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
    std::array<std::int16_t, SDL_CONTROLLER_AXIS_MAX> axes{};
};

// Motor strengths 0..0xFFFF for `duration_ms`; both zero stops the rumble.
struct Rumble {
    std::uint16_t low = 0;   // the heavy, low-frequency motor
    std::uint16_t high = 0;  // the light, high-frequency motor
    std::uint32_t duration_ms = 0;
};

class Gamepads {
public:
    // No controllers at all: the keyboard alone.
    Gamepads() = default;
    // Takes SDL's controller subsystem as started (or why it did not start) and opens the
    // controllers present. When there is none, or no subsystem, says once on `out` that the game
    // plays with the keyboard.
    static Gamepads start(std::expected<sdl::Subsystem, std::string> subsystem, std::ostream& out);
    Gamepads(Gamepads&&) noexcept = default;
    Gamepads& operator=(Gamepads&& other) noexcept;
    ~Gamepads() = default;

    // Closes the controllers that went away (a button held on one counts as released from now
    // on), opens those that came, and samples every open one. Reads the state that the last event
    // pump left behind; a tap that starts and ends between two samples is seen in the events
    // (`Input::pad_event`).
    std::span<const PadState> update();
    [[nodiscard]] std::size_t count() const { return pads_.size(); }

    // Sent to every open controller that has motors. A controller without them, or an error from
    // SDL, changes nothing else.
    void rumble(const Rumble& request) const;

private:
    struct ControllerCloser {
        void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
    };
    struct Pad {
        SDL_JoystickID id = -1;
        std::unique_ptr<SDL_GameController, ControllerCloser> controller;
        bool has_rumble = false;
    };

    void open_new();

    // Declared first, so the controllers close before it goes.
    sdl::Subsystem subsystem_;
    std::vector<Pad> pads_;
    // Every joystick already looked at, opened or not, so each is tried once.
    std::vector<SDL_JoystickID> seen_;
    std::vector<PadState> states_;
};

}  // namespace ostrel::gamepad
