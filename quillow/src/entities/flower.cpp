#include "quillow/src/entities/flower.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/entities/turning.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::entities::flower {

using ostrel::entity::Entity;
using ostrel::math::Mat3;
using ostrel::renderer::RendererState;
using ostrel::renderer::SpriteDrawInfo;
using ostrel::math::Vec2;

namespace {

// Stem first, then the blossom over its top, the stem from `stem_picture`: tinted or as it is.
void draw_flower(const Entity& entity, RendererState& state, const Mat3& transform, const Quillow& head,
                 const std::array<float, 2>& stem_size, const std::array<float, 3>& stem_color, const sheet::Rect& stem_picture,
                 float bloom, float lift)
{
    const auto px = static_cast<float>(entity.x);
    const auto py = static_cast<float>(entity.y);

    SpriteDrawInfo stem;
    stem.transform = ostrel::math::scale(ostrel::math::translate(transform, Vec2(px, py)),
                                         Vec2(stem_size[0], stem_size[1]));
    // The foot sits at 0.8889 of the image height.
    stem.transform_offset = {-0.5f, -0.8889f};
    stem.tex_coords = stem_picture;
    stem.color = stem_color;
    stem.alpha = 1.0f;
    state.draw_sprite(stem);

    const float s = bloom * stem_size[0] * 0.5f;
    const float blossom_y = py + stem_size[1] * -0.86f + lift;
    const Mat3 h = ostrel::math::scale(ostrel::math::translate(transform, Vec2(px, blossom_y)), Vec2(s, s));
    head.draw_head(state, h);
}

}  // namespace

void FlowerThinker::think(Entity& entity, ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext&)
{
    growth += growth_speed;
    stem_size[1] = std::sin(std::min(growth, 1.0f) * std::numbers::pi_v<float> * 0.5f) * stem_length;
    head.step(entity);
    // The blossom waits a little at full height before it opens.
    if (growth > 1.1f) {
        // A damped spring toward 1: it overshoots slightly and settles.
        bloom_velocity = (bloom_velocity + (1.0f - bloom) * 0.1f) * 0.9f;
        bloom += bloom_velocity;
        if (!bloomed) {
            bloomed = true;
            messages::broadcast(scene, messages::FlowerBloomed{});
        }
    }
}

void FlowerThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    draw_flower(entity, state, transform, head, stem_size, stem_color, sheet::stem, bloom, 0.0f);
}

void LiftoffFlowerThinker::think(Entity& entity, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    stem_size[1] = stem_length;
    head.step(entity);
    charge_phase += charge_speed;
    // At most one tick sound per think, however fast the charge.
    if (charge_phase >= std::numbers::pi && !launched) {
        audio->play_sound(audio::Slot::sound_charge);
        charge_phase -= std::numbers::pi;
    }
    if (launched) {
        lift += lift_velocity;
        lift_velocity += -0.17f;
    }
}

void LiftoffFlowerThinker::draw(Entity& entity, RendererState& state, Mat3& transform)
{
    draw_flower(entity, state, transform, head, stem_size, stem_color, sheet::liftoff_stem, bloom, lift);
}

void LiftoffFlowerThinker::handle_message(const ostrel::entity::Message& envelope, Entity&, ostrel::scene::Scene&,
                                          ostrel::gameloop::LoopContext&)
{
    const auto message = messages::read(envelope);
    if (const auto* charge = std::get_if<messages::LiftoffCharge>(&message); charge != nullptr && !launched) {
        charge_speed = charge->charge * 0.2;
        // A charging blossom is a plain eight-petal figure that turns with the charge.
        head.petal_count = 8;
        head.wave_count = 0;
        head.wave = 0.0f;
        head.spin = static_cast<float>(charge->charge * 0.2);
    } else if (std::holds_alternative<messages::Liftoff>(message)) {
        launched = true;
    }
}

}  // namespace quillow::entities::flower
