#pragma once

#include <memory>

#include "ostrel/src/scene.hpp"

namespace quillow::scenes::petalflight {

std::unique_ptr<ostrel::scene::Scene> make_scene();

}  // namespace quillow::scenes::petalflight
