#pragma once
// The game's one input action and everything bound to it, for the game and the tests alike: eight
// keys, on a game controller every face button, both shoulders and both triggers, and the pointer
// (the left mouse button, or a touch). Start and Back do nothing in play.

#include <array>
#include <string>
#include <string_view>

#include "ostrel/src/input.hpp"

namespace quillow::controls {

inline constexpr std::string_view interact = "interact";
inline constexpr std::array<std::string_view, 8> interact_keys = {
    "space", "return", "left shift", "left ctrl", "right shift", "right ctrl", "z", "x",
};
inline constexpr std::array<std::string_view, 8> interact_pad = {
    "a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
};

// Registers `interact` with its keys, controller inputs and the pointer; before the first think step samples them.
inline void bind(ostrel::input::Input& input)
{
    input.add_action(std::string(interact));
    for (const std::string_view key : interact_keys) input.add_bind(std::string(interact), std::string(key));
    for (const std::string_view name : interact_pad) input.add_pad_bind(std::string(interact), std::string(name));
    input.add_pointer_bind(std::string(interact));
}

}  // namespace quillow::controls
