#include "quillow/src/scenes/growing.hpp"

namespace quillow::scenes::growing {

// Placeholder until the scene is built.
std::unique_ptr<ostrel::scene::Scene> make_scene() { return std::make_unique<ostrel::scene::Scene>(); }

}  // namespace quillow::scenes::growing
