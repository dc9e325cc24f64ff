/*
 * Grows a field of flowers in square rings around the origin while the camera draws back. Each
 * tick, think may plant one ring, then sets the zoom target and eases the zoom towards it; draw
 * turns that zoom into the view. The player's presses plant the early rings, and later ones follow
 * by themselves until EndScene is sent. Blooms come back as messages, and the first after each
 * planting plays a sound while the player's part lasts.
 */
#include "quillow/src/scenes/growing.hpp"

#include <numbers>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/flower.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/random.hpp"

namespace quillow::scenes::growing {

using ostrel::math::Vec2;

namespace {

constexpr std::uint64_t press_interval = 240;  // ticks between planted rings while the player plants
constexpr std::uint64_t closing_interval = 20;  // ticks between rings once the scene takes over
// The side of the next ring is held in size, so a press can still plant side 11; that raises size
// to 12 and starts the closing.
constexpr std::uint32_t last_player_ring = 11;
constexpr std::uint64_t closing_length = 300;

// The camera distance that keeps a square of `side` flowers in view.
float zoom_for(std::uint32_t side) { return static_cast<float>(side) * 240.0f * 0.0015f - 0.2f; }

}  // namespace

// All random values come from the shared generator, so adding or reordering draws changes every
// later flower under the same seed. With a jitter of 0 the flower stands exactly at (x, y).
void GrowingThinker::new_flower(ostrel::scene::Scene& scene, double x, double y, double jitter)
{
    auto& rng = random::rng();
    auto flower = std::make_unique<entities::flower::FlowerThinker>();
    auto& head = flower->head;
    entities::quillow::random_colors(head, rng);
    const float s = rng.f32(3.0f, 3.5f);
    head.scale = {s, s};
    head.rotation = rng.f32(0.0f, 2.0f * std::numbers::pi_v<float>);
    entities::quillow::random_shape(head, rng);
    flower->stem_size[0] = rng.f32(36.0f, 40.0f);
    flower->growth_speed = rng.f32(0.005f, 0.01f);
    flower->stem_length = rng.f32(120.0f, 150.0f);
    flower->stem_color = {rng.f32(0.7f, 0.8f), rng.f32(0.4f, 0.6f), rng.f32(0.7f, 0.8f)};
    head.velocity = {0.0, 0.0};
    head.figure = sheet::meadow_figure;
    head.phase = 0.0f;

    ostrel::entity::Entity entity;
    entity.x = x;
    entity.y = y;
    if (jitter > 0.0) {
        entity.x = x + rng.f64(-jitter, jitter);
        entity.y = y + rng.f64(-jitter, jitter);
    }
    entity.add_thinker(std::move(flower));
    scene.add_entity(std::move(entity));
}

// Plants the outline of a square centred on the origin, 4 * (side - 1) flowers for sides from 2
// up. Side 3 gives b = -240 and far = 240: six flowers in the two rows, then two at y = 0. Side 2
// lies at -120 and 120, so odd and even rings interleave. Side 1 would put two flowers on one
// spot, which is why think plants the first one directly.
void GrowingThinker::plant_ring(ostrel::scene::Scene& scene, std::uint32_t side)
{
    if (side == 0) return;
    const double n = side;
    const double b = 120.0 - 120.0 * n;
    const double far = b + 240.0 * (n - 1.0);
    for (std::uint32_t i = 0; i < side; ++i) {
        new_flower(scene, b + 240.0 * i, b, 10.0);
        new_flower(scene, b + 240.0 * i, far, 10.0);
    }
    // Starts at 1 and stops before the last place because the rows above already hold the corners.
    for (std::uint32_t j = 1; j + 1 < side; ++j) {
        new_flower(scene, b, b + 240.0 * j, 10.0);
        new_flower(scene, far, b + 240.0 * j, 10.0);
    }
}

void GrowingThinker::think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context)
{
    bool planted = false;
    bool closing = false;
    if (size == 1) {
        // The first flower comes by itself; no input is read on this tick.
        ring_bloomed = false;
        new_flower(scene, 0.0, 0.0, 0.0);
        planted = true;
    } else if (context.input.pressed(controls::interact) && ring_ticks >= press_interval) {
        // Cleared with each planting so that the next bloom is heard again.
        ring_bloomed = false;
        plant_ring(scene, size);
        planted = true;
    } else if (size <= last_player_ring) {
        target_zoom = zoom_for(size);
    } else if (ring_ticks >= closing_interval) {
        ring_bloomed = false;
        plant_ring(scene, size);
        planted = true;
    } else {
        closing = true;
    }

    if (planted) {
        ++size;
        ring_ticks = 0;
        if (size <= last_player_ring) {
            target_zoom = zoom_for(size);
        } else {
            closing = true;
        }
    }

    if (closing) {
        // From here the target no longer follows zoom_for: it climbs from 3.76, the value for side
        // 11, by 2.4 over 300 ticks. Once size passes 11 every tick comes through here, with or
        // without a planting.
        target_zoom += 0.008f;
        if (finish_ticks == 0) audio->play_sound(audio::Slot::sound_grow_finish);
        ++finish_ticks;
        // Sent again on each later tick; the fade thinker is already fading out by then, so
        // repeats change nothing there.
        if (finish_ticks >= closing_length) messages::broadcast(scene, messages::EndScene{});
    }

    if (frames == 0) audio->play_music("data/Golden_Glow.ogg");
    // Closes a hundredth of the gap per tick, so about 37 percent of it is left after 100 ticks.
    zoom = zoom + (target_zoom - zoom) * 0.01f;
    ++ring_ticks;
    ++frames;
}

void GrowingThinker::draw(ostrel::scene::Scene&, ostrel::renderer::RendererState& state,
                          ostrel::math::Mat3& transform)
{
    state.draw_background_color({0.93f, 0.75f, 0.38f, 1.0f});
    // World (0, 0) sits a little below the screen centre, so the stems of the middle row show.
    transform = ostrel::math::translate(draw::centred_view(transform, 1.0f / zoom), Vec2(0.0f, 80.0f));
}

void GrowingThinker::handle_message(const ostrel::entity::Message& envelope, ostrel::scene::Scene&,
                                    ostrel::gameloop::LoopContext&)
{
    if (!std::holds_alternative<messages::FlowerBloomed>(messages::read(envelope))) return;
    if (size <= last_player_ring && !ring_bloomed) {
        audio->play_sound(audio::Slot::sound_grow);
        ring_bloomed = true;
    }
}

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<GrowingThinker>(audio));
    return scene;
}

}  // namespace quillow::scenes::growing
