#pragma once
// The fade thinker: the last scene thinker of every scene. It fades the scene in from white,
// fades it out to white when the scene ends, and then builds the next scene by number.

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
                   ostrel::renderer::Mat3& transform) override;
    void handle_message(const ostrel::entity::Message& message, ostrel::scene::Scene& scene,
                        ostrel::gameloop::LoopContext& context) override;

    float level = 1.0f;  // opacity of the white veil
    bool fading_out = false;
    std::uint8_t next_scene;  // only the low three bits count
    bool fade_music;
    audio::Audio* audio;  // handed on to the next scene
};

// Builds scene `number` (low three bits): 0 intro, 1 focus, 2 growing, 3 petal flight,
// 4 and 5 the interludes, 6 lift-off, 7 space.
std::unique_ptr<ostrel::scene::Scene> make_scene_by_number(std::uint8_t number, audio::Audio& audio);

}  // namespace quillow::scenes::fadethinker
