/*
 * Sends in petals by chance and keeps one wind value that feeds back into that chance. Each tick
 * rolls for a petal with the wind left by the tick before, then updates the wind and broadcasts
 * it. A cosine of the tick count, which the player can't influence, closes the stream and starts
 * the countdown to the end.
 */
#include "quillow/src/scenes/petalflight.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/entities/petal.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/random.hpp"

namespace quillow::scenes::petalflight {

using ostrel::math::Vec2;

void spawn_petal(ostrel::scene::Scene& scene)
{
    auto& rng = random::rng();
    ostrel::entity::Entity entity;
    entity.x = -50.0;
    entity.y = rng.f64(-300.0, 700.0);
    auto petal = std::make_unique<entities::petal::FlyingPetalThinker>();
    const float g = rng.f32(0.2f, 1.0f);
    petal->velocity[0] = rng.f64(3.0, 5.0);
    petal->velocity[1] = rng.f64(1.0, 2.0);
    petal->acceleration[0] = rng.f64(0.0, 0.1);
    petal->acceleration[1] = rng.f64(0.0, 0.005);
    // The root makes the area, not the length, proportional to g: g = 0.25 gives 50 by 40, a
    // quarter of the area of 100 by 80.
    const float length = std::sqrt(g) * 100.0f;
    petal->size = {length, 0.8f * length};
    petal->rotation = rng.f32(0.0f, std::numbers::pi_v<float>);
    petal->spin = rng.f32(-0.01f, 0.0f);
    petal->wind_speed = 0.0;
    petal->spin_change = 0.0f;
    petal->alpha = 1.0f;
    entity.add_thinker(std::move(petal));
    scene.add_entity(std::move(entity));
}

void PetalSceneThinker::think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context)
{
    if (frames == 0) audio->play_music("data/Rainbow_Noise_Shortened.ogg");
    ++frames;

    // The stream swells with the wind of the previous tick and dies out with the cosine, at
    // about tick 1571.
    const double chance = std::cos(static_cast<double>(frames) * 0.001) * 0.1 * (wind * 0.05 + 1.0);
    if (random::rng().f64(0.0, 1.0) <= chance) spawn_petal(scene);
    // The wind factor is at least 1, so the sign comes from the cosine alone: it turns negative at
    // tick 1571, and the 121st calm tick is 1691.
    if (chance <= 0.0) {
        ++calm_ticks;
        if (calm_ticks >= 121) messages::broadcast(scene, messages::EndScene{});
    }

    if (context.input.held(controls::interact)) {
        // Full wind takes 100 held ticks from zero; after release it loses 4% a tick and halves in
        // about 17.
        wind += 0.5;
    } else {
        wind -= 0.04 * wind;
    }
    wind = std::clamp(wind, 0.0, 50.0);
    messages::broadcast(scene, messages::PetalWind{wind});
}

void PetalSceneThinker::draw(ostrel::scene::Scene&, ostrel::renderer::RendererState& state,
                             ostrel::math::Mat3& transform)
{
    state.draw_background_color({1.0f, 0.0f, 0.1f, 1.0f});
    // World coordinates are screen pixels here.
    transform = ostrel::math::scale(transform, Vec2(1.0f / zoom, 1.0f / zoom));
}

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<PetalSceneThinker>(audio));
    return scene;
}

}  // namespace quillow::scenes::petalflight
