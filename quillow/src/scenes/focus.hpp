#pragma once

#include <memory>

#include "ostrel/src/scene.hpp"

namespace quillow::scenes::focus {

std::unique_ptr<ostrel::scene::Scene> make_scene();

}  // namespace quillow::scenes::focus
