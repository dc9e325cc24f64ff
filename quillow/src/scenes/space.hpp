#pragma once
// The space scene, the last one: a large glowing head in deep blue space, circled by a cloud of
// small dark heads, twinkling stars and ten planet heads on widening orbits, the third with a
// moon. The camera eases out slowly and the end card fades in after two minutes. Nothing here
// ends the scene: the game stays until the window is closed.

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::space {

class SpaceThinker final : public ostrel::scene::SceneThinker {
public:
    explicit SpaceThinker(audio::Audio& audio) : audio(&audio) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t frames = 0;
    float zoom = 1.0f;  // the world is drawn at 1 / zoom
    float target_zoom = 5.0f;
    audio::Audio* audio;
};

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::space
