#include "quillow/src/entities/petal.hpp"

#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/random.hpp"

namespace quillow::entities::petal {

using ostrel::entity::Entity;
using ostrel::math::Mat3;
using ostrel::renderer::RendererState;
using ostrel::math::Vec2;

void FlyingPetalThinker::think(Entity& entity, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    auto& rng = random::rng();
    const float r = rng.f32(-0.001f, 0.001f);
    spin_change = clamp_bounds(spin_change + r, -0.01f, 0.002f);
    // Always counter-clockwise on screen.
    spin = clamp_bounds(spin + spin_change, -0.1f, -0.02f);
    rotation += spin;

    const double ax = acceleration[0] + rng.f64(-0.05, 0.05);
    const double ay = acceleration[1] + rng.f64(-0.001, 0.001);
    // The velocity takes the unclamped sums; only the stored acceleration is bounded.
    const double vx = velocity[0] + ax;
    const double vy = velocity[1] + ay;
    acceleration = {clamp_bounds(ax, -0.1, 0.1), clamp_bounds(ay, -0.1, 0.1)};
    velocity[0] = clamp_bounds(vx, 0.5 * wind_speed + 2.0, wind_speed + 6.0);
    velocity[1] = clamp_bounds(vy, 1.0, 1.5);

    entity.x += velocity[0];
    entity.y += velocity[1];
    // Gone past the right or the bottom edge of the screen.
    if (entity.y >= 800.0 || entity.x >= 1300.0) entity.destroyed = true;
}

void FlyingPetalThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    const Vec2 position(static_cast<float>(entity.x), static_cast<float>(entity.y));
    state.draw_picture(
        ostrel::math::scale(ostrel::math::rotate(ostrel::math::translate(transform, position), rotation),
                            Vec2(size[0], size[1])),
        sheet::flying_petal, alpha);
}

void FlyingPetalThinker::handle_message(const ostrel::entity::Message& envelope, Entity&, ostrel::scene::Scene&,
                                        ostrel::gameloop::LoopContext&)
{
    const auto message = messages::read(envelope);
    const auto* wind = std::get_if<messages::PetalWind>(&message);
    if (wind == nullptr) return;
    // Each petal takes its own share of the wind, and moves half-way toward it.
    const double share = random::rng().f64(0.5, 1.1);
    wind_speed = (share * wind->speed + wind_speed) * 0.5;
}

}  // namespace quillow::entities::petal
