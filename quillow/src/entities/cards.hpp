#pragma once
// The title and end cards: text images from the sheet, fixed to the screen. Both start from the
// frame's base transform rather than the scene's view, so a zooming or turning scene leaves them
// in place, and both ignore their entity's position.

#include <array>
#include <cstdint>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/renderer/batch.hpp"

namespace quillow::entities::title {

// The intro's title. Quiet for ten seconds, then fades in and ends the scene on a press of
// `controls::interact`, or by itself after two minutes.
class Title final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t ticks = 0;  // counted from 1 at the first think
    float alpha = 0.0f;
    std::array<float, 2> size{800.0f, 300.0f};
};

}  // namespace quillow::entities::title

namespace quillow::entities::end {

// The last scene's closing card. Two minutes in it fades in slowly and stays.
class End final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    std::uint64_t ticks = 0;
    float alpha = 0.0f;
    std::array<float, 2> size{900.0f, 300.0f};
};

}  // namespace quillow::entities::end
