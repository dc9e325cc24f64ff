#include "quillow/src/entities/cards.hpp"

#include <algorithm>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::entities {

namespace {

using ostrel::math::Vec2;

// Draws one screen-fixed card centred on `anchor` (game units).
void draw_card(ostrel::renderer::RendererState& state, Vec2 anchor, const std::array<float, 2>& size,
               const sheet::Rect& card, float alpha)
{
    if (alpha > 0.0f) draw::screen_picture(state, anchor, Vec2(size[0], size[1]), card, alpha);
}

}  // namespace

namespace title {

// Nothing happens, not even input, for the first 599 ticks; from tick 7200 the scene is ended
// on every tick until it is replaced (the fade thinker acts on the first one only).
constexpr std::uint64_t quiet_ticks = 599;
constexpr std::uint64_t timeout_ticks = 7200;

void Title::think(ostrel::entity::Entity& /*entity*/, ostrel::scene::Scene& scene,
                  ostrel::gameloop::LoopContext& context)
{
    ticks += 1;
    if (ticks <= quiet_ticks) return;
    alpha = std::min(alpha + 0.002f, 1.0f);
    if (context.input.pressed(controls::interact) || ticks >= timeout_ticks) {
        messages::broadcast(scene, messages::EndScene{});
    }
}

void Title::draw(ostrel::entity::Entity& /*entity*/, ostrel::renderer::RendererState& state,
                 ostrel::math::Mat3& /*transform*/)
{
    draw_card(state, Vec2(640.0f, 428.0f), size, sheet::title, alpha);
}

}  // namespace title

namespace end {

constexpr std::uint64_t hidden_ticks = 7320;

void End::think(ostrel::entity::Entity& /*entity*/, ostrel::scene::Scene& /*scene*/,
                ostrel::gameloop::LoopContext& /*context*/)
{
    ticks += 1;
    if (ticks >= hidden_ticks) alpha = std::min(alpha + 0.001f, 1.0f);
}

void End::draw(ostrel::entity::Entity& /*entity*/, ostrel::renderer::RendererState& state,
               ostrel::math::Mat3& /*transform*/)
{
    draw_card(state, Vec2(640.0f, 580.0f), size, sheet::end, alpha);
}

}  // namespace end

}  // namespace quillow::entities
