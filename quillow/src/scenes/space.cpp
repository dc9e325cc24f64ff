/*
 * Builds the whole sky at once and afterwards only eases the camera out. Most bodies are an entity
 * with two thinkers, one for the look and an orbiter that holds angle, radius and speed; the
 * central head has no orbiter, and one planet carries a third thinker that wraps its moon. The
 * random values come from one shared generator, so the order of the draws decides the picture. The
 * scene's own thinker starts the music and moves zoom toward target_zoom, from which draw makes
 * the view.
 */
#include "quillow/src/scenes/space.hpp"

#include <array>
#include <cstdint>
#include <numbers>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/cards.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/random.hpp"

namespace quillow::scenes::space {

using entities::quillow::Quillow;
using entities::sky::OrbiterThinker;
using ostrel::entity::Entity;
using ostrel::math::Vec2;

namespace {

constexpr float two_pi_f = 2.0f * std::numbers::pi_v<float>;
constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr int cloud_count = 1000;
constexpr int star_count = 2000;
constexpr int planet_count = 10;
constexpr int moon_planet = 2;

// Callers draw the angle from a full turn in radians and set no entity x or y: angle and radius
// say where the body is.
std::unique_ptr<OrbiterThinker> make_orbiter(double angle, double radius, double orbit_speed)
{
    auto orbiter = std::make_unique<OrbiterThinker>();
    orbiter->angle = angle;
    orbiter->radius = radius;
    orbiter->orbit_speed = orbit_speed;
    return orbiter;
}

// Small dark heads drifting around the centre at every distance.
void add_cloud(ostrel::scene::Scene& scene)
{
    auto& rng = random::rng();
    for (int i = 0; i < cloud_count; ++i) {
        auto head = std::make_unique<Quillow>();
        // One factor for all three channels keeps the hue. At m = 0.75 the colour equals the
        // background, (0.00375, 0.00375, 0.03), so heads below that are darker than the sky and
        // heads above it brighter.
        const float m = rng.f32(0.5f, 1.5f);
        // An even draw of the radius, not of the area, crowds the heads toward the centre.
        const double radius = rng.f64(10.0, 3500.0);
        const double angle = rng.f64(0.0, two_pi);
        head->center_color = {0.005f * m, 0.005f * m, 0.04f * m};
        head->petal_color = head->center_color;
        // Squaring gives sizes from 2.25 to 225 and favours small ones: the middle draw, 8.25,
        // gives about 68.
        const float s = rng.f32(1.5f, 15.0f);
        head->scale = {s * s, s * s};
        head->spin = rng.f32(0.0f, 0.01f);
        head->rotation = rng.f32(0.0f, two_pi_f);
        head->petal_count = static_cast<std::int16_t>(8 + (rng.bits() >> 31));
        head->wave_count = 0;
        head->wave = 0.0f;
        head->figure = sheet::meadow_figure;
        head->phase = 0.0f;
        head->velocity = {0.0, 0.0};
        const double orbit_speed = rng.f64(0.1, 0.7);
        Entity entity;
        entity.add_thinker(std::move(head));
        entity.add_thinker(make_orbiter(angle, radius, orbit_speed));
        scene.add_entity(std::move(entity));
    }
}

// Stars grow slightly with their distance from the centre.
void add_stars(ostrel::scene::Scene& scene)
{
    auto& rng = random::rng();
    for (int i = 0; i < star_count; ++i) {
        const double r = rng.f64(200.0, 3600.0);
        const double angle = rng.f64(0.0, two_pi);
        const double orbit_speed = rng.f64(0.0, 1.0);
        auto star = std::make_unique<entities::sky::StarThinker>();
        // The factor runs from 0.21 at r = 200 to 0.38 at r = 3600, so sizes lie between 2.1 and
        // 30.4.
        const float s = rng.f32(10.0f, 80.0f) * (static_cast<float>(r) * 0.00005f + 0.2f);
        star->size = {s, s};
        // Each star has its own phase and pace, so they don't twinkle in step.
        star->phase = rng.f32(0.0f, two_pi_f);
        star->phase_speed = rng.f32(0.001f, 0.01f);
        star->brightness = 0.0f;
        Entity entity;
        entity.add_thinker(make_orbiter(angle, r, orbit_speed));
        entity.add_thinker(std::move(star));
        scene.add_entity(std::move(entity));
    }
}

// How a white-centred figure that stays where it is looks.
struct StillHead {
    // Keep the fields in this order: callers name them in braces, and C++20 accepts such
    // initialisers only in declaration order.
    float size;
    float spin;
    std::array<float, 3> petal_color;
    float wave;
    sheet::Figure figure;
    std::int16_t petal_count;
    std::int16_t wave_count;
};

std::unique_ptr<Quillow> make_still_head(const StillHead& look)
{
    auto head = std::make_unique<Quillow>();
    head->velocity = {0.0, 0.0};
    head->scale = {look.size, look.size};
    head->rotation = 0.0f;
    head->spin = look.spin;
    head->center_color = {1.0f, 1.0f, 1.0f};
    head->petal_color = look.petal_color;
    head->wave = look.wave;
    head->figure = look.figure;
    head->phase = 0.0f;
    head->petal_count = look.petal_count;
    head->wave_count = look.wave_count;
    return head;
}

void add_central_head(ostrel::scene::Scene& scene)
{
    Entity entity;
    entity.add_thinker(make_still_head({.size = 300.0f,
                                        .spin = 0.0005f,
                                        .petal_color = {1.0f, 0.7f, 0.0f},
                                        .wave = 0.04f,
                                        .figure = sheet::space_figure,
                                        .petal_count = 16,
                                        .wave_count = 8}));
    scene.add_entity(std::move(entity));
}

// A small white head circling its planet at 12 local units in a frame scaled by 10.
std::unique_ptr<entities::sky::EarthThinker> make_moon()
{
    auto& rng = random::rng();
    auto group = std::make_unique<entities::sky::EarthThinker>();
    // With this scale the orbit of 12 comes to 120, more than the largest planet scale of 100, and
    // the head of size 3 to 30.
    group->frame_scale = 10.0f;
    group->inner.add_thinker(make_orbiter(rng.f64(0.0, two_pi), 12.0, 0.05));
    group->inner.add_thinker(make_still_head({.size = 3.0f,
                                              .spin = 0.002f,
                                              .petal_color = {1.0f, 1.0f, 1.0f},
                                              .wave = 0.0f,
                                              .figure = sheet::liftoff_figure,
                                              .petal_count = 8,
                                              .wave_count = 0}));
    return group;
}

// Planets on widening orbits, 150 to 200 apart, starting 400 from the centre.
void add_planets(ostrel::scene::Scene& scene)
{
    auto& rng = random::rng();
    double radius = 400.0;
    for (int i = 0; i < planet_count; ++i) {
        auto head = std::make_unique<Quillow>();
        entities::quillow::random_colors(*head, rng);
        const float s = rng.f32(50.0f, 100.0f);
        head->scale = {s, s};
        entities::quillow::random_shape(*head, rng);
        // Set after the two random helpers, so these values hold whatever the helpers write.
        head->rotation = 0.0f;
        head->figure = sheet::meadow_figure;
        head->phase = 0.0f;
        head->velocity = {0.0, 0.0};
        // Added before use, so the first planet orbits at 550 to 600 and the tenth at 1900 to
        // 2400. The sum carries over from planet to planet, which keeps the orbits from crossing.
        radius += rng.f64(150.0, 200.0);
        const double angle = rng.f64(0.0, two_pi);
        Entity entity;
        entity.add_thinker(make_orbiter(angle, radius, 1.0));
        entity.add_thinker(std::move(head));
        // The moon is a thinker of its planet, not an entity of the scene.
        if (i == moon_planet) entity.add_thinker(make_moon());
        scene.add_entity(std::move(entity));
    }
}

}  // namespace

void SpaceThinker::think(ostrel::scene::Scene&, ostrel::gameloop::LoopContext&)
{
    // Each tick covers 0.03% of the remaining way, so the move slows as it nears 5: half way, zoom
    // 3, comes after about 2310 ticks.
    zoom = zoom + (target_zoom - zoom) * 0.0003f;
    if (frames == 0) audio->play_music("data/Overtuned.ogg");
    ++frames;
}

void SpaceThinker::draw(ostrel::scene::Scene&, ostrel::renderer::RendererState& state,
                        ostrel::math::Mat3& transform)
{
    state.draw_background_color({0.00375f, 0.00375f, 0.03f, 1.0f});
    transform = draw::centred_view(transform, 1.0f / zoom);
}

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    // Entities draw in the order they are added: the end card goes last, on top.
    add_cloud(*scene);
    add_stars(*scene);
    add_central_head(*scene);
    add_planets(*scene);
    Entity card;
    card.add_thinker(std::make_unique<entities::end::End>());
    scene->add_entity(std::move(card));
    scene->add_thinker(std::make_unique<SpaceThinker>(audio));
    return scene;
}

}  // namespace quillow::scenes::space
