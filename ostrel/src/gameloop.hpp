#pragma once
// The engine's application object: SDL start-up, the fixed-rate main loop and scene switching.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "ostrel/src/input.hpp"
#include "ostrel/src/scene.hpp"

namespace ostrel::gameloop {

// What every think and handle_message call receives.
struct LoopContext {
    double tick_rate = 60.0;
    input::Input input;
    // A thinker switches scenes by storing the next scene here and setting `switch_scene`;
    // after a switch the slot holds the scene that was current.
    std::unique_ptr<scene::Scene> pending_scene = std::make_unique<scene::Scene>();
    bool switch_scene = false;
};

struct WindowSettings {
    std::string title;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
};

}  // namespace ostrel::gameloop
