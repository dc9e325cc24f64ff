#pragma once
// The game's one input action and the keys bound to it, for the game and the tests alike.

#include <array>
#include <string>
#include <string_view>

#include "ostrel/src/input.hpp"

namespace quillow::controls {

inline constexpr std::string_view interact = "interact";
inline constexpr std::array<std::string_view, 8> interact_keys = {
    "space", "return", "left shift", "left ctrl", "right shift", "right ctrl", "z", "x",
};

// Registers "interact" with its eight keys; before the first think step samples the keyboard.
inline void bind(ostrel::input::Input& input)
{
    input.add_action(std::string(interact));
    for (const std::string_view key : interact_keys) input.add_bind(std::string(interact), std::string(key));
}

}  // namespace quillow::controls
