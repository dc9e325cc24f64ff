/*
 * Builds a scene full of flower heads once, then leaves them to their own thinkers and moves the
 * camera: each tick raises zoom, and draw turns that one number into both the scale and the angle
 * of the view. The heads come from a random drifting field, regular rings and one fixed head, all
 * put into entities by the same helper. Field and rings share one generator, so adding or
 * reordering a random draw changes what is drawn after it.
 */
#include "quillow/src/scenes/intro.hpp"

#include <cmath>
#include <numbers>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/cards.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/random.hpp"

namespace quillow::scenes::intro {

namespace {

using entities::quillow::Quillow;
using entities::quillow::random_petal_count;
using entities::quillow::random_wave_count;

constexpr int drifting_heads = 800;
constexpr int first_ring = 20;
constexpr int end_ring = 100;  // rings 20 .. 99
constexpr int heads_per_ring = 4;

// The head is copied into a thinker that the entity owns, so the caller's local may go away.
ostrel::entity::Entity head_entity(double x, double y, const Quillow& head)
{
    ostrel::entity::Entity entity;
    entity.x = x;
    entity.y = y;
    entity.add_thinker(std::make_unique<Quillow>(head));
    return entity;
}

// A field of heads drifting straight away from the centre, dimmer and brighter than white.
void add_drifting_field(ostrel::scene::Scene& scene, random::Random& rng)
{
    constexpr float tau_f = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < drifting_heads; ++i) {
        Quillow head;
        const float b = rng.f32(0.9f, 1.5f);
        const double r = rng.f64(1000.0, 200000.0);
        const double a = rng.f64(0.0, 2.0 * std::numbers::pi);
        head.center_color = {0.9f * b, 0.9f * b, 0.95f * b};
        head.petal_color = {0.7f * b, 0.7f * b, 0.8f * b};
        const double x = r * std::cos(a);
        const double y = r * std::sin(a);
        // Squaring spreads the sizes from 9 to 4900 and favours small heads: the middle draw,
        // 36.5, gives about 1332.
        const float s = rng.f32(3.0f, 70.0f);
        head.scale = {s * s, s * s};
        head.spin = rng.f32(0.0f, 0.01f);
        const double v = rng.f64(0.0, 40.0);
        // Same angle as the position, so the speed points straight outward.
        head.velocity = {v * std::cos(a), v * std::sin(a)};
        head.rotation = rng.f32(0.0f, tau_f);
        head.petal_count = random_petal_count(rng);
        head.wave = rng.f32(0.0f, 0.05f);
        head.wave_count = random_wave_count(rng);
        scene.add_entity(head_entity(x, y, head));
    }
}

// Rings of four heads that widen and turn a little more from ring to ring.
void add_rings(ostrel::scene::Scene& scene, random::Random& rng)
{
    constexpr float tau_f = 2.0f * std::numbers::pi_v<float>;
    for (int c = first_ring; c < end_ring; ++c) {
        // Cubing makes the gaps widen outward: ring 20 lies at 16 cubed = 4096, ring 99 at 79.2
        // cubed, about 496793. The offset is in radians, about 2.3 for ring 20 and 15.7 for ring
        // 99.
        const double radius = std::pow(0.8 * c, 3.0);
        const double offset = std::pow(0.1 * c, 1.2);
        // Consecutive rings alternate between 1.0, 1.2, 1.0 and 0.8 of the base size.
        const float k = (std::sin(static_cast<float>(c) * std::numbers::pi_v<float> / 2.0f) * 0.2f + 1.0f) *
                        (static_cast<float>(radius) * 0.1f);
        for (int q = 0; q < heads_per_ring; ++q) {
            Quillow head;
            for (float& channel : head.center_color) channel = rng.f32(0.5f, 0.8f);
            for (float& channel : head.petal_color) channel = rng.f32(0.3f, 0.5f);
            const double theta = q * std::numbers::pi / 2.0 + offset;
            head.spin = rng.f32(0.0f, 0.01f);
            head.rotation = rng.f32(0.0f, tau_f);
            head.petal_count = random_petal_count(rng);
            head.wave = rng.f32(0.0f, 0.05f);
            head.wave_count = random_wave_count(rng);
            head.velocity = {0.0, 0.0};
            // k is shared by the whole ring and grows with its radius: ring 20 gets 409.6 and ring
            // 21 about 1.2 * 474.2 = 569.
            head.scale = {k, k};
            scene.add_entity(head_entity(radius * std::cos(theta), radius * std::sin(theta), head));
        }
    }
}

Quillow central_head()
{
    Quillow head;
    head.velocity = {0.0, 0.0};
    head.scale = {20000.0f, 20000.0f};
    head.rotation = 0.0f;
    head.spin = 0.002f;
    head.center_color = {0.4f, 0.6f, 0.8f};
    head.petal_color = {0.2f, 0.2f, 0.6f};
    head.wave = 0.03f;
    head.petal_count = 12;
    head.wave_count = 4;
    return head;
}

}  // namespace

void IntroSceneThinker::think(ostrel::scene::Scene& /*scene*/, ostrel::gameloop::LoopContext& /*context*/)
{
    // Has no upper limit here: after 600 ticks zoom is about 61, which gives a scale of 1/61 and
    // an angle of 0.122.
    zoom += 0.1f;
    if (frames == 0) audio->play_music("data/OST.ogg");
    frames += 1;
}

void IntroSceneThinker::draw(ostrel::scene::Scene& /*scene*/, ostrel::renderer::RendererState& state,
                             ostrel::math::Mat3& transform)
{
    using namespace ostrel::renderer;
    state.draw_background_color(sky);
    // World (0, 0) at the screen centre, turning clockwise as the camera pulls back.
    transform = draw::centred_view(transform, 1.0f / zoom, zoom * 0.002f);
}

// The thinker keeps a pointer to `audio`, so `audio` must outlive the scene.
std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<IntroSceneThinker>(audio));

    random::Random& rng = random::rng();
    add_drifting_field(*scene, rng);
    add_rings(*scene, rng);
    // Added after the field and the rings so that it is drawn over them; the title follows and
    // lies over everything.
    scene->add_entity(head_entity(0.0, 0.0, central_head()));

    ostrel::entity::Entity title;
    title.add_thinker(std::make_unique<entities::title::Title>());
    scene->add_entity(std::move(title));
    return scene;
}

}  // namespace quillow::scenes::intro
