#pragma once
// The fade thinker: the last scene thinker of every scene. It fades the scene in from white,
// fades it out to white when the scene ends, and then builds the next scene of the story
// (story.hpp, which also makes each scene's fade thinker).

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::fadethinker {

class FadeThinker final : public ostrel::scene::SceneThinker {
public:
    FadeThinker(std::uint8_t next_scene, bool fade_music, audio::Audio& audio)
        : next_scene(next_scene), fade_music(fade_music), audio(&audio) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void post_draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
                   ostrel::math::Mat3& transform) override;
    void handle_message(const ostrel::entity::Message& message, ostrel::scene::Scene& scene,
                        ostrel::gameloop::LoopContext& context) override;

    float level = 1.0f;  // opacity of the white veil
    bool fading_out = false;
    std::uint8_t next_scene;  // the chapter built when the fade-out is complete
    bool fade_music;
    audio::Audio* audio;  // handed on to the next scene
};

}  // namespace quillow::scenes::fadethinker
