#pragma once
// The petal-flight scene: petals blow across a red screen from the left edge. Holding `controls::interact`
// raises a wind that brings more petals and pushes them faster. The stream thins out by itself
// and the scene ends about half a minute in, whatever the player does.

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::petalflight {

class PetalSceneThinker final : public ostrel::scene::SceneThinker {
public:
    explicit PetalSceneThinker(audio::Audio& audio) : audio(&audio) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t frames = 0;
    std::uint64_t calm_ticks = 0;  // ticks on which no petal could come
    double wind = 0.0;             // 0 ..= 50
    float zoom = 1.0f;
    audio::Audio* audio;
};

// Adds one petal just off the left edge of the screen, with its random start values.
void spawn_petal(ostrel::scene::Scene& scene);

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::petalflight
