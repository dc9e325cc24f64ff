#pragma once
// The lift-off scene: one tall flower under an orange evening sky. Holding `controls::interact` charges
// it; at full charge the blossom shoots off its stem and the camera follows it up into a sky that
// darkens and fills with stars, then the scene ends. The previous scene's music plays on.

#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::liftoff {

class LiftoffThinker final : public ostrel::scene::SceneThinker {
public:
    explicit LiftoffThinker(audio::Audio& audio) : audio(&audio) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    double charge = 0.0;       // 0 ..= 1
    float zoom = 1.0f;         // the world is drawn at 1 / zoom
    float camera_y = 0.0f;     // negative is up
    float climb_speed = 0.0f;  // change of camera_y per tick
    float dusk = 0.0f;         // darkening of the sky, 0 ..= 1
    bool launched = false;
    audio::Audio* audio;
};

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::liftoff
