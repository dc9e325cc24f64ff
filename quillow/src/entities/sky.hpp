#pragma once
// The night sky: twinkling stars, orbiters that carry their entity around a circle, and groups
// that run and draw a whole entity of their own inside a scaled local frame.

#include <array>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/renderer/batch.hpp"

namespace quillow::entities::sky {

class StarThinker final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    float brightness = 0.0f;  // sprite alpha
    double phase = 0.0;       // twinkle phase, kept within one turn
    float phase_speed = 0.0f;
    std::array<float, 2> size{1.0f, 1.0f};
};

// Places its entity on a circle around the origin of the frame the entity lives in. Draws nothing.
class OrbiterThinker final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    double angle = 0.0;
    double radius = 1.0;       // never 0: the angle step divides by it
    double orbit_speed = 0.0;  // distance along the circle per tick
};

// A group: `inner` thinks with the group and is drawn in a frame placed at the group's position
// and scaled by `frame_scale`. Messages are not passed on, so the inner thinkers never see any.
class EarthThinker final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    ostrel::entity::Entity inner;
    float frame_scale = 1.0f;
};

}  // namespace quillow::entities::sky
