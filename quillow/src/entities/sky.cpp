#include "quillow/src/entities/sky.hpp"

#include <cmath>
#include "quillow/sheet/regions.hpp"

#include "quillow/src/draw.hpp"
#include "quillow/src/entities/turning.hpp"

namespace quillow::entities::sky {

using ostrel::entity::Entity;
using ostrel::math::Mat3;
using ostrel::renderer::RendererState;
using ostrel::math::Vec2;

void StarThinker::think(Entity&, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    phase = advance_angle(phase, phase_speed);
    brightness = (std::sin(static_cast<float>(phase)) + 1.0f) * 0.5f;
}

// The star picture's light is a soft core a seventh of its width across; drawn at least this many
// game units wide, the core spans about 2.5 px at the smallest, smooth enough that its light sums
// the same wherever it falls between pixels. A star meant to be smaller is drawn at this size with
// its light spread over it, so it looks the same, dimmer, and stays steady as it drifts.
constexpr float smallest_star = 4.5f;

void StarThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    if (brightness <= 0.0f) return;
    const Vec2 position(static_cast<float>(entity.x), static_cast<float>(entity.y));
    const Mat3 placed = ostrel::math::translate(transform, position);
    const float wanted = size[0] * draw::game_units(state, placed);
    const draw::Footprint drawn = draw::at_least(wanted, smallest_star);
    const float grown = wanted > 0.0f ? drawn.size / wanted : 1.0f;
    state.draw_picture(ostrel::math::scale(placed, Vec2(size[0] * grown, size[1] * grown)), sheet::star,
                       brightness * drawn.light);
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
    Mat3 frame = ostrel::math::scale(ostrel::math::translate(transform, position), Vec2(frame_scale, frame_scale));
    inner.draw(state, frame);
}

}  // namespace quillow::entities::sky
