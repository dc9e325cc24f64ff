#pragma once
// A fixture for game logic without a window or a sound device: a seeded generator, an audio
// double that records every request instead of SDL2_mixer, a loop context with `controls::interact`
// bound as the game binds it, and a fake keyboard array that ticks sample.

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/random.hpp"
#include "tests/support/moments.hpp"

namespace quillow::testing {

class RecordingAudio final : public audio::Audio {
public:
    void play_sound(audio::Slot slot) override { sounds.push_back(slot); }
    void play_music(std::string_view path) override { music.emplace_back(path); }
    void fade_out_music(int milliseconds) override { fades.push_back(milliseconds); }

    std::vector<audio::Slot> sounds;
    std::vector<std::string> music;
    std::vector<int> fades;
};

class GameFixture : public ::testing::Test {
protected:
    static constexpr std::uint64_t seed = 20240611;
    // The first key bound to `controls::interact`.
    const std::size_t interact_key = moments::interact_scancode();

    void SetUp() override
    {
        random::seed(seed);
        controls::bind(context.input);
    }

    // One think step of the loop: sample the keyboard and any controllers, then let the scene think.
    // Where SDL's controllers are up, their state is brought in first, as the loop's event pump does.
    void tick(ostrel::scene::Scene& scene)
    {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerUpdate();
        context.input.update(keyboard, context.gamepads.update());
        scene.think(context);
    }
    void ticks(ostrel::scene::Scene& scene, int count)
    {
        for (int i = 0; i < count; ++i) tick(scene);
    }
    // A tap: one tick with the space bar down, then one with it up.
    void press(ostrel::scene::Scene& scene)
    {
        keyboard[interact_key] = 1;
        tick(scene);
        keyboard[interact_key] = 0;
        tick(scene);
    }

    RecordingAudio audio;
    ostrel::gameloop::LoopContext context;
    std::array<std::uint8_t, 512> keyboard{};
};

// What `scene` draws through the identity view, batch by batch, as the renderer would get it.
inline std::vector<ostrel::renderer::RecordingSink::Batch> draw_scene(ostrel::scene::Scene& scene)
{
    return moments::draw(scene);
}

// What one entity thinker draws for `entity` through `view`, batch by batch.
inline std::vector<ostrel::renderer::RecordingSink::Batch> draw_thinker(
    ostrel::entity::EntityThinker& thinker, ostrel::entity::Entity& entity,
    ostrel::math::Mat3 view = ostrel::math::Mat3(1.0f))
{
    ostrel::renderer::RecordingSink sink;
    ostrel::renderer::RendererState state(sink);
    thinker.draw(entity, state, view);
    state.flush_buffers();
    return std::move(sink.batches);
}

// The scene thinker at `index`, as its concrete type.
template <class T>
const T& scene_thinker(const ostrel::scene::Scene& scene, std::size_t index)
{
    return dynamic_cast<const T&>(scene.thinker(index));
}

// The first thinker of an entity, as its concrete type.
template <class T>
const T& entity_thinker(const ostrel::entity::Entity& entity)
{
    return dynamic_cast<const T&>(entity.thinker(0));
}

}  // namespace quillow::testing
