#pragma once

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"

namespace quillow::scenes::interlude {

// A short scene that shows one picture from the sheet, then hands over to `next_scene`.
std::unique_ptr<ostrel::scene::Scene> make_scene(std::uint8_t next_scene, float sprite_x, float sprite_width);

}  // namespace quillow::scenes::interlude
