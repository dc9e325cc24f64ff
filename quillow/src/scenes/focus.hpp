#pragma once
// The focus scene: one large head on pink. The player designs it in ten steps; in each step one
// property swings through its range and a press of `controls::interact` keeps the current value. After the
// tenth press another press starts over, and fifteen seconds of waiting end the scene.

#include <array>
#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::focus {

class FocusThinker final : public ostrel::scene::SceneThinker {
public:
    explicit FocusThinker(audio::Audio& audio) : audio(&audio) {}

    // Creates the head on the first tick, swings the current property, follows presses and
    // shapes the head through head messages on every tick.
    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    // Pink background, the centred view, and the screen-fixed hints.
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    static constexpr int finished_step = 10;

    std::uint64_t frames = 0;
    std::uint64_t linger = 0;  // ticks in the finished step, minus ticks back in the design steps
    std::uint64_t step_ticks = 0;
    double petals = 0.0;
    double wave = 0.0;
    double waves = 1.0;
    double spin = 0.0;
    std::array<double, 3> center{0.1, 0.1, 0.1};
    std::array<double, 3> petal{0.2, 0.2, 0.2};
    float zoom = 1.0f;
    std::int32_t step = 0;
    bool finished = false;  // EndScene has been sent; presses are ignored from then on
    audio::Audio* audio;
};

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::focus
