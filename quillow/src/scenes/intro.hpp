#pragma once
// The intro: the camera starts close on one huge flower head in a field of about eleven hundred
// and slowly pulls back while turning; the title card fades in over it.

#include <array>
#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::intro {

// The pale blue sky behind the field, linear RGBA.
inline constexpr std::array<float, 4> sky = {0.895f, 0.92f, 0.96f, 1.0f};

class IntroSceneThinker final : public ostrel::scene::SceneThinker {
public:
    explicit IntroSceneThinker(audio::Audio& audio) : audio(&audio) {}

    // Pulls the camera back and starts the music on the first tick.
    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    // Pale blue sky, then the turning, zooming view for the entities drawn after it.
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t frames = 0;
    float zoom = 1.0f;  // the world is drawn at 1/zoom of its size
    audio::Audio* audio;
};

// Builds the scene, drawing its random field from the game's generator. Touches no SDL state.
std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::intro
