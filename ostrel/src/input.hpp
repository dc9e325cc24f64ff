#pragma once
// Named input actions bound to keyboard keys by their SDL key names and to game controller
// buttons and axes by their SDL GameController names. An action is down when any of them is.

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

    // Notes a key that went down since the last step. The keyboard state is sampled once a
    // step, so on a slow frame a tap can start and end between two samples; a noted key counts
    // as down for the next step, and the tap is not lost. The loop calls this for each key-down
    // event it pumps.
    void key_went_down(int scancode);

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
    std::unordered_map<std::string, InputAction> actions_;
    std::vector<int> went_down_;  // scancodes noted since the last update
};

}  // namespace ostrel::input
