#pragma once
// A loose petal blowing across the petal-flight scene: it wanders within fixed bounds of speed and
// turn, follows the scene's wind and removes its entity once it has left at the right or bottom.

#include <array>
#include <cmath>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/renderer/batch.hpp"

namespace quillow::entities::petal {

class FlyingPetalThinker final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;
    // Mixes PetalWind into `wind_speed`.
    void handle_message(const ostrel::entity::Message& message, ostrel::entity::Entity& entity,
                        ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;

    std::array<double, 2> velocity{0.0, 0.0};      // per tick
    std::array<double, 2> acceleration{0.0, 0.0};  // change of velocity per tick
    double wind_speed = 0.0;                       // sets the bounds of the x speed
    std::array<float, 2> size{1.0f, 1.0f};
    float rotation = 0.0f;
    float spin = 0.0f;
    float spin_change = 0.0f;
    float alpha = 1.0f;
};

// lo if `value` is below lo or not a number, then hi if above hi.
template <class T>
T clamp_bounds(T value, T lo, T hi)
{
    T result = (value < lo || std::isnan(value)) ? lo : value;
    return result > hi ? hi : result;
}

}  // namespace quillow::entities::petal
