#include "quillow/src/entities/sky.hpp"

#include <cmath>
#include "quillow/sheet/regions.hpp"

#include "quillow/src/draw.hpp"
#include "quillow/src/entities/turning.hpp"

namespace quillow::entities::sky {

using ostrel::entity::Entity;
using ostrel::renderer::Mat3;
using ostrel::renderer::RendererState;
using ostrel::renderer::Vec2;

void StarThinker::think(Entity&, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    phase = advance_angle(phase, phase_speed);
    brightness = (std::sin(static_cast<float>(phase)) + 1.0f) * 0.5f;
}

void StarThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    if (brightness <= 0.0f) return;
    const Vec2 position(static_cast<float>(entity.x), static_cast<float>(entity.y));
    draw::picture(state, ostrel::renderer::scale(ostrel::renderer::translate(transform, position), Vec2(size[0], size[1])),
                  sheet::star, brightness);
}

void OrbiterThinker::think(Entity& entity, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    angle += (1.0 / radius) * orbit_speed;
    // Overwrites the position, so the circle stays centred on the frame's origin.
    entity.x = radius * std::cos(angle);
    entity.y = radius * std::sin(angle);
}

void OrbiterThinker::draw(Entity&, RendererState&, Mat3&) {}

void EarthThinker::think(Entity&, ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context)
{
    inner.think(scene, context);
}

void EarthThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    const Vec2 position(static_cast<float>(entity.x), static_cast<float>(entity.y));
    Mat3 frame = ostrel::renderer::scale(ostrel::renderer::translate(transform, position), Vec2(frame_scale, frame_scale));
    inner.draw(state, frame);
}

}  // namespace quillow::entities::sky
