#include "quillow/src/scenes/liftoff.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/flower.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/random.hpp"

namespace quillow::scenes::liftoff {

using ostrel::math::Mat3;
using ostrel::math::Vec2;

namespace {

constexpr int star_count = 800;

void add_stars(ostrel::scene::Scene& scene)
{
    auto& rng = random::rng();
    for (int i = 0; i < star_count; ++i) {
        auto star = std::make_unique<entities::sky::StarThinker>();
        const float s = rng.f32(10.0f, 80.0f);
        star->phase = rng.f32(0.0f, 2.0f * std::numbers::pi_v<float>);
        star->phase_speed = rng.f32(0.001f, 0.01f);
        star->brightness = 0.0f;
        star->size = {s, s};
        ostrel::entity::Entity entity;
        entity.x = rng.f64(-2000.0, 2000.0);
        // Between 2000 and 8000 above the flower, denser toward the top.
        const double e = rng.f64(0.0, 1.0);
        entity.y = e * e * 6000.0 - 8000.0;
        entity.add_thinker(std::move(star));
        scene.add_entity(std::move(entity));
    }
}

void add_flower(ostrel::scene::Scene& scene, audio::Audio& audio)
{
    auto flower = std::make_unique<entities::flower::LiftoffFlowerThinker>(audio);
    auto& head = flower->head;
    // A still eight-petal blossom in its own colours; the charge sets it turning.
    head.scale = {3.0f, 3.0f};
    head.center_color = {0.0f, 0.0f, 0.0f};
    head.figure = sheet::liftoff_figure;
    head.petal_count = 8;
    flower->charge_phase = 0.0;
    flower->charge_speed = 0.0;
    flower->stem_size = {120.0f, 0.0f};
    flower->stem_length = 600.0f;
    flower->bloom = 1.0f;
    flower->stem_color = {1.0f, 1.0f, 1.0f};
    flower->lift = 0.0f;
    flower->lift_velocity = 0.0f;
    flower->launched = false;
    ostrel::entity::Entity entity;
    entity.x = 0.0;
    entity.y = 600.0;
    entity.add_thinker(std::move(flower));
    scene.add_entity(std::move(entity));
}

// While the player charges: a faint rumble that grows with the charge, in 32 steps, so the
// motors get a new strength only now and then. It stops by itself if the game stalls.
ostrel::gamepad::Rumble charge_rumble(double charge)
{
    const double level = std::floor(charge * 32.0) / 32.0;
    return {.low = static_cast<std::uint16_t>(4000.0 + level * 24000.0),
            .high = static_cast<std::uint16_t>(level * 12000.0),
            .duration_ms = 200};
}

// The blossom's launch: short and strong.
constexpr ostrel::gamepad::Rumble launch_pulse{.low = 0xFFFF, .high = 0xFFFF, .duration_ms = 300};

}  // namespace

void LiftoffThinker::think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context)
{
    const bool held = context.input.held(controls::interact);
    // A released key leaks a tenth of what a held one adds, so a tapped key never fills it.
    charge += held ? 0.001 : -0.0001;
    charge = std::clamp(charge, 0.0, 1.0);
    messages::broadcast(scene, messages::LiftoffCharge{charge});
    if (charge >= 1.0 && !launched) {
        messages::broadcast(scene, messages::Liftoff{});
        launched = true;
        audio->play_sound(audio::Slot::sound_liftoff);
        context.gamepads.rumble(launch_pulse);
    } else if (!launched) {
        context.gamepads.rumble(held ? charge_rumble(charge) : ostrel::gamepad::Rumble{});
    }
    if (launched) {
        camera_y += climb_speed;
        climb_speed -= 0.16f;
    }
    if (camera_y <= -100.0f) zoom += 0.01f;
    if (camera_y <= -2000.0f) dusk = std::min(dusk + 0.01f, 1.0f);
    if (camera_y <= -4000.0f) messages::broadcast(scene, messages::EndScene{});
}

void LiftoffThinker::draw(ostrel::scene::Scene&, ostrel::renderer::RendererState& state,
                          ostrel::math::Mat3& transform)
{
    state.draw_background_color({1.0f - dusk, 0.5f - 0.5f * dusk, 0.29f, 1.0f});
    transform = ostrel::math::translate(draw::centred_view(transform, 1.0f / zoom), Vec2(0.0f, -camera_y));

    // Scenery in units of 1024 world units: the backdrop behind the flower, two clouds higher up.
    const Mat3 g = ostrel::math::translate(ostrel::math::scale(transform, Vec2(1024.0f, 1024.0f)),
                                           Vec2(-0.015f, -0.14f));
    const Mat3 first_cloud = ostrel::math::translate(g, Vec2(0.5f, -1.1f));
    state.draw_picture(g, sheet::backdrop);
    state.draw_picture(first_cloud, sheet::cloud);
    state.draw_picture(ostrel::math::translate(first_cloud, Vec2(-1.3f, -0.6f)), sheet::cloud);
}

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<LiftoffThinker>(audio));
    add_stars(*scene);
    add_flower(*scene, audio);
    return scene;
}

}  // namespace quillow::scenes::liftoff
