#include "quillow/src/scenes/interlude.hpp"

namespace quillow::scenes::interlude {

// Placeholder until the scene is built.
std::unique_ptr<ostrel::scene::Scene> make_scene(std::uint8_t, float, float)
{
    return std::make_unique<ostrel::scene::Scene>();
}

}  // namespace quillow::scenes::interlude
