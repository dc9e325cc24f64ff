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

    // Notes a key that went down since the last step. The keyboard state is sampled once a
    // step, so on a slow frame a tap can start and end between two samples; a noted key counts
    // as down for the next step, and the tap is not lost. The loop calls this for each key-down
    // event it pumps.
    void key_went_down(int scancode);

    // Follows the pointer from an event the loop pumps: the left mouse button going down or up,
    // and fingers touching or leaving the screen; other events change nothing. The pointer is down
    // while the button or any finger is, so several fingers make one hold that lasts until the last
    // one lifts. The mouse events SDL makes up from touches are left out: the fingers speak for
    // themselves. As with keys, a press that ends before the next step counts as down for it.
    // Losing the window's focus lets the pointer go.
    void pointer_event(const SDL_Event& event);
    [[nodiscard]] bool pointer_down() const { return mouse_down_ || !fingers_.empty(); }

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
    std::unordered_map<std::string, InputAction> actions_;
    std::vector<int> went_down_;  // scancodes noted since the last update
    bool mouse_down_ = false;
    std::vector<Finger> fingers_;  // those on the screen
    bool pointer_went_down_ = false;  // since the last update
};

}  // namespace ostrel::input
