#pragma once
// The interludes: one small picture from the sheet in the middle of a light grey screen for four
// seconds, then the scene ends by itself. Input is ignored and the music plays on.

#include <array>
#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"

namespace quillow::scenes::interlude {

class InterludeThinker final : public ostrel::scene::SceneThinker {
public:
    InterludeThinker(const sheet::Rect& region, float size) : region(region), size(size) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t frames = 0;
    sheet::Rect region;  // the picture
    float size;          // drawn side in world units
};

// A short scene that shows one picture from the sheet, then ends by itself.
std::unique_ptr<ostrel::scene::Scene> make_scene(const sheet::Rect& picture);

}  // namespace quillow::scenes::interlude
