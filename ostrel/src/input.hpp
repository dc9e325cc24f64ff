#pragma once
// Named input actions bound to keyboard keys by their SDL key names, to game controller buttons
// and axes by their SDL GameController names, and to the pointer (the left mouse button and
// fingers on a touch screen). An action is down when any of them is.

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ostrel/src/gamepad.hpp"

namespace ostrel::input {

struct InputAction {
    std::vector<std::string> binds;  // SDL key names, unique, in the order added
    // Controller button or axis names as SDL_GameControllerGetButtonFromString and
    // SDL_GameControllerGetAxisFromString take them ("a", "leftshoulder", "righttrigger"), unique.
    // An axis counts as down past half its travel in the positive direction.
    std::vector<std::string> pad_binds;
    bool pointer = false;  // down while the pointer is
    bool held = false;
    bool held_before = false;
    // Presses seen in the events since the last step and not yet shown: the action went down
    // from up (a bound key, controller button or axis, or the pointer) while nothing else held it.
    int presses_waiting = 0;
    bool pad_down = false;  // by the controllers, at the last step

    void add_bind(std::string key);
    void add_pad_bind(std::string name);
};

class Input {
public:
    void add_action(std::string name);
    void add_bind(std::string action, std::string key);
    void add_pad_bind(std::string action, std::string name);
    // Binds the pointer to the action, creating the action as add_bind does.
    void add_pointer_bind(std::string action);

    // Follow the keys between steps, from the key events the loop pumps (repeats left out). The
    // keyboard state is sampled once a step, so on a slow frame a key can go down and up again,
    // even several times, between two samples: each time a bound key goes down while nothing
    // else holds the action is a press of its own, shown at the coming steps one after another.
    void key_went_down(int scancode);
    void key_went_up(int scancode);

    // Follows the pointer from an event the loop pumps: the left mouse button going down or up,
    // and fingers touching or leaving the screen; other events change nothing. The pointer is down
    // while the button or any finger is, so several fingers make one hold that lasts until the last
    // one lifts. The mouse events SDL makes up from touches are left out: the fingers speak for
    // themselves. As with keys, each press counts, even one that ends before the next step.
    // Losing the window's focus lets the pointer go.
    void pointer_event(const SDL_Event& event);
    [[nodiscard]] bool pointer_down() const { return mouse_down_ || !fingers_.empty(); }

    // Follows the controllers between steps, as the keys are followed, from the button, axis and
    // removal events the loop pumps: each bound button going down, or bound axis passing half its
    // travel, while nothing else holds the action is a press of its own. Other events change
    // nothing.
    void pad_event(const SDL_Event& event);

    // Samples SDL's keyboard state and the given controllers into every action. Called once per
    // think step by the loop.
    void update(std::span<const gamepad::PadState> pads = {});
    // The same, from a given keyboard array indexed by scancode (the test seam).
    void update(std::span<const std::uint8_t> keyboard, std::span<const gamepad::PadState> pads = {});

    // Asking about an action never added or bound is a fatal error.
    [[nodiscard]] bool held(std::string_view action) const;
    [[nodiscard]] bool pressed(std::string_view action) const;
    // The action itself, with its binds; as fatal as the queries for a name never added.
    [[nodiscard]] const InputAction& action(std::string_view name) const;

private:
    struct Finger {
        SDL_TouchID touch;
        SDL_FingerID finger;
        bool operator==(const Finger&) const = default;
    };
    // A controller's button (0 to SDL_CONTROLLER_BUTTON_MAX - 1) or axis (SDL_CONTROLLER_BUTTON_MAX
    // on).
    struct PadControl {
        SDL_JoystickID pad;
        int control;
        bool operator==(const PadControl&) const = default;
    };
    static bool binds_key(const InputAction& action, int scancode);
    static bool binds_pad_control(const InputAction& action, int control);
    [[nodiscard]] bool down_by_keys_or_pads(const InputAction& action) const;

    std::unordered_map<std::string, InputAction> actions_;
    std::vector<int> keys_down_;  // bound keys down at the last step, and as the events say since
    // Bound controller controls down at the last step, and controls down as the events say since.
    std::vector<PadControl> pad_controls_down_;
    bool mouse_down_ = false;
    std::vector<Finger> fingers_;  // those on the screen
};

}  // namespace ostrel::input
